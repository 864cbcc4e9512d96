#ifndef REPEATERVIEWPROCESS_H
#define REPEATERVIEWPROCESS_H

#include "editableViewProcess.h"

// The repeater table of a controller; on the VelaN panels only the address
// and the description are shown.
class repeaterViewProcess : public editableViewProcess
{
    Q_OBJECT
public:
    using editableViewProcess::editableViewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;

    bool loadMenu(int column) override;

protected slots:
    void sltViewMenu(QPoint pos) override;
    void sltActionTriggered() override;
};

#endif // REPEATERVIEWPROCESS_H
