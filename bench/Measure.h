#ifndef MEASURE_H
#define MEASURE_H

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>

// Median of the rounds: one slow round (a cache, the scheduler) does not move it.
double median(QList<double> values);

// Milliseconds one call takes, median of `rounds` calls.
double medianMs(int rounds, const std::function<void()>& work);

// Peak resident memory of this process in KiB (VmHWM), 0 where unknown.
long peakRssKb();

// One line of the report: the figure, the product's value, the baseline's
// and their ratio (product / baseline).
void printFigure(const QString& name, double product, double baseline, const QString& unit);

#endif // MEASURE_H
