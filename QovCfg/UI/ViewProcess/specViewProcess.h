#ifndef SPECVIEWPROCESS_H
#define SPECVIEWPROCESS_H

#include "viewProcess.h"
#include "COM/global.h"

class QModelIndex;
class specManager;

// The device model table. A press on a default type cell offers that
// model's allowed types to the following double click; a press on an
// allowed types cell opens the insert dialog when types can be added.
class specViewProcess : public viewProcess
{
    Q_OBJECT
public:
    using viewProcess::viewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;
    void releaseView() override;

public slots:
    void sltViewPressed(const QModelIndex& index);

private:
    void editAllowedTypes(const SpecPtr& spec);
    void resizeRows();

    QPointer<specManager> m_pManager;
};

#endif // SPECVIEWPROCESS_H
