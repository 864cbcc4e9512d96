#ifndef QWIDGETCOPYFORMULA_H
#define QWIDGETCOPYFORMULA_H

#include "COM/global.h"
#include "UI/formula/QWidgetPopup.h"

#include <QList>
#include <QStringList>

namespace Ui {
class QWidgetCopyFormula;
}

// Makes 1 to 10 copies of a formula; each zone its device elements use may
// be given a new number, which then counts up by one from copy to copy. The
// dialog stores nothing and leaves the source as it is.
class QWidgetCopyFormula : public QWidgetPopup
{
    Q_OBJECT
public:
    QWidgetCopyFormula(QWidget* parent, FormulaPtr formula);
    ~QWidgetCopyFormula() override;

    void setFormula(FormulaPtr formula);
    // The copies made by the last OK.
    QList<FormulaPtr> getNewFormulaList() const { return m_listLF; }

    // The distinct zones of the device elements, causes first, in order of
    // first appearance.
    static QStringList zoneList(const FormulaPtr& formula);
    // The new zone of a table cell: six digits.
    static QString newZoneText(const QString& cell);
    // Why a new zone cell cannot be used (empty when it can): a zone has 1
    // to 6 digits and is not 0.
    static QString newZoneRefusal(const QString& cell);
    // `count` copies of `formula`; copy k gets, for every zone whose new text
    // differs from its old one, the new zone plus k (past 999999 it wraps to 1).
    static QList<FormulaPtr> copyFormula(const FormulaPtr& formula, const QStringList& oldZones,
                                         const QStringList& newZones, int count);

private slots:
    void on_pButton_cloneOk_clicked();
    void on_pButton_cloneCancel_clicked();

private:
    void setHeaders();

    Ui::QWidgetCopyFormula* ui;
    QStringList oldZoneList;
    QStringList newZoneList;
    FormulaPtr m_linkageFormula;
    QList<FormulaPtr> m_listLF;
};

#endif // QWIDGETCOPYFORMULA_H
