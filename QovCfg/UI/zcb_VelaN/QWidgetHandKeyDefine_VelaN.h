#ifndef QWIDGETHANDKEYDEFINE_VELAN_H
#define QWIDGETHANDKEYDEFINE_VELAN_H

#include "COM/global.h"

#include <QList>
#include <QStringList>
#include <QWidget>

struct Ui_QWidgetHandKeyDefine_VelaN;

// Defines one key of a VelaN key panel: silence, one loop device started,
// or one zone indicated. OK writes the record in place once the function's
// loop and address, or zone, are ones the panel and the project have; the
// record keeps only the fields its function shows.
class QWidgetHandKeyDefine_VelaN : public QWidget
{
    Q_OBJECT
public:
    explicit QWidgetHandKeyDefine_VelaN(QWidget* parent = nullptr);
    ~QWidgetHandKeyDefine_VelaN() override;

    void initUI();
    void initDevice(QList<int> loopIds);
    // The project's zones; the list offers those a VelaN panel holds. A
    // zone it does not hold is refused naming the key panel's controller.
    void initZone(QStringList zones, int panelId = -1);
    void setKey(HKPtr key);
    HKPtr getKey() const { return m_HK; }

    // Why a loop and address typed cannot be used (empty when they can):
    // the loop is one of `loops`, the address 1 to `addresses`.
    static QString deviceRefusal(const QString& loop, const QString& address, const QList<int>& loops,
                                 int addresses);
    // Why a zone typed cannot be used (empty when it can): it is one of
    // `zones` ("000000" stands for no zone and is none of them).
    static QString zoneRefusal(const QString& zone, const QStringList& zones);
    // The zone as the list writes it (six digits), or the text as typed.
    static QString zoneText(const QString& zone);
    // The functions the editor offers (text, value), and a key's function
    // as the editor shows it (any other function shows as the first).
    static QList<QPair<QString, int>> functionChoices();
    static QString functionText(const HKPtr& key);

signals:
    void sendOk();

private slots:
    void on_comboBox_function_currentIndexChanged(int index);
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

private:
    // The function's own fields are checked with a message; false when refused.
    bool checkChoice(int function);
    // zoneRefusal, and why the controller cannot hold the zone.
    QString zoneChoiceRefusal(const QString& zone) const;

    Ui_QWidgetHandKeyDefine_VelaN* ui;
    HKPtr m_HK;
    QList<int> m_loopIds;
    QStringList m_zones;
    int m_nPanelId = -1;
    int m_nAddresses = 0;
};

#endif // QWIDGETHANDKEYDEFINE_VELAN_H
