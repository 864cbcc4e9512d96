#ifndef MEASURE_H
#define MEASURE_H

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

// A figure that cannot be measured (a child failed, a step was refused):
// the run fails instead of printing a figure of nothing.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Median of the rounds: one slow round (a cache, the scheduler) does not move it.
double median(QList<double> values);

// Milliseconds one call takes, median of `rounds` calls.
double medianMs(int rounds, const std::function<void()>& work);

// Each contender once a round, in turns, so that a change of the machine's
// load during the figure falls on all of them alike; per contender the
// median of each value it returns.
QList<QList<double>> inTurns(int rounds, const QList<std::function<QList<double>()>>& contenders);

// Peak resident memory of this process in KiB (VmHWM), 0 where unknown.
long peakRssKb();
// Resident memory of this process now in KiB (VmRSS), 0 where unknown.
long rssKb();

// One line of the report: the figure, the product's value, the baseline's
// and their ratio (product / baseline).
void printFigure(const QString& name, double product, double baseline, const QString& unit);

#endif // MEASURE_H
