#ifndef FORMFORMULA_H
#define FORMFORMULA_H

#include "COM/global.h"
#include "UI/formulaEx/FormulaExText.h"

#include <QPointer>
#include <QWidget>

namespace Ui {
class FormFormula;
}
class QTableWidget;
class QTableWidgetItem;
class dbManager;
class formulaExManager;

// The extended formulas of a serial panel: the list of formula texts, and
// the shown formula as a condition table, an action mode and an effect
// table. Save, Save New and Delete write the whole list back, numbered from 1.
class FormFormula : public QWidget
{
    Q_OBJECT
public:
    FormFormula(dbManager* manager, int panelId, QWidget* parent = nullptr);
    ~FormFormula() override;

    // The manager the page edits; null once it is gone.
    dbManager* getManager() const;
    void initUI();
    void formula2UIElements(const QString& text);

public slots:
    void sltRefreshTableWidget(bool ok, const QString& code);

private slots:
    void on_tableWidget_itemClicked(QTableWidgetItem* item);
    void on_tableWidget_currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void on_btnInsertCondition_clicked();
    void on_btnInsertEffect_clicked();
    void on_btnSaveFormula_clicked();
    void on_btnSaveNewFormula_clicked();
    void on_btnDelFormula_clicked();
    void on_tableWidgetCondition_itemChanged(QTableWidgetItem* item);
    void on_tableWidgetEffect_itemChanged(QTableWidgetItem* item);

private:
    void initFormulaWidget();
    // The list as the manager holds it.
    void fillFormulaList();
    void initConditionDev();
    void initEffectDev();
    void initActionMode();
    void initDevTable(QTableWidget* table, const QStringList& headers, bool effect);
    bool insertRow(QTableWidget* table);
    // The text of the tables; empty when it may not be stored.
    QString composeFormula() const;
    // False, with a box saying why, for a text the panel's define would not
    // leave whole on it (PanelText::formulaRefusal): it is never stored.
    bool panelHoldsWhole(const QString& text);
    bool saveFormula2Manager();
    void applyQuantity(QTableWidget* table, QTableWidgetItem* item);
    // Loads the tables from list row `row` (none: empty tables); Save
    // writes back into that row.
    void showRow(int row);
    // The note over the tables says when the shown text keeps a panel's
    // bytes, what that means and how to replace them.
    void showHeldBytesNote(const QString& text);
    static QString heldBytesNote();

    Ui::FormFormula* ui;
    QPointer<formulaExManager> m_pManager;
    int m_nPanelId;
    // The list row the tables were loaded from; -1 when none was chosen.
    int m_nShownRow = -1;
};

#endif // FORMFORMULA_H
