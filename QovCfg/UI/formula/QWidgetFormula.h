#ifndef QWIDGETFORMULA_H
#define QWIDGETFORMULA_H

#include "COM/global.h"

#include <QHash>
#include <functional>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace Ui {
class QWidgetFormula;
}
class CElementContainer;
class CElementScene;
class QTreeWidgetItem;
class QWidgetCopyFormula;
class QWidgetDefineElement;
class QWidgetDefineKeyLed;
class QWidgetDefineNAC;
class QWidgetFormulaVariable;
class QWidgetQueryFormula;
class QWidgetSetButtonNo;
class QWidgetSetTimer;
class dbManager;
class formulaManager;

enum eumCheckStepResult : unsigned char {
    STEP_OK = 0,
    STEP_RANGEERR = 1,
    STEP_ROWSTEPERR = 2,
    STEP_OUTSTEPERR = 3
};

// The linkage formulas of one network panel: a list page with the formulas
// of one type and an editor page with the formula grid between the cause and
// effect palettes. The editor works on a copy; Save hands it to the manager.
class QWidgetFormula : public QWidget
{
    Q_OBJECT
public:
    QWidgetFormula(dbManager* pManager, int nPanelId, unsigned char formulaType, QWidget* parent = nullptr);
    ~QWidgetFormula() override;

    FormulaType getCurFormulaType() const { return m_nFormulaType; }
    // The manager the page edits; null once it is gone.
    dbManager* getManager() const;
    void initUI(unsigned char formulaType);

    // Stepped elements share one zone range, a row's stepped causes one step,
    // and no stepped effect steps less than the largest cause step.
    static eumCheckStepResult checkLfStep(FormulaPtr lf);
    // The table's text of a formula: a line break before every 125th
    // character inside it; `breaks` gets their number.
    static QString wrapText(const QString& text, int* breaks);

public slots:
    void radioButton_Type_clicked();
    void handleCellDoubleClick(int row, int col);
    void handleElementEdit(FEPtr element, bool isNew);
    void handleElementEditOk(bool isOk);
    void handleCopyOk(bool isOk);
    void handleQueryOk(bool isOk);

    void on_btn_new_clicked();
    void on_btn_copy_clicked();
    void on_btn_dele_clicked();
    void on_btn_save_clicked();
    void on_btn_cancel_clicked();
    void on_btn_deleItem_clicked();
    void on_btn_editItem_clicked();
    void on_btn_query_clicked();
    void on_btn_all_clicked();

private:
    void initMem();
    void initButtonIcons();
    void initPage1(unsigned char formulaType);
    void initPage2();
    void loadFormula();
    void refreshFormulaTable();
    void setTableWidgetRowText(int row, FormulaPtr lf);
    void refreshFormulaCount();
    void showFormula();
    void showWidgetEditElement(FEPtr element);
    void onLoadDevItem(unsigned char formulaType);

    bool listPageShown() const;
    bool refuseOverLimit(int adding, FormulaType type);
    // The message that refuses storing the formula; empty when it may be.
    static QString refusal(const FormulaPtr& lf);
    void closeDialogs();
    void setListEnabled(bool on);
    // One edit action over the formulas: `write` stores; on a refusal (its
    // own or the commit's) the manager's formulas go back and the user is
    // told once, with the store's reason. True when stored.
    bool storeFormulas(const QString& what, const std::function<bool()>& write);
    FormulaPtr managerRecord(const FormulaPtr& lf) const;
    template <class Editor> Editor* editor(Editor*& member, int x, int dy);

    CElementScene* m_pScene = nullptr;
    CElementContainer* m_pViewZone = nullptr;
    Ui::QWidgetFormula* ui;
    QWidgetDefineElement* m_pWidgetEditElement;
    QWidgetDefineKeyLed* m_pWidgetEditKeyLed;
    QWidgetSetTimer* m_pWidgetSetTimer;
    QWidgetSetButtonNo* m_pWidgetSetBtnNo;
    QWidgetDefineNAC* m_pWidgetDefineNAC;
    QWidgetCopyFormula* m_pWidgetCopyFormula;
    QWidgetQueryFormula* m_pWidgetQueryFormula;
    QWidgetFormulaVariable* m_pWidgetFormulaVariable;
    FormulaType m_nFormulaType;
    bool m_bIsNewElement;
    QTreeWidgetItem* inDevItem = nullptr;
    QTreeWidgetItem* outDevItem = nullptr;
    FormulaPtr m_backupLinkageFormula;
    FEPtr m_currentElement;
    QList<FormulaPtr> m_listLinkageFormula;
    QHash<unsigned char, QString> m_hashEventName;
    int m_iCurControllerId = 0;
    int m_iIndex = -1;
    // A page hidden by a table show may outlive the node that owns its manager.
    QPointer<formulaManager> m_pManager;
};

#endif // QWIDGETFORMULA_H
