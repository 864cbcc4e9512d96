/*
 * Lists the linkage formulas of one type in a table and edits one of them at a time on a second
 * page. Table rows and m_listLinkageFormula run in step, so a row number is also a list index;
 * m_iIndex marks the formula being edited, and an index equal to the row count marks a new,
 * unsaved one. The edit page works on a clone held by m_pViewZone. Save, delete and copy reach the
 * manager through storeFormulas, and the page's list and table follow once the write has been
 * accepted.
 */
#include "QWidgetFormula.h"
#include "ui_QWidgetFormula.h"

#include "Manager/formulaManager.h"
#include "UI/EditAction.h"
#include "UI/SharedIcon.h"
#include "UI/formula/CElementContainer.h"
#include "UI/formula/CElementGraphicsItem.h"
#include "UI/formula/CElementKind.h"
#include "UI/formula/CElementPalette.h"
#include "UI/formula/CElementScene.h"
#include "UI/formula/CFormulaPictures.h"
#include "UI/formula/NoFocusDelegate.h"
#include "UI/formula/QWidgetCopyFormula.h"
#include "UI/formula/QWidgetDefineElement.h"
#include "UI/formula/QWidgetDefineKeyLed.h"
#include "UI/formula/QWidgetDefineNAC.h"
#include "UI/formula/QWidgetFormulaVariable.h"
#include "UI/formula/QWidgetQueryFormula.h"
#include "UI/formula/QWidgetSetButtonNo.h"
#include "UI/formula/QWidgetSetTimer.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QRegExpValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The limit holds for one formula type, not for the four together.
const int kMaxFormulas = 1000;
const int kLineLength = 125;

void critical(const QString& title, const QString& text)
{
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

} // namespace

// The order counts here: the editor pointers are cleared before initUI reaches closeDialogs, which
// tests them, and the controller id is set before initPage2 hands it to the grid. If the manager
// is not a formulaManager the cast gives null, and initUI returns without filling the page.
QWidgetFormula::QWidgetFormula(dbManager* pManager, int nPanelId, unsigned char formulaType, QWidget* parent)
    : QWidget(parent), ui(new Ui::QWidgetFormula)
{
    m_bIsNewElement = true;
    m_nFormulaType = static_cast<FormulaType>(formulaType);
    m_pManager = dynamic_cast<formulaManager*>(pManager);
    // The lambda reads m_nFormulaType when the signal arrives, so a refresh returns to the type
    // chosen last, not the one given to the constructor.
    if (m_pManager)
        connect(m_pManager.data(), &dbManager::sigRefreshUI, this, [this] { initUI(m_nFormulaType); });
    initMem();
    // The buttons' pictures.
    CFormulaPictures::init();
    QWidgetPopup::initResources();
    ui->setupUi(this);
    initButtonIcons();
    m_iCurControllerId = nPanelId;
    initPage2();
    initUI(formulaType);
}

QWidgetFormula::~QWidgetFormula()
{
    disconnect(this, nullptr, nullptr, nullptr);
    delete ui;
    m_listLinkageFormula.clear();
}

dbManager* QWidgetFormula::getManager() const
{
    return m_pManager.data();
}

void QWidgetFormula::initMem()
{
    m_pWidgetEditElement = nullptr;
    m_pWidgetEditKeyLed = nullptr;
    m_pWidgetSetTimer = nullptr;
    m_pWidgetSetBtnNo = nullptr;
    m_pWidgetDefineNAC = nullptr;
    m_pWidgetCopyFormula = nullptr;
    m_pWidgetQueryFormula = nullptr;
    m_pWidgetFormulaVariable = nullptr;
    m_hashEventName.insert(FormulaType_Alarm, tr("Alarm"));
    m_hashEventName.insert(FormulaType_Fault, tr("Trouble"));
    m_hashEventName.insert(FormulaType_Action, tr("Active"));
    m_hashEventName.insert(FormulaType_Mix, tr("Mix"));
}

void QWidgetFormula::initButtonIcons()
{
    // Shared by every page made: the page is made again on every visit.
    const struct {
        QToolButton* button;
        const char* file;
    } icons[] = {
        {ui->btn_all, ":/ico/Ico/back.png"},       {ui->btn_query, ":/ico/Ico/bigSearch.png"},
        {ui->btn_copy, ":/ico/Ico/Zone.png"},      {ui->btn_dele, ":/ico/Ico/del.png"},
        {ui->btn_new, ":/ico/Ico/add.png"},        {ui->btn_cancel, ":/ico/Ico/closeBtn.png"},
        {ui->btn_save, ":/ico/Ico/ok.png"},        {ui->btn_deleItem, ":/ico/Ico/del.png"},
        {ui->btn_editItem, ":/ico/Ico/Zone.png"},
    };
    for (const auto& icon : icons)
        icon.button->setIcon(SharedIcon::of(QString::fromLatin1(icon.file)));
}

void QWidgetFormula::initPage2()
{
    // The casts give the list one element type, which the range loop needs to deduce it.
    for (QTreeWidget* palette : {static_cast<QTreeWidget*>(ui->m_pInElementTree),
                                 static_cast<QTreeWidget*>(ui->m_pOutElementTree)}) {
        palette->setDragEnabled(true);
        palette->setHeaderHidden(true);
        palette->setIconSize(QSize(32, 32));
        palette->setIndentation(0);
        palette->setStyleSheet(QStringLiteral("QTreeWidget::item{height:50px}"));
        palette->setFixedWidth(150);
    }
    // Makes the top item of a palette. Column 1 carries the side, cause or effect, under
    // Qt::UserRole, while the visible text and icon sit in column 0.
    auto group = [](QTreeWidget* palette, const QString& text, int side) {
        auto* item = new QTreeWidgetItem(palette);
        item->setText(0, text);
        item->setIcon(0, QIcon(QStringLiteral(":/pixmap/zoneDevs.png")));
        item->setTextAlignment(0, Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, 0);
        item->setData(1, Qt::UserRole, side);
        item->setExpanded(true);
        return item;
    };
    inDevItem = group(ui->m_pInElementTree, tr("Cause Item"), CElementPalette::SideCause);
    outDevItem = group(ui->m_pOutElementTree, tr("Effect Item"), CElementPalette::SideEffect);

    // "=" separates the fields of the panel's formula text.
    for (QLineEdit* edit : {ui->lineEdit_title, ui->lineEdit_desc})
        edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[^=]*")), edit));

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 10);
    m_pViewZone = new CElementContainer(this);
    m_pViewZone->setPanelId(m_iCurControllerId);
    connect(m_pViewZone, &CElementContainer::elementEdit, this, &QWidgetFormula::handleElementEdit);
    m_pScene = new CElementScene(this);
    m_pViewZone->setScene(m_pScene);
    layout->addWidget(m_pViewZone);
    ui->widget->setLayout(layout);
    // The grid starts without a formula; showFormula gives it one when an edit begins.
    m_pViewZone->m_linkageFormula.reset();
    m_pScene->clear();
}

// Brings the page back to the list, both at construction and on each refresh signal of the
// manager. Open pop-ups are closed first, and index -1 makes Save refuse until a formula is opened
// again. The closing call to radioButton_Type_clicked is needed because setChecked in initPage1
// does not emit clicked.
void QWidgetFormula::initUI(unsigned char formulaType)
{
    if (!m_pManager)
        return;
    closeDialogs();
    initPage1(formulaType);
    m_iIndex = -1;
    refreshFormulaCount();
    ui->stackedWidget->setCurrentIndex(0);
    radioButton_Type_clicked();
}

void QWidgetFormula::initPage1(unsigned char formulaType)
{
    // This runs again on a refresh; without Qt::UniqueConnection a click would then run its slot
    // once for each earlier run.
    for (QRadioButton* radio : {ui->radioButton_Alarm, ui->radioButton_Fault, ui->radioButton_Action,
                                ui->radioButton_Mix})
        connect(radio, &QRadioButton::clicked, this, &QWidgetFormula::radioButton_Type_clicked, Qt::UniqueConnection);
    connect(ui->tableWidget, &QTableWidget::cellDoubleClicked, this, &QWidgetFormula::handleCellDoubleClick,
            Qt::UniqueConnection);
    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(3);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, 800);
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setItemDelegate does not take ownership, so the test keeps a refresh from adding one more
    // delegate to the table's children.
    if (!qobject_cast<NoFocusDelegate*>(table->itemDelegate()))
        table->setItemDelegate(new NoFocusDelegate(table));
    table->setStyleSheet(QStringLiteral("gridline-color:rgb(0,0,0);"));
    // Mix has no case: the buttons stay as they are, so a refresh from the Mix list finds Mix
    // still checked.
    switch (formulaType) {
    case FormulaType_Alarm: ui->radioButton_Alarm->setChecked(true); break;
    case FormulaType_Fault: ui->radioButton_Fault->setChecked(true); break;
    case FormulaType_Action: ui->radioButton_Action->setChecked(true); break;
    default: break;
    }
}

// Takes the type from the checked button, then reloads both the list and the palette for it, since
// onLoadDevItem fills the palette by type. With no button checked the former type stays.
void QWidgetFormula::radioButton_Type_clicked()
{
    if (!m_pManager)
        return;
    if (ui->radioButton_Alarm->isChecked())
        m_nFormulaType = FormulaType_Alarm;
    else if (ui->radioButton_Action->isChecked())
        m_nFormulaType = FormulaType_Action;
    else if (ui->radioButton_Fault->isChecked())
        m_nFormulaType = FormulaType_Fault;
    else if (ui->radioButton_Mix->isChecked())
        m_nFormulaType = FormulaType_Mix;
    for (QWidget* button : {ui->btn_query, ui->btn_copy, ui->btn_new, ui->btn_dele})
        button->show();
    loadFormula();
    onLoadDevItem(m_nFormulaType);
}

void QWidgetFormula::loadFormula()
{
    if (!m_pManager)
        return;
    ui->stackedWidget->setCurrentIndex(2);
    // The page gets its own list, but the entries point to the manager's formulas. Appending or
    // removing here leaves the manager's list alone, while a change inside a formula would show in
    // both; that is why the edit page gets a clone.
    m_listLinkageFormula = m_pManager->m_hashFormula.value(m_nFormulaType);
    ui->stackedWidget->setCurrentIndex(0);
    refreshFormulaTable();
}

void QWidgetFormula::onLoadDevItem(unsigned char formulaType)
{
    CElementPalette::onLoadDevItem(inDevItem, outDevItem, formulaType);
}

void QWidgetFormula::refreshFormulaCount()
{
    if (!m_pManager)
        return;
    // Counts come from the manager and not from the page's list, so a query result or an unsaved
    // new formula does not change them.
    const auto count = [this](FormulaType type) { return m_pManager->m_hashFormula.value(type).size(); };
    ui->radioButton_Alarm->setText(tr("Alarm") + "\n" + QString::number(count(FormulaType_Alarm)));
    ui->radioButton_Fault->setText(tr("Fault") + "\n" + QString::number(count(FormulaType_Fault)));
    ui->radioButton_Action->setText(tr("Active") + "\n" + QString::number(count(FormulaType_Action)));
    ui->radioButton_Mix->setText(tr("Mix") + "\n" + QString::number(count(FormulaType_Mix)));
    const int all = count(FormulaType_Alarm) + count(FormulaType_Fault) + count(FormulaType_Action)
                    + count(FormulaType_Mix);
    ui->label_AllCount->setText(tr("All") + ":" + QString::number(all));
}

void QWidgetFormula::refreshFormulaTable()
{
    QTableWidget* table = ui->tableWidget;
    // clear() drops the header labels along with the items, so the labels are set again after it.
    // The rows are created before the loop, which makes setTableWidgetRowText fill them instead of
    // appending.
    table->clear();
    table->setRowCount(m_listLinkageFormula.size());
    table->setHorizontalHeaderLabels({tr("Type"), tr("Matrix"), tr("Description")});
    for (int row = 0; row < m_listLinkageFormula.size(); ++row)
        setTableWidgetRowText(row, m_listLinkageFormula.at(row));
}

// Cuts the text into pieces of kLineLength characters and reports how many line breaks it put in.
// A text of 300 characters is cut at 125 and 250, giving three lines and 2 breaks; one of exactly
// 125 gets none, and an empty text stays empty with 0.
QString QWidgetFormula::wrapText(const QString& text, int* breaks)
{
    QString wrapped;
    int count = 0;
    for (int i = 0; i < text.size(); i += kLineLength) {
        if (i > 0) {
            wrapped += QLatin1Char('\n');
            ++count;
        }
        wrapped += text.mid(i, kLineLength);
    }
    if (breaks)
        *breaks = count;
    return wrapped;
}

// Fills an existing row, or appends one when `row` equals the row count; a row further on is
// refused, as it would leave a gap against the list. Save and copy rely on the appending case.
void QWidgetFormula::setTableWidgetRowText(int row, FormulaPtr lf)
{
    QTableWidget* table = ui->tableWidget;
    if (!lf || row > table->rowCount())
        return;
    if (row == table->rowCount()) {
        table->insertRow(row);
        table->setCurrentCell(row, 0);
    }
    int breaks = 0;
    auto* matrix = new QTableWidgetItem(wrapText(formulaManager::getLinkageFormulaText(lf), &breaks));
    matrix->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setItem(row, 1, matrix);

    QString typeText = m_hashEventName.value(static_cast<unsigned char>(lf->type));
    if (lf->isInvoke())
        typeText += "\n" + tr("Linked");
    auto* type = new QTableWidgetItem(typeText);
    type->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, 0, type);

    // The table owns a cell widget and deletes the former one when a new one is set, so a row can
    // be filled again without removing its old label.
    auto* description = new QLabel(lf->description, table);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    table->setCellWidget(row, 2, description);
    // The height follows the matrix text alone: 2 breaks give 50 + 20 * 2 = 90 pixels. A long
    // description does not make the row higher.
    table->setRowHeight(row, 50 + 20 * breaks);
}

// True (after the message) when `adding` more formulas of the type would
// pass the limit.
bool QWidgetFormula::refuseOverLimit(int adding, FormulaType type)
{
    // With 999 stored, adding 1 gives 1000 and passes; with 1000 stored it gives 1001 and is
    // refused.
    const int stored = m_pManager ? m_pManager->m_hashFormula.value(type).size() : 0;
    if (stored + adding <= kMaxFormulas)
        return false;
    critical(tr("Notice"), tr("Can't exceed 1000"));
    return true;
}

bool QWidgetFormula::listPageShown() const
{
    return ui->stackedWidget->currentIndex() == 0;
}

void QWidgetFormula::on_btn_new_clicked()
{
    if (!m_pManager || refuseOverLimit(1, m_nFormulaType))
        return;
    // Save tells a new formula by its index equal to the row count: drop any
    // entry past the rows first.
    while (m_listLinkageFormula.size() > ui->tableWidget->rowCount())
        m_listLinkageFormula.removeLast();
    // With 12 rows the new formula gets index 12 and the list grows to 13 entries while the table
    // stays at 12 rows. Save and Cancel both read that difference.
    m_iIndex = m_listLinkageFormula.size();
    FormulaPtr lf(new Formula);
    lf->type = m_nFormulaType;
    m_listLinkageFormula.append(lf);
    showFormula();
}

void QWidgetFormula::handleCellDoubleClick(int row, int col)
{
    Q_UNUSED(col)
    if (row < 0 || row >= m_listLinkageFormula.size())
        return;
    m_iIndex = row;
    showFormula();
}

// Opens the formula at m_iIndex for editing. The listed formula is kept as the backup and the grid
// gets a clone, so the changes made there touch neither the list nor the manager before Save.
void QWidgetFormula::showFormula()
{
    m_pViewZone->closeRelationPopup();
    ui->stackedWidget->setCurrentIndex(1);
    const FormulaPtr lf = m_listLinkageFormula.value(m_iIndex);
    if (!lf)
        return;
    m_backupLinkageFormula = lf;
    m_pViewZone->m_linkageFormula = lf->clone();
    m_pViewZone->refreshScene();
    ui->lineEdit_title->setText(lf->title);
    ui->lineEdit_desc->setText(lf->description);
}

// Starts the editing of one element, coming from the grid or from the edit button. Kinds without
// an editor are ignored. `isNew` is kept for handleElementEditOk, where a cancelled new element is
// removed again.
void QWidgetFormula::handleElementEdit(FEPtr element, bool isNew)
{
    if (!element || CElementKind::editor(element->nDevType) == CElementKind::Editor_None)
        return;
    m_currentElement = element;
    showWidgetEditElement(element);
    // The editors are children of this widget and not of the stacked widget, so they stay usable
    // while the pages behind them are locked. handleElementEditOk unlocks the pages.
    ui->stackedWidget->setEnabled(false);
    m_bIsNewElement = isNew;
}

// The editor of one kind: made on first use and placed once.
template <class Editor> Editor* QWidgetFormula::editor(Editor*& member, int x, int dy)
{
    // `member` is a reference to the page's own pointer, so the editor made here is found again on
    // the next call. The position is worked out at that first call and not updated later.
    if (!member) {
        member = new Editor(this);
        connect(member, &Editor::sendOk, this, &QWidgetFormula::handleElementEditOk);
        member->move(x, y() + dy);
    }
    return member;
}

void QWidgetFormula::showWidgetEditElement(FEPtr element)
{
    switch (CElementKind::editor(element->nDevType)) {
    case CElementKind::Editor_Device:
        editor(m_pWidgetEditElement, 150, 50)->setElement(element, m_nFormulaType);
        m_pWidgetEditElement->showNormal();
        break;
    case CElementKind::Editor_KeyLed:
        // The pointer has to be tested before editor() sets it: the panel id is handed over just
        // once, when the pop-up is made, because setPanelId reads the key panels at that moment.
        if (!m_pWidgetEditKeyLed)
            editor(m_pWidgetEditKeyLed, 200, 50)->setPanelId(m_iCurControllerId);
        m_pWidgetEditKeyLed->setElement(element);
        m_pWidgetEditKeyLed->showNormal();
        break;
    case CElementKind::Editor_ButtonNo:
        editor(m_pWidgetSetBtnNo, 200, 50)->setElement(element);
        m_pWidgetSetBtnNo->showNormal();
        break;
    case CElementKind::Editor_NAC:
        editor(m_pWidgetDefineNAC, 150, 42)->setElement(element);
        m_pWidgetDefineNAC->showNormal();
        break;
    case CElementKind::Editor_Variable:
        editor(m_pWidgetFormulaVariable, 150, 42)->setElement(element);
        m_pWidgetFormulaVariable->showNormal();
        break;
    case CElementKind::Editor_Timer:
        editor(m_pWidgetSetTimer, 200, 50)->setElement(element);
        m_pWidgetSetTimer->showNormal();
        break;
    case CElementKind::Editor_None:
        break;
    }
}

// Ends the editing of an element. On OK, the first device zone entered becomes the grid's default
// zone if there is none yet. On Cancel, an element that is new or was never given a zone is
// removed, while one that already had a zone stays.
void QWidgetFormula::handleElementEditOk(bool isOk)
{
    const FEPtr element = m_currentElement;
    if (element) {
        const bool device = CElementKind::isDevice(element->nDevType);
        if (isOk) {
            if (device && m_pViewZone->m_strDefaultZone.isEmpty() && !element->strZone0.isEmpty())
                m_pViewZone->m_strDefaultZone = element->strZone0;
        } else {
            // The unset zone differs by kind: a single space for a device, "0" for a key or LED. A
            // device with zone "3" that was opened through the edit button therefore survives
            // Cancel.
            const bool keyLed = element->nDevType == FormulaDev_ZcpKey || element->nDevType == FormulaDev_ZcpLed;
            if ((device && element->strZone0 == QLatin1String(" "))
                || (keyLed && element->strZone0 == QLatin1String("0")) || m_bIsNewElement)
                m_pViewZone->deleteElementItem();
        }
    }
    ui->stackedWidget->setEnabled(true);
}

void QWidgetFormula::on_btn_deleItem_clicked()
{
    m_pViewZone->deleteElementItem();
}

void QWidgetFormula::on_btn_editItem_clicked()
{
    if (!m_pScene)
        return;
    // Edits the first selected item that is an element cell; further selected cells are passed
    // over. It is opened as not new, so Cancel does not remove it merely for being cancelled.
    for (QGraphicsItem* item : m_pScene->selectedItems()) {
        if (auto* cell = dynamic_cast<CElementGraphicsItem*>(item)) {
            handleElementEdit(cell->m_element, false);
            return;
        }
    }
}

// Runs `write` as one step that takes effect whole or not at all. Copies of the manager's formulas
// and rows are taken before it and put back if storing is not allowed or `write` fails. Callers go
// by the result of finish(), and change the page's list and table only when it is true.
bool QWidgetFormula::storeFormulas(const QString& what, const std::function<bool()>& write)
{
    formulaManager* manager = m_pManager;
    if (!manager)
        return false;
    EditAction action(manager);
    // The copy holds the same formula pointers, so putting it back restores which formulas are
    // listed, not a change made inside one of them.
    const auto formulas = manager->m_hashFormula;
    const auto rows = manager->m_mapData;
    const auto revert = [manager, formulas, rows] {
        manager->m_hashFormula = formulas;
        manager->m_mapData = rows;
    };
    // A write of several formulas refused part way is rolled back whole.
    if (!EditAction::mayStore() || !write()) {
        revert();
        EditAction::refused(what);
    } else {
        EditAction::accepted(what, revert);
    }
    return action.finish();
}

// Gives the message to show for a formula that may not be stored, or an empty string for one that
// may. Save and copy share it, so both apply the same rules: at least one cause, at least one
// effect, and steps that pass checkLfStep.
QString QWidgetFormula::refusal(const FormulaPtr& lf)
{
    if (!lf || lf->listInItems.isEmpty() || lf->listOutItems.isEmpty())
        return tr("Incomplete formula");
    switch (checkLfStep(lf)) {
    case STEP_OK: return QString();
    case STEP_RANGEERR: return tr("The range of element areas with step size must be consistent!");
    case STEP_ROWSTEPERR: return tr("Step size must be consistent with relation element!");
    case STEP_OUTSTEPERR: return tr("The output element step cannot be less than the input element step!");
    }
    return QString();
}

// The list keeps the stored formula until the store accepted the edit.
void QWidgetFormula::on_btn_save_clicked()
{
    const FormulaPtr working = m_pViewZone->m_linkageFormula;
    if (!m_pManager || !working || m_iIndex < 0 || m_iIndex >= m_listLinkageFormula.size())
        return;
    // This must be read before setTableWidgetRowText below adds the row, since a new formula is
    // known by its index being equal to the row count.
    const bool isNew = m_iIndex == ui->tableWidget->rowCount();
    if (working->listInItems.isEmpty() || working->listOutItems.isEmpty()) {
        // An existing formula emptied on one side is put back from the backup and the edit page
        // stays open. A new one has nothing to go back to, so its grid is left as drawn.
        if (!isNew) {
            critical(tr("Error"), tr("Incomplete formula, cancel modification"));
            m_pViewZone->m_linkageFormula = m_backupLinkageFormula->clone();
            m_pViewZone->refreshScene();
        } else {
            critical(tr("Error"), tr("Incomplete formula"));
        }
        return;
    }
    const QString refused = refusal(working);
    if (!refused.isEmpty()) {
        critical(tr("Error"), refused);
        return;
    }
    working->title = ui->lineEdit_title->text().trimmed();
    working->description = ui->lineEdit_desc->text().trimmed();
    // Insert reports failure with -1 and update with false; both become the one bool that
    // storeFormulas expects. When refused, the edit page stays open with the user's changes.
    if (!storeFormulas(tr("The formula"), [&] {
            return isNew ? m_pManager->insertLinkageFormula(working) != -1 : m_pManager->updateLinkageFormula(working);
        }))
        return;
    m_listLinkageFormula[m_iIndex] = working;
    // The grid goes on with a copy: the stored formula is not edited in place.
    m_pViewZone->m_linkageFormula = working->clone();
    // For a new formula this adds the missing row, which must happen before on_btn_cancel_clicked.
    // With 12 rows and index 12 the count becomes 13, so the cancel code no longer takes the entry
    // for an unsaved one and keeps it.
    setTableWidgetRowText(m_iIndex, working);
    m_pViewZone->refreshScene();
    on_btn_cancel_clicked();
}

// Checks the elements that have a step above 0; the others are skipped. These elements must share
// one zone range across causes and effects, the steps within one cause row must be equal, and no
// effect step may be below the largest cause step. The first breach found decides the result.
eumCheckStepResult QWidgetFormula::checkLfStep(FormulaPtr lf)
{
    if (!lf)
        return STEP_OK;
    int zone0 = 0;
    int zone1 = 0;
    int maxStep = 0;
    // A zone that differs from the one kept conflicts once one is kept.
    auto sameRange = [&](const FEPtr& e) {
        // 0 means that no zone is kept yet. After an element with zones 1 and 10, another with 1
        // and 10 passes and one with 1 and 12 fails. A later 0 also fails once a zone other than 0
        // is kept.
        for (auto pair : {qMakePair(&zone0, e->strZone0), qMakePair(&zone1, e->strZone1)}) {
            const int z = FormulaText::toInt(pair.second);
            if (z == *pair.first)
                continue;
            if (*pair.first != 0)
                return false;
            *pair.first = z;
        }
        return true;
    };
    for (const QList<FEPtr>& row : lf->listInItems) {
        // The step is compared within its own row, so rows may differ from one another.
        int rowStep = 0;
        for (const FEPtr& e : row) {
            if (!e || e->nStep <= 0)
                continue;
            if (!sameRange(e))
                return STEP_RANGEERR;
            if (e->nStep != rowStep) {
                if (rowStep != 0)
                    return STEP_ROWSTEPERR;
                rowStep = e->nStep;
            }
            maxStep = qMax(maxStep, e->nStep);
        }
    }
    for (const FEPtr& e : lf->listOutItems) {
        if (!e || e->nStep <= 0)
            continue;
        if (!sameRange(e))
            return STEP_RANGEERR;
        // With cause rows of step 2 and step 4, maxStep is 4: an effect with step 2 is refused and
        // one with step 4 passes.
        if (e->nStep < maxStep)
            return STEP_OUTSTEPERR;
    }
    return STEP_OK;
}

// Leaves the edit page and drops the working clone. Save ends here too, after it has put its
// result into the list.
void QWidgetFormula::on_btn_cancel_clicked()
{
    m_pViewZone->closeRelationPopup();
    refreshFormulaCount();
    // An unsaved new formula leaves the list with its edit.
    if (m_iIndex >= 0 && m_iIndex == ui->tableWidget->rowCount() && m_iIndex < m_listLinkageFormula.size())
        m_listLinkageFormula.removeAt(m_iIndex);
    // value() gives a null pointer when the index is -1 or past the end, as after a new formula
    // was removed, and the grid is then left without a formula.
    const FormulaPtr lf = m_listLinkageFormula.value(m_iIndex);
    m_pViewZone->m_linkageFormula = lf ? lf->clone() : FormulaPtr();
    ui->stackedWidget->setCurrentIndex(0);
}

// The manager removes by identity: after a refused Save the page's list
// holds an edited copy, so the manager's own record of the id is handed over.
FormulaPtr QWidgetFormula::managerRecord(const FormulaPtr& lf) const
{
    if (!lf || !m_pManager)
        return lf;
    // Matched by type and id. If no record fits, the formula passed in is returned as it is.
    for (const FormulaPtr& stored : m_pManager->m_hashFormula.value(lf->type)) {
        if (stored && stored->nId == lf->nId)
            return stored;
    }
    return lf;
}

void QWidgetFormula::on_btn_dele_clicked()
{
    QTableWidget* table = ui->tableWidget;
    if (!m_pManager || !listPageShown() || m_listLinkageFormula.isEmpty() || table->selectedRanges().isEmpty())
        return;
    if (QMessageBox::information(this, tr("Notice"), tr("Confirm to Delete?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QList<int> rows;
    for (const QTableWidgetSelectionRange& range : table->selectedRanges()) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            // Rows are collected without duplicates, as a row named by two ranges would otherwise
            // be deleted twice.
            if (!rows.contains(row) && row < m_listLinkageFormula.size())
                rows.append(row);
        }
    }
    // All of them or none: refused, every row stays listed as stored.
    const bool stored = storeFormulas(tr("Deleting the formulas"), [&] {
        for (int row : qAsConst(rows))
            if (!m_pManager->deleteLinkageFormula(managerRecord(m_listLinkageFormula.at(row))))
                return false;
        return true;
    });
    // Highest row first: removing row 2 before row 5 would move the latter to 4. Table and list
    // lose the same row together and stay in step. After a refusal the loop gets an empty list.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : stored ? rows : QList<int>()) {
        table->removeRow(row);
        m_listLinkageFormula.removeAt(row);
    }
    refreshFormulaCount();
}

// While a dialog of the list is open the list, its tools and its type stay.
void QWidgetFormula::setListEnabled(bool on)
{
    ui->tableWidget->setEnabled(on);
    ui->widget_oper->setEnabled(on);
    for (QRadioButton* radio : {ui->radioButton_Alarm, ui->radioButton_Fault, ui->radioButton_Action,
                                ui->radioButton_Mix})
        radio->setEnabled(on);
    if (on)
        ui->tableWidget->setFocus();
}

// Takes down the open pop-ups without waiting for their answers. The copy and query dialogs are
// closed, as they are made anew each time, while the element editors are hidden and used again.
void QWidgetFormula::closeDialogs()
{
    for (QWidget* dialog : {static_cast<QWidget*>(m_pWidgetCopyFormula), static_cast<QWidget*>(m_pWidgetQueryFormula)})
        if (dialog)
            dialog->close();
    for (QWidget* editor : {static_cast<QWidget*>(m_pWidgetEditElement), static_cast<QWidget*>(m_pWidgetEditKeyLed),
                            static_cast<QWidget*>(m_pWidgetSetTimer), static_cast<QWidget*>(m_pWidgetSetBtnNo),
                            static_cast<QWidget*>(m_pWidgetDefineNAC),
                            static_cast<QWidget*>(m_pWidgetFormulaVariable)})
        if (editor)
            editor->hide();
    if (m_pViewZone)
        m_pViewZone->closeRelationPopup();
    // The pages, the table and the tools may have been locked for a pop-up whose answer will not
    // come now, so they are unlocked here. setListEnabled(true) would also move the focus to the
    // table.
    ui->stackedWidget->setEnabled(true);
    ui->tableWidget->setEnabled(true);
    ui->widget_oper->setEnabled(true);
    for (QRadioButton* radio : {ui->radioButton_Alarm, ui->radioButton_Fault, ui->radioButton_Action,
                                ui->radioButton_Mix})
        radio->setEnabled(true);
}

void QWidgetFormula::on_btn_copy_clicked()
{
    const QList<QTableWidgetItem*> selected = ui->tableWidget->selectedItems();
    if (!m_pManager || !listPageShown() || selected.isEmpty() || m_listLinkageFormula.isEmpty())
        return;
    // One formula is copied at a time: with several rows selected, the row of the first selected
    // item counts.
    const int row = selected.first()->row();
    const FormulaPtr source = m_listLinkageFormula.value(row);
    if (!source || refuseOverLimit(1, source->type))
        return;
    // A fresh dialog is made for each copy because the source formula is given to its constructor.
    delete m_pWidgetCopyFormula;
    m_pWidgetCopyFormula = new QWidgetCopyFormula(this, source);
    connect(m_pWidgetCopyFormula, &QWidgetCopyFormula::sendOk, this, &QWidgetFormula::handleCopyOk);
    m_pWidgetCopyFormula->move(200, 60);
    m_pWidgetCopyFormula->show();
    setListEnabled(false);
}

// Copies take the type, the limit and the checks of the copied formula.
void QWidgetFormula::handleCopyOk(bool isOk)
{
    if (isOk && m_pManager && m_pWidgetCopyFormula) {
        const QList<FormulaPtr> copies = m_pWidgetCopyFormula->getNewFormulaList();
        // Without copies the type shown stands in, so that the limit check still has a type to
        // count.
        const FormulaType type = copies.isEmpty() ? m_nFormulaType : copies.first()->type;
        // Refused: the dialog stays open for a smaller quantity, other zones or Cancel.
        if (refuseOverLimit(copies.size(), type))
            return;
        // The copies are checked before the first one is stored, so a faulty one is reported while
        // the dialog is still open and nothing has been written.
        for (const FormulaPtr& copy : copies) {
            const QString refused = refusal(copy);
            if (!refused.isEmpty()) {
                critical(tr("Error"), refused);
                return;
            }
        }
        // All of the copies or none.
        const bool stored = storeFormulas(tr("The copied formulas"), [&] {
            for (const FormulaPtr& copy : copies)
                if (m_pManager->insertLinkageFormula(copy) == -1)
                    return false;
            return true;
        });
        for (const FormulaPtr& copy : stored ? copies : QList<FormulaPtr>()) {
            // Copies of a type other than the one shown are stored but not listed here. For the
            // rest, the row and the list entry are added in pairs, so row numbers still match list
            // indexes.
            if (copy->type != m_nFormulaType)
                continue;
            setTableWidgetRowText(ui->tableWidget->rowCount(), copy);
            m_listLinkageFormula.append(copy);
        }
        refreshFormulaCount();
    }
    // A store that was refused also ends here: no rows are added, the dialog closes and the list
    // is unlocked.
    if (m_pWidgetCopyFormula)
        m_pWidgetCopyFormula->close();
    setListEnabled(true);
}

void QWidgetFormula::on_btn_query_clicked()
{
    delete m_pWidgetQueryFormula;
    m_pWidgetQueryFormula = new QWidgetQueryFormula(this);
    connect(m_pWidgetQueryFormula, &QWidgetQueryFormula::sendOk, this, &QWidgetFormula::handleQueryOk);
    m_pWidgetQueryFormula->move(200, 60);
    m_pWidgetQueryFormula->show();
    setListEnabled(false);
}

void QWidgetFormula::handleQueryOk(bool isOk)
{
    if (isOk && m_pManager && m_pWidgetQueryFormula) {
        // The matches replace the page's list, so opening, copying and deleting work on the result
        // by row as usual. The manager's formulas are untouched, and on_btn_all_clicked brings the
        // full list back.
        m_listLinkageFormula =
            m_pManager->getQueryLinkageFormulaList(m_nFormulaType, m_pWidgetQueryFormula->getDevCode(), true);
        refreshFormulaTable();
        QStringList numbers;
        for (int i = 1; i <= m_listLinkageFormula.size(); ++i)
            numbers << QString::number(i);
        // Set after refreshFormulaTable, whose clear() would remove these labels.
        ui->tableWidget->setVerticalHeaderLabels(numbers);
    }
    if (m_pWidgetQueryFormula)
        m_pWidgetQueryFormula->close();
    setListEnabled(true);
}

// Ends a query by loading the full list of the current type from the manager again.
void QWidgetFormula::on_btn_all_clicked()
{
    m_listLinkageFormula.clear();
    loadFormula();
}
