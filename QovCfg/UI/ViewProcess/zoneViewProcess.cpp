/*
 * Puts the zone table on the shared view and carries out its bulk edits: renumbering, stepping
 * names, resetting rows and colouring. initView comes first, since it stores the manager and
 * installs the model that the slots work on. sltViewMenu chooses its entries by the clicked
 * column, and sltActionTriggered tells from the triggered action which edit to run. Renumbering
 * and colouring go through inTransaction, so that a change over many zones is handled as one.
 */
#include "zoneViewProcess.h"

#include "COM/CGlobal.h"
#include "COM/ZoneNumber.h"
#include "Comm/PanelText.h"
#include "Manager/project.h"
#include "COM/ZoneSettings.h"
#include "Dialog/creaseSettingDlg.h"
#include "Manager/dbManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/RecordEdit.h"
#include "UI/Model/ZoneMove.h"
#include "UI/Model/zoneModel.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QtMath>

namespace {
const int kMenuSelectionLimit = 3000;
const int kDigits = 6;

// Lists one type per panel, so a type repeats when several panels share it. Without an open
// project the list is empty.
QList<int> projectPanelTypes()
{
    QList<int> types;
    if (const project* prj = CGlobal::instance()->getProject()) {
        for (const QVariant& value : prj->m_mapData)
            types << int(value.value<PanelInfo>().type);
    }
    return types;
}
} // namespace

void zoneViewProcess::initView(dbManager* pManager)
{
    m_pManager = pManager;
    installModel<zoneModel>(pManager);
    bindView(pManager);
    makeAction(operate_creaseAction, tr("Increase/Decrease"));
    makeAction(operate_IncreaseAction, tr("Increase"));
    makeAction(operate_DecreaseAction, tr("Decrease"));
    makeAction(operate_DefaultAction, tr("&Set Default Value"));
    // The zone texts and colours are read anew after an upload or an undo.
    if (pManager)
        connect(pManager, &dbManager::sigRefreshUI, this, &zoneViewProcess::sltRefreshUI, Qt::UniqueConnection);
    // Made anew at each show. viewProcessFactory::releaseTable disconnects the view's signals in
    // between, otherwise one double click would open the colour dialog several times.
    connect(m_pView, &QAbstractItemView::doubleClicked, this, &zoneViewProcess::sltViewDoubleClicked);
}

void zoneViewProcess::initDelegate()
{
    auto* numbers = new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_EDITNUMBER + QDelegateCombox::CBTYPE_CREASE);
    numbers->m_nNumberMin = ZoneNumber::First;
    numbers->m_nNumberMax = ZoneNumber::Last;
    m_pView->setItemDelegateForColumn(zoneModel::ColZoneNo, numbers);
    auto* names = new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_DYNAMIC);
    // A zone goes to whichever panel To Panel chooses: its name is kept to
    // what the project's widest family takes; To Panel asks before a
    // narrower one would receive it changed.
    names->m_nTextField = PanelText::ZoneName;
    names->m_nTextPanelType = PanelText::widestFamily(projectPanelTypes());
    m_pView->setItemDelegateForColumn(zoneModel::ColName, names);
    // No cell editor here: a double click on this column opens the colour dialog in
    // sltViewDoubleClicked.
    m_pView->setItemDelegateForColumn(zoneModel::ColColor, new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_UNUSERD));
    // The setting columns lie side by side from ColWalkTest on, in the order of
    // ZoneSettings::Setting. Moving one in the model without the other would give a column the
    // wrong choices.
    for (int i = 0; i < ZoneSettings::SettingCount; ++i)
        m_pView->setItemDelegateForColumn(zoneModel::ColWalkTest + i,
                                          new QDelegateCombox(m_pView, ZoneSettings::choices(ZoneSettings::Setting(i)),
                                                              QDelegateCombox::CBTYPE_NORMAL));
    bracketColumnEdits(zoneModel::ColumnCount);
}

void zoneViewProcess::initCellSize()
{
    // One width per column, in model order. The array takes its size from this list, so a new
    // model column needs its width added here before the loop may reach it.
    const int widths[] = {150, 250, 150, 150, 150, 180, 300, 150};
    for (int column = 0; column < zoneModel::ColumnCount; ++column) {
        m_pView->setColumnHidden(column, false);
        m_pView->setColumnWidth(column, widths[column]);
    }
}

void zoneViewProcess::sltRefreshUI()
{
    // The cast gives null for a missing view or another table's model, and the refresh is then
    // skipped.
    if (auto* model = qobject_cast<zoneModel*>(m_pView ? m_pView->model() : nullptr))
        model->reset();
}

bool zoneViewProcess::loadMenu(int nColumn)
{
    return selectionInColumn(nColumn, kMenuSelectionLimit);
}

QStringList zoneViewProcess::idsInSelectionModel()
{
    return selectedRowKeys();
}

void zoneViewProcess::sltViewMenu(QPoint pos)
{
    const QModelIndex index = m_pView->indexAt(pos);
    if (!index.isValid())
        return;
    QMenu menu(m_pView);
    // The number and name columns each get their own entries, and only while loadMenu accepts the
    // selection. Resetting to defaults is offered on every column.
    if (index.column() == zoneModel::ColZoneNo && loadMenu(zoneModel::ColZoneNo)) {
        menu.addAction(operate_creaseAction);
        menu.addSeparator();
    } else if (index.column() == zoneModel::ColName && loadMenu(zoneModel::ColName)) {
        menu.addAction(operate_IncreaseAction);
        menu.addSeparator();
        menu.addAction(operate_DecreaseAction);
        menu.addSeparator();
    }
    menu.addAction(operate_DefaultAction);
    menu.addSeparator();
    execMenu(&menu);
}

// Steps the selection from the first cell's number by the dialog's choice:
// the unit at the chosen digit, up or down, every spacing-th cell.
void zoneViewProcess::renumber(QDelegateCombox* delegate, const QModelIndex& first)
{
    creaseSettingDlg::Setting setting;
    setting.strStartNo = first.data().toString();
    setting.bIncrease = true;
    // Position 6 is the last digit, so the dialog opens with a step of 1 upwards.
    setting.nPos = kDigits;
    setting.nUnit = 1;
    setting.nSpacing = 1;

    creaseSettingDlg dlg(nullptr);
    dlg.setModal(true);
    dlg.invokeSetting(setting);
    if (dlg.exec() != QDialog::Accepted)
        return;
    setting = dlg.getSetting();
    // Keeps the exponent below between 0 and 5, so the power stays a whole number.
    const int pos = qBound(1, setting.nPos, kDigits);
    // Digits count from the left of a six-digit number: position 4 with unit 3 gives 3 * 10^(6-4)
    // = 300, and -300 when decreasing.
    const int step = setting.nUnit * int(qPow(10, kDigits - pos));
    delegate->m_nStep = setting.bIncrease ? step : -step;
    // A spacing of 0 steps as 1, the delegate's rule.
    delegate->m_nSpacing = setting.nSpacing;
    const ZoneMove::Run run; // one "to All" answer serves the whole run
    // Serves both directions, as the sign is already in the step. Step and spacing must be set
    // before this call.
    delegate->increase();
}

void zoneViewProcess::sltActionTriggered()
{
    QAction* action = qobject_cast<QAction*>(sender());
    if (!m_pManager || !action)
        return;
    if (action == operate_DefaultAction) {
        // Works on whole rows, whichever column was clicked.
        resetRows(idsInSelectionModel());
    } else if (action == operate_creaseAction) {
        const QModelIndexList cells = selectedCells();
        // The delegate comes from the first selected cell's column, and that cell also supplies
        // the start number. An empty selection leaves it null and nothing runs.
        QDelegateCombox* delegate = cells.isEmpty() ? nullptr : columnDelegate(cells.first().column());
        if (delegate)
            inTransaction([&] { renumber(delegate, cells.first()); });
    } else {
        // The menu offers the steps on the names only.
        runSelectionAction(action, zoneModel::ColName, {});
    }
}

void zoneViewProcess::sltViewDoubleClicked(const QModelIndex& index)
{
    if (index.column() != zoneModel::ColColor || !m_pManager)
        return;
    const QColor color = QColorDialog::getColor(Qt::white, nullptr, QString());
    // Cancelling the dialog returns an invalid colour, so the zones stay as they are.
    if (!color.isValid())
        return;
    // The colour of every selected zone is one action: all or none.
    inTransaction([&] {
        for (const QModelIndex& cell : selectedCells()) {
            // Zones are keyed by their number as text, counted from 1: row 0 is zone "1". This
            // holds only while the table lists the zones in number order without gaps.
            const QString key = QString::number(cell.row() + 1);
            const ZoneInfoPtr zone = m_pManager->m_mapData.value(key).value<ZoneInfoPtr>();
            if (!zone)
                continue;
            // Returns whether the record was changed, so a zone that already has the chosen colour
            // reports false.
            const auto paint = [&color](ZoneInfo& edited) {
                if (edited.foreColor == color)
                    return false;
                edited.foreColor = color;
                return true;
            };
            editRecord(m_pManager, key, zone, tr("The zone colour"), paint, false);
        }
    });
    m_pView->viewport()->update();
}
