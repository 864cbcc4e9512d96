/*
 * Turns repeated timings into medians, reads this process's memory from the kernel and prints
 * report lines. medianMs and inTurns both reduce their samples through median, so a figure with no
 * samples comes out as 0 and not as an error. Nothing is kept between calls.
 */
#include "Measure.h"

#include <QFile>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <cstdio>

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 1, 2, 4,
// 9 gives 3.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

double medianMs(int rounds, const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    return median(times);
}

QList<QList<double>> inTurns(int rounds, const QList<std::function<QList<double>()>>& contenders)
{
    // Indexed by contender, then by returned value, then by round.
    QVector<QList<QList<double>>> columns(contenders.size());
    for (int i = 0; i < rounds; ++i) {
        for (int c = 0; c < contenders.size(); ++c) {
            const QList<double> values = contenders.at(c)();
            QList<QList<double>>& own = columns[c];
            for (int v = 0; v < values.size(); ++v) {
                // v rises by one from 0, so a single append is enough to make own[v] exist.
                if (own.size() <= v)
                    own.append(QList<double>());
                own[v] << values.at(v);
            }
        }
    }
    QList<QList<double>> medians;
    for (const QList<QList<double>>& own : qAsConst(columns)) {
        QList<double> values;
        for (const QList<double>& column : own)
            values << median(column);
        medians << values;
    }
    return medians;
}

namespace {
// A memory field of /proc/self/status in KiB, 0 where unknown.
long statusKb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon keeps a longer field name with the same beginning from matching; "VmRSS:
        // 1234 kB" yields 1234.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}
} // namespace

long peakRssKb()
{
    return statusKb("VmHWM");
}

long rssKb()
{
    return statusKb("VmRSS");
}

namespace {
// 12345 becomes "12.3k", 9999 stays "9999" and 99.5 becomes "99.50".
QString human(double value)
{
    if (value >= 1e6)
        return QString::number(value / 1e6, 'f', 2) + QLatin1Char('M');
    if (value >= 1e4)
        return QString::number(value / 1e3, 'f', 1) + QLatin1Char('k');
    return QString::number(value, 'f', value >= 100 ? 0 : 2);
}
}

void printFigure(const QString& name, double product, double baseline, const QString& unit)
{
    // A baseline of 0 prints a ratio of 0 instead of dividing by it.
    const double ratio = baseline > 0 ? product / baseline : 0;
    const QString line = QStringLiteral("%1 product %2 %3  baseline %4 %3  ratio %5")
                             .arg(name.leftJustified(54), human(product), unit, human(baseline),
                                  QString::number(ratio, 'f', 2));
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
