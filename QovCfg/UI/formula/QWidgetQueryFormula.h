#ifndef QWIDGETQUERYFORMULA_H
#define QWIDGETQUERYFORMULA_H

#include "UI/formula/QWidgetPopup.h"

#include <QString>

namespace Ui {
class QWidgetQueryFormula;
}

// The browse dialog of the graphic formula page: one device chosen by type,
// zone and number, turned into the device code the formula query reads.
// It answers through sendOk and leaves closing to the page.
class QWidgetQueryFormula : public QWidgetPopup
{
    Q_OBJECT
public:
    explicit QWidgetQueryFormula(QWidget* parent = nullptr);
    ~QWidgetQueryFormula() override;

    // Zone (6 digits), device number (devNumWidth digits) and device type
    // (at least 2 digits) of the current choice, without separator.
    QString getDevCode() const;
    // The same from the texts: a zone or number that reads 0 or less (or
    // not as a number) gives an empty part.
    static QString devCode(const QString& zone, const QString& devNum, int devType, int devNumWidth);

private slots:
    void on_comboBox_devType_currentIndexChanged(int index);
    void on_comboBox_zoneNum_currentIndexChanged(const QString& zone);
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();

private:
    void fillDevTypes();

    Ui::QWidgetQueryFormula* ui;
};

#endif // QWIDGETQUERYFORMULA_H
