#ifndef QWIDGETHANDKEYDEFINE_VELAN_H
#define QWIDGETHANDKEYDEFINE_VELAN_H

#include "COM/global.h"

#include <QList>
#include <QStringList>
#include <QWidget>

struct Ui_QWidgetHandKeyDefine_VelaN;

// Defines one key of a VelaN key panel: silence, one loop device started,
// or one zone indicated. OK writes the record in place without checks.
class QWidgetHandKeyDefine_VelaN : public QWidget
{
    Q_OBJECT
public:
    explicit QWidgetHandKeyDefine_VelaN(QWidget* parent = nullptr);
    ~QWidgetHandKeyDefine_VelaN() override;

    void initUI();
    void initDevice(QList<int> loopIds);
    void initZone(QStringList zones);
    void setKey(HKPtr key);
    HKPtr getKey() const { return m_HK; }

signals:
    void sendOk();

private slots:
    void on_comboBox_function_currentIndexChanged(int index);
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

private:
    Ui_QWidgetHandKeyDefine_VelaN* ui;
    HKPtr m_HK;
};

#endif // QWIDGETHANDKEYDEFINE_VELAN_H
