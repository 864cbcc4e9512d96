#ifndef LOOPSVIEWPROCESS_H
#define LOOPSVIEWPROCESS_H

#include "viewProcess.h"

// The card table of a controller: each slot offers the boards it can take.
class loopsViewProcess : public viewProcess
{
    Q_OBJECT
public:
    using viewProcess::viewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;

public slots:
    // Sets the double-clicked slot's board list before its editor opens.
    void sltViewDoubleClicked(const QModelIndex& index);

private slots:
    // At the end of a choice written over the selection: one message naming
    // the selected slots that do not offer the board.
    void sltChoiceWritten(bool bStart);
};

#endif // LOOPSVIEWPROCESS_H
