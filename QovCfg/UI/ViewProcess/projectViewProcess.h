#ifndef PROJECTVIEWPROCESS_H
#define PROJECTVIEWPROCESS_H

#include "viewProcess.h"

// The project table of the root node: read-only, sized to its contents.
class projectViewProcess : public viewProcess
{
    Q_OBJECT
public:
    using viewProcess::viewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;
};

#endif // PROJECTVIEWPROCESS_H
