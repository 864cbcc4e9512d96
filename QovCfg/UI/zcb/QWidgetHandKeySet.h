#ifndef QWIDGETHANDKEYSET_H
#define QWIDGETHANDKEYSET_H

#include "COM/global.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

struct Ui_QWidgetHandKeySet;
class KeyColourButton;
class QPushButton;
class QWidgetHandKeyDefineLumox;
class dbManager;
class handKeyManager;

// The manual key panel of a Lumox panel: 40 LEDs as coloured lamps with
// labels and 20 keys with labels. A click opens the definition pop-up; its
// OK is stored through the key panel's manager with an undo entry.
class QWidgetHandKeySet : public QWidget
{
    Q_OBJECT
public:
    explicit QWidgetHandKeySet(dbManager* pManager, QWidget* parent = nullptr);
    ~QWidgetHandKeySet() override;

private slots:
    void led_clicked();
    void key_clicked();
    void handleDefineOk(bool isOk, HKPtr hk, HKPtr other);
    void slotUpdate();

private:
    QString getColorStyle(uchar color);
    void setLedStyle(int hkNum, HKPtr hk);
    void setKeyStyle(int hkNum, HKPtr hk);
    void setSelectionLed(int n);
    void setSelectionKey(int n);
    // Keys first, then LEDs, from the manager's current records.
    void redraw();
    // Shows the pop-up for the record; a missing or linkage record opens nothing.
    void openDefine(const HKPtr& hk, bool isLed);
    void setAreasEnabled(bool enabled);
    static QString ledText(const HKPtr& hk);
    static QString keyText(const HKPtr& hk);
    // The number after `prefixes` in the sender's object name.
    int senderNumber(const QStringList& prefixes) const;

    Ui_QWidgetHandKeySet* ui;
    QWidgetHandKeyDefineLumox* m_widgetDefine = nullptr;
    // The node's manager, not owned; a page kept hidden may outlive it.
    QPointer<handKeyManager> m_pZCB;
    QHash<uchar, QPushButton*> m_hashPbLed;
    QHash<uchar, QPushButton*> m_hashPbLabelLed;
    QHash<uchar, KeyColourButton*> m_hashPbKey;
    QHash<uchar, QPushButton*> m_hashPbLabelKey;
    int m_iHandKeyId = 0;
    HKPtr m_curHandKey;
};

#endif // QWIDGETHANDKEYSET_H
