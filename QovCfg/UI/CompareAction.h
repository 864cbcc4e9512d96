#ifndef COMPAREACTION_H
#define COMPAREACTION_H

#include <QAction>

class QToolButton;

// Compare with Panel, in the menu of the To PC button (its arrow): it reads
// what To PC reads, so it acts on the same nodes and is offered whenever To
// PC is. A button of its own would make the tool strip wider than a 1366 px
// screen.
class CompareAction : public QAction
{
    Q_OBJECT
public:
    explicit CompareAction(QToolButton* toPC);
};

#endif // COMPAREACTION_H
