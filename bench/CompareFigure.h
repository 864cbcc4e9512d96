#ifndef COMPAREFIGURE_H
#define COMPAREFIGURE_H

// Compare with Panel of a 242-device loop against To PC of the same loop,
// in the real main window on the tests' fixture project, from an in-process
// panel that answers with what To Panel gave it; in turns, medians.
void figureCompare(int rounds);

#endif // COMPAREFIGURE_H
