#ifndef OPENSTAGES_H
#define OPENSTAGES_H

// What the two open children share (the program's and the bare Qt window):
// the clock from their own exec, the paint counts and the user's way to
// Loop1's table. Qt alone: the bare window links nothing of the program.

#include "Measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>

namespace OpenStages {

inline qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The clock at this process's exec, stamped by qov_bench_exec; 0 when the
// process was started otherwise.
inline qint64 execNs()
{
    return qgetenv("QOV_BENCH_EXEC_NS").toLongLong();
}

inline double sinceExecMs(qint64 execStart)
{
    return (monotonicNs() - execStart) / 1e6;
}

// Counts the paint events a widget received.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Handles events until `done` holds; false, saying which `stage` never
// came, after 60 s.
inline bool waitFor(const char* stage, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000) {
            std::fprintf(stderr, "open child: no %s\n", stage);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Milliseconds from exec: the window constructed, its tree painted, the
// click on Loop1 handled, Loop1's table painted (`main` is the entry).
struct Stages {
    double main = 0;
    double built = 0;
    double tree = 0;
    double click = 0;
    double table = 0;
};

// From the window built on: shows it maximized, waits for the tree's paint,
// opens the tree down to Loop1 and clicks it, and waits for `rows` rows
// painted in `table`. The user's expand is not counted: its time is taken
// out of the stages after it. False when a stage never comes.
inline bool showAndClick(QWidget* window, QTreeWidget* tree, QTableView* table, int rows, qint64 execStart,
                         Stages* stages)
{
    PaintCounter treePaints(tree->viewport());
    PaintCounter tablePaints(table->viewport());
    window->showMaximized();
    if (!waitFor("painted tree", [&]() { return treePaints.paints > 0; }))
        return false;
    stages->tree = sinceExecMs(execStart);

    const QList<QTreeWidgetItem*> loops =
        tree->findItems(QStringLiteral("Loop1"), Qt::MatchExactly | Qt::MatchRecursive);
    if (loops.isEmpty()) {
        std::fprintf(stderr, "open child: no Loop1 in the tree\n");
        return false;
    }
    for (QTreeWidgetItem* up = loops.first()->parent(); up; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(loops.first());
    if (!waitFor("tree painted after the expand", [&]() { return treePaints.paints > 1; }))
        return false;
    const int tableBefore = tablePaints.paints;
    const qint64 clickStart = monotonicNs();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(loops.first()).center());
    stages->click = stages->tree + (monotonicNs() - clickStart) / 1e6;
    if (!waitFor("painted loop table", [&]() {
            return tablePaints.paints > tableBefore && table->model() && table->model()->rowCount() >= rows;
        })) {
        std::fprintf(stderr, "open child: %d table paints, %d rows\n", tablePaints.paints,
                     table->model() ? table->model()->rowCount() : -1);
        return false;
    }
    stages->table = stages->tree + (monotonicNs() - clickStart) / 1e6;
    return true;
}

// One line: the five stages, the peak memory and the rows shown.
inline void print(const Stages& s, int rows)
{
    std::printf("%.3f %.3f %.3f %.3f %.3f %ld %d\n", s.main, s.built, s.tree, s.click, s.table, peakRssKb(), rows);
    std::fflush(stdout);
}

} // namespace OpenStages

#endif // OPENSTAGES_H
