#ifndef QWIDGETHANDKEYSET_VELAN_H
#define QWIDGETHANDKEYSET_VELAN_H

#include "COM/global.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

struct Ui_QWidgetHandKeySet_VelaN;
class QGridLayout;
class QWidgetHandKeyDefine_VelaN;
class QWidgetHandKeyItem;
class dbManager;
class handKeyManager;

// The manual key panel of a VelaN panel: 64 key tiles, numbered down six
// columns of eleven. A click opens the definition pop-up; its OK is stored
// at once through the key panel's manager.
class QWidgetHandKeySet_VelaN : public QWidget
{
    Q_OBJECT
public:
    explicit QWidgetHandKeySet_VelaN(dbManager* manager, QWidget* parent = nullptr);
    ~QWidgetHandKeySet_VelaN() override;

private slots:
    void sltItemClicked(int keyNo);
    void sltRecvOk();
    void slotUpdate();

private:
    bool initManager(dbManager* manager);
    void initKeyUI();
    void setKeyStyle(int keyNo, HKPtr key);
    // The manager's record of key `keyNo`; null when it has none.
    HKPtr record(int keyNo) const;

    Ui_QWidgetHandKeySet_VelaN* ui;
    // The node's manager, not owned; a page kept hidden may outlive it.
    QPointer<handKeyManager> m_pZCB;
    QWidgetHandKeyDefine_VelaN* m_pDefine = nullptr;
    QMap<int, QWidgetHandKeyItem*> m_mapItems;
    QGridLayout* m_layout = nullptr;
};

#endif // QWIDGETHANDKEYSET_VELAN_H
