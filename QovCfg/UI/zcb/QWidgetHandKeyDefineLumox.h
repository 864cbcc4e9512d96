#ifndef QWIDGETHANDKEYDEFINELUMOX_H
#define QWIDGETHANDKEYDEFINELUMOX_H

#include "COM/global.h"

#include <QPoint>
#include <QWidget>

struct Ui_QWidgetHandKeyDefineLumox;
class QComboBox;
class QMouseEvent;

// Defines one LED or key of a Lumox manual key panel: its function, the
// device, zone or action it refers to and, for an LED, its colour. A hidden
// child of the key panel page; OK edits the record in place and reports it
// with a copy taken before the edit.
class QWidgetHandKeyDefineLumox : public QWidget
{
    Q_OBJECT
public:
    explicit QWidgetHandKeyDefineLumox(QWidget* parent = nullptr);
    ~QWidgetHandKeyDefineLumox() override;

    void setLed(HKPtr hk);
    void setKey(HKPtr hk);

    // Why a zone typed cannot be used (empty when it can): it is one of the
    // project's `zones`.
    static QString zoneRefusal(const QString& zone, const QStringList& zones);

    // The choices the editor's boxes offer (text, value): the functions of
    // an LED or a key, and the statuses a record's function offers (for a
    // key action they depend on its device type).
    using Choices = QList<QPair<QString, int>>;
    static Choices functionChoices(bool isLed);
    static Choices statusChoices(int function, int devType, bool isKey);
    // A record's function and status as the editor shows them; a value the
    // editor does not offer reads as its number, no status as nothing.
    static QString functionText(const HKPtr& hk);
    static QString statusText(const HKPtr& hk);

signals:
    // OK: (true, the edited record, its copy before the edit); Cancel: (false, null, null).
    void sendOk(bool isOk, HKPtr hk, HKPtr undo);

private slots:
    void on_comboBox_function_activated(int index);
    void on_comboBox_dev_devType_currentIndexChanged(int index);
    void on_comboBox_action_devType_currentIndexChanged(int index);
    void on_comboBox_dev_zoneNum_currentIndexChanged(const QString& text);
    void on_comboBox_action_zoneNum_currentIndexChanged(const QString& text);
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void init();
    void loadDevType();
    void loadZoneInfo();
    void makeComobBoxItemByDevType();
    QString convertDevNum(const QString& devNum, int nLength);
    void setColorChoice(uchar color);
    uchar getColorChoice();

    // What setLed and setKey share; the function shown (0 to 4).
    int showRecord(HKPtr hk, bool isLed);
    void showDevicePage(const HKPtr& hk, const QString& devNum);
    void showActionPage(const HKPtr& hk, const QString& devNum);
    // Selects the item reading `text`; inserts it at `insertAt` first when absent.
    static void selectText(QComboBox* combo, const QString& text, int insertAt);
    // Selects the item of that data and runs `cascade` for it even when it was current.
    void selectType(QComboBox* combo, int type, void (QWidgetHandKeyDefineLumox::*cascade)(int));
    void writeRecord(int fn);
    // The zone of the function is one of the project's; false (after the
    // message) when it is not.
    bool checkZone(int fn);

    Ui_QWidgetHandKeyDefineLumox* ui;
    HKPtr m_HK;
    // The project's zone numbers, read when the pop-up was filled.
    QStringList m_zoneNumbers;
    QPoint mousePoint;
    QPoint limitPoint;
    bool isMousePressed = false;
};

#endif // QWIDGETHANDKEYDEFINELUMOX_H
