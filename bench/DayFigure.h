#ifndef DAYFIGURE_H
#define DAYFIGURE_H

// The figures of a day of use, on the tests' fixture project in the real
// main window, each against its own start in the same run: the heap after
// clicks across every table node kind against the heap after the warm-up,
// the time of the last clicks against the first ones after the warm-up, and
// the heap after project close/open cycles, To Panel walks through the echo
// link (of a table node, and of a whole controller with its editor pages),
// To PC walks, exports and dialogs opened and closed against the heap after
// the first of them.
struct DaySize {
    int clicks = 5000;  // node clicks in all, the warm-up included
    int warmUp = 100;
    int cycles = 50;    // project close/open cycles
    int walks = 100;    // To Panel walks of each kind, and as many To PC walks
    int exports = 30;   // exports of a controller into one workbook, replaced
    int dialogs = 50;   // rounds of opening and closing each dialog of the window
};

void figureDay(const DaySize& size);

#endif // DAYFIGURE_H
