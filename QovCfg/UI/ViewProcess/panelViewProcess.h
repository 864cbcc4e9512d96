#ifndef PANELVIEWPROCESS_H
#define PANELVIEWPROCESS_H

#include "viewProcess.h"

// The controller summary: read-only counts, sized to their contents.
class panelViewProcess : public viewProcess
{
    Q_OBJECT
public:
    using viewProcess::viewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;
};

#endif // PANELVIEWPROCESS_H
