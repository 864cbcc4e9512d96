#ifndef QWIDGETDEFINEELEMENT_H
#define QWIDGETDEFINEELEMENT_H

#include "COM/config.h"
#include "COM/global.h"
#include "UI/formula/QWidgetPopup.h"

#include <QHash>
#include <QString>

namespace Ui {
class QWidgetDefineElement;
}
class QComboBoxEx;

// Result of checking the zone and device choice of the device element editor.
enum eumComplianceStatus : unsigned char {
    STATUS_OK = 0,
    STATUS_ZONEINCOMPLETE = 1,
    STATUS_DEVINCOMPLETE = 2,
    STATUS_ZONESTEPERR = 3,
    STATUS_STEPERR = 4,
    STATUS_NOINSTEP = 5,
    STATUS_ERRNEIGHBOR = 6,
    STATUS_ERRDELAY = 7,
    STATUS_STARTSTEPERR = 8,
    STATUS_SETP_NOT_MATCH = 9,
    STATUS_ZONEZERO = 10
};

// The pop-up that defines one cause or effect of a formula whose kind is a
// real device type: one device, a whole zone, a device range in a zone or a
// range of zones, with its state, delay and neighbour count. OK writes the
// element in place (it is shared with the formula being edited).
class QWidgetDefineElement : public QWidgetPopup
{
    Q_OBJECT
public:
    // What the form holds when OK is pressed.
    struct Choice
    {
        QString zone0, dev0, zone1, dev1;   // texts of the four zone and device combos
        QString step;                       // text of the step field
        bool bRange = false;                // the second zone row is shown
        bool bNeighbor = false;             // "Output to neighbor zone" is checked
        bool bOut = false;                  // the element is an effect
        unsigned char formulaType = 0;
        int state = 0;                      // code of the chosen state, 0 for none
    };

    explicit QWidgetDefineElement(QWidget* parent = nullptr);
    ~QWidgetDefineElement() override;

    void setElement(FEPtr element, unsigned char formulaType);

    // An eumComplianceStatus for the choice.
    static unsigned char isDlgCompliance(const Choice& choice);
    // "Zone0", "Dev0", "Zone1", "Dev1" as stored, ranges put in order.
    static QHash<QString, QString> getDlgZoneDevNum(const Choice& choice, int devtypeWidth);

private slots:
    void on_comboBox_zone0_currentIndexChanged(const QString& zone);
    void on_comboBox_zone1_currentIndexChanged(const QString& zone);
    void sltZoneTyped();
    void on_comboBox_state_currentIndexChanged(int index);
    void on_pButton_addRange_clicked();
    void on_pButton_delRange_clicked();
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();
    void on_lineEdit_delay_textChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Choice currentChoice() const;
    unsigned char isDlgCompliance() const;
    QHash<QString, QString> getDlgZoneDevNum() const;
    void setRange(bool on);
    void changeWindowsSize();
    void fillStates(unsigned char eventType);
    void fillZones();
    void fillDevices(QComboBoxEx* combo, const QString& zone, const QString& ownDevice, bool stopAtAll);
    bool wholeZoneType() const;

    Ui::QWidgetDefineElement* ui;
    FEPtr m_currentElement;
    QHash<unsigned char, QString> m_hashEventName;
    QHash<int, QSharedPointer<DeviceType>> m_mapDevType;
    unsigned char m_nFormulaType = 0;
    // The zones the device lists were filled for.
    QString m_strDevZone0;
    QString m_strDevZone1;
};

#endif // QWIDGETDEFINEELEMENT_H
