#include "zoneViewProcess.h"

#include "Dialog/creaseSettingDlg.h"
#include "Manager/dbManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/ItemSelectionModel.h"
#include "UI/Model/zoneModel.h"

#include <QAction>
#include <QColorDialog>
#include <QCursor>
#include <QMenu>
#include <QtMath>

namespace {
const int kMenuSelectionLimit = 3000;
const int kDigits = 6;

QModelIndexList selectedCells(QTableView* view)
{
    if (!view || !view->selectionModel())
        return {};
    return view->selectionModel()->selectedIndexes();
}
} // namespace

void zoneViewProcess::initView(dbManager* pManager)
{
    m_pManager = pManager;
    auto* model = installModel<zoneModel>(pManager);
    m_pView->setSelectionModel(new ItemSelectionModel(model, m_pView));
    m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pView, &QWidget::customContextMenuRequested, this, &zoneViewProcess::sltViewMenu);
    createActions();
    if (pManager)
        connect(pManager, &dbManager::sigRefreshUI, this, &zoneViewProcess::sltRefreshUI, Qt::UniqueConnection);
    connect(m_pView, &QAbstractItemView::doubleClicked, this, &zoneViewProcess::sltViewDoubleClicked);
}

// A show makes new actions; those of the show before go.
void zoneViewProcess::createActions()
{
    for (QAction* old : {operate_creaseAction.data(), operate_IncreaseAction.data(), operate_DecreaseAction.data(),
                         operate_DefaultAction.data()})
        if (old)
            old->deleteLater();
    operate_creaseAction = new QAction(tr("Increase/Decrease"), this);
    operate_IncreaseAction = new QAction(tr("Increase"), this);
    operate_DecreaseAction = new QAction(tr("Decrease"), this);
    operate_DefaultAction = new QAction(tr("&Set Default Value"), this);
    for (QAction* action : {operate_creaseAction.data(), operate_IncreaseAction.data(), operate_DecreaseAction.data(),
                            operate_DefaultAction.data()})
        connect(action, &QAction::triggered, this, &zoneViewProcess::sltActionTriggered);
}

void zoneViewProcess::initDelegate()
{
    const QList<QStringList> lists = {
        {tr("0-off"), tr("1-On"), tr("2-On with Sounder")},
        {tr("0-off"), tr("1-TypeA"), tr("2-TypeB")},
        {tr("0-Off"), tr("1-On")},
        {tr("1-Re-sound for new alarm"), tr("0-No re-sound")},
        {tr("0-Off"), tr("1-On")},
    };
    m_pView->setItemDelegateForColumn(zoneModel::ColZoneNo,
        new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_EDITNUMBER + QDelegateCombox::CBTYPE_CREASE));
    m_pView->setItemDelegateForColumn(zoneModel::ColName, new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_DYNAMIC));
    m_pView->setItemDelegateForColumn(zoneModel::ColColor, new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_UNUSERD));
    for (int i = 0; i < lists.size(); ++i)
        m_pView->setItemDelegateForColumn(zoneModel::ColWalkTest + i,
                                          new QDelegateCombox(m_pView, lists.at(i), QDelegateCombox::CBTYPE_NORMAL));
    for (int column = 0; column < zoneModel::ColumnCount; ++column) {
        if (QDelegateCombox* delegate = getDelegate(0, column))
            connect(delegate, &QDelegateCombox::sigMutiEdit, this, &zoneViewProcess::sltMutiEdit);
    }
}

void zoneViewProcess::initCellSize()
{
    const int widths[] = {150, 250, 150, 150, 150, 180, 300, 150};
    for (int column = 0; column < zoneModel::ColumnCount; ++column) {
        m_pView->setColumnHidden(column, false);
        m_pView->setColumnWidth(column, widths[column]);
    }
}

// One commit into several cells is one transaction.
void zoneViewProcess::sltMutiEdit(bool bStart)
{
    if (!m_pManager)
        return;
    if (bStart)
        m_pManager->transaction();
    else
        m_pManager->commit();
}

void zoneViewProcess::sltRefreshUI()
{
    if (auto* model = qobject_cast<zoneModel*>(m_pView ? m_pView->model() : nullptr))
        model->reset();
}

bool zoneViewProcess::loadMenu(int nColumn)
{
    const QModelIndexList cells = selectedCells(m_pView);
    if (cells.isEmpty() || cells.size() > kMenuSelectionLimit)
        return false;
    for (const QModelIndex& cell : cells) {
        if (cell.column() != nColumn)
            return false;
    }
    return true;
}

QStringList zoneViewProcess::idsInSelectionModel()
{
    QStringList ids;
    for (const QModelIndex& cell : selectedCells(m_pView)) {
        const QString id = QString::number(cell.row() + 1);
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

void zoneViewProcess::sltViewMenu(QPoint pos)
{
    const QModelIndex index = m_pView->indexAt(pos);
    if (!index.isValid())
        return;
    QMenu menu(m_pView);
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
    menu.exec(QCursor::pos());
}

// Steps the selection from the first cell's number by the dialog's choice:
// the unit at the chosen digit, up or down, every spacing-th cell.
void zoneViewProcess::renumber(QDelegateCombox* delegate, const QModelIndex& first)
{
    creaseSettingDlg::Setting setting;
    setting.strStartNo = first.data().toString();
    setting.bIncrease = true;
    setting.nPos = kDigits;
    setting.nUnit = 1;
    setting.nSpacing = 1;

    creaseSettingDlg dlg(nullptr);
    dlg.setModal(true);
    dlg.invokeSetting(setting);
    if (dlg.exec() != QDialog::Accepted)
        return;
    setting = dlg.getSetting();
    const int pos = qBound(1, setting.nPos, kDigits);
    const int step = setting.nUnit * int(qPow(10, kDigits - pos));
    delegate->m_nStep = setting.bIncrease ? step : -step;
    // A spacing of 0 steps as 1, the delegate's rule.
    delegate->m_nSpacing = setting.nSpacing;
    delegate->increase();
}

void zoneViewProcess::sltActionTriggered()
{
    QAction* action = qobject_cast<QAction*>(sender());
    if (!m_pManager || !action)
        return;
    m_pManager->transaction();
    const QModelIndexList cells = selectedCells(m_pView);
    QDelegateCombox* delegate = cells.isEmpty() ? nullptr : getDelegate(0, cells.first().column());
    if (action == operate_creaseAction) {
        if (delegate)
            renumber(delegate, cells.first());
    } else if (action == operate_IncreaseAction) {
        if (delegate)
            delegate->increase();
    } else if (action == operate_DecreaseAction) {
        if (delegate)
            delegate->decrease();
    } else if (action == operate_DefaultAction) {
        for (const QString& id : idsInSelectionModel())
            m_pManager->setDefault(id);
        m_pView->viewport()->update();
    }
    m_pManager->commit();
}

void zoneViewProcess::sltViewDoubleClicked(const QModelIndex& index)
{
    if (index.column() != zoneModel::ColColor || !m_pManager)
        return;
    const QColor color = QColorDialog::getColor(Qt::white, nullptr, QString());
    if (!color.isValid())
        return;
    for (const QModelIndex& cell : selectedCells(m_pView)) {
        const QString key = QString::number(cell.row() + 1);
        const ZoneInfoPtr zone = m_pManager->m_mapData.value(key).value<ZoneInfoPtr>();
        if (!zone)
            continue;
        zone->foreColor = color;
        m_pManager->saveValue(QVariant::fromValue(zone));
    }
    m_pView->viewport()->update();
}
