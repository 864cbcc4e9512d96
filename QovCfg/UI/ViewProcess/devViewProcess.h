#ifndef DEVVIEWPROCESS_H
#define DEVVIEWPROCESS_H

#include "editableViewProcess.h"

#include <QMap>
#include <QSharedPointer>
#include <QVector>

class specManager;

// The device table of a loop. Each column edits through its own delegate;
// the choices of the type, property and day/night columns are set up for
// the double-clicked row, and choosing a device model narrows the device
// types to that model's and sets its default type.
class devViewProcess : public editableViewProcess
{
    Q_OBJECT
public:
    explicit devViewProcess(QObject* parent = nullptr);
    ~devViewProcess() override;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;

public slots:
    void sltRecvDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void sltViewDoubleClicked(const QModelIndex& index);

protected slots:
    void sltViewMenu(QPoint pos) override;
    void sltActionTriggered() override;

private:
    void getSpecDelegateData(QStringList* texts, QStringList* values);
    void getDevTypeDelegateData(QStringList* values, QStringList* texts, QMap<QString, QString>* pictures);
    QStringList getDevPropertyList(int devType, int property);
    bool loadMenu(int column) override;
    bool isSameValueInSelectionModel(int column);
    QStringList addrsInSelectionModel();

    // Device type code of a row: its type text begins with the code.
    int devTypeOf(int row) const;
    // Every device type, with pictures, on the type column's delegate.
    void offerAllDevTypes(QDelegateCombox* delegate);
    void setUpTypeColumn(const QModelIndex& index, QDelegateCombox* delegate);
    void setUpPropertyColumn(const QModelIndex& index, QDelegateCombox* delegate);
    void setUpDayNightColumn(const QModelIndex& index, QDelegateCombox* delegate);

    QSharedPointer<specManager> m_pSpecManager;
    QAction* operate_DefaultAction = nullptr;
};

#endif // DEVVIEWPROCESS_H
