#ifndef ZCBSVIEWPROCESS_H
#define ZCBSVIEWPROCESS_H

#include "viewProcess.h"

// The key panel count: its count cell picks 0 to 32 from a drop-down list.
class zcbsViewProcess : public viewProcess
{
    Q_OBJECT
public:
    using viewProcess::viewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;
};

#endif // ZCBSVIEWPROCESS_H
