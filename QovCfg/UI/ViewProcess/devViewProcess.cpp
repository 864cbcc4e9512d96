/*
 * Runs the editing of a loop's device table on top of the shared selection and transaction code.
 * initView has to run before initDelegate, which reads the manager stored there and also creates
 * the device model table that the slots look up. The delegates belong to columns, not to cells, so
 * a double click rewrites the lists of the type, property and day/night columns to suit the
 * selected rows just before the editor opens. A model choice comes back as a data change and
 * writes the matching type into the same row. The context menu works on the whole selection, by
 * stepping one column or resetting rows.
 */
#include "devViewProcess.h"

#include "COM/DeviceFields.h"
#include "COM/TextRules.h"
#include "COM/ZoneNumber.h"
#include "COM/config.h"
#include "Manager/specManager.h"
#include "Comm/PanelText.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/DevicePicture.h"
#include "UI/Model/devModel.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QTableView>

#include <algorithm>

namespace {
typedef QDelegateCombox D;

// Property lists of the serial panels: types up to this one have seven levels.
const int kLastSevenLevelType = 11;

// Shared by the zone number column and, where it can be chosen, the device id column. Both are
// among the columns for which the context menu offers its step entries.
const int kDelegateKindStepped = D::CBTYPE_NORMAL | D::CBTYPE_CREASE | D::CBTYPE_CANCLEAR;

// Columns widths, left to right.
const int kWidths[devModel::ColumnCount] = {100, 150, 200, 100, 200, 300, 120, 150, 150, 150, 300, 100};
} // namespace

devViewProcess::devViewProcess(QObject* parent) : editableViewProcess(parent) {}

devViewProcess::~devViewProcess() = default;

void devViewProcess::initView(dbManager* pManager)
{
    m_pManager = pManager;
    devModel* model = installModel<devModel>(pManager);
    // Has to follow installModel, because bindView builds its selection model over the model the
    // view holds at that moment.
    bindView(pManager);
    // A device model picked in an editor reaches sltRecvDataChanged by this signal, which is what
    // keeps the type in step with the model.
    connect(model, &QAbstractItemModel::dataChanged, this, &devViewProcess::sltRecvDataChanged);
    makeAction(operate_IncreaseAction, tr("&Increase"));
    makeAction(operate_DecreaseAction, tr("&Decrease"));
    makeAction(operate_ClearAction, tr("&Clear"));
    makeAction(operate_DefaultAction, tr("&Set Default Value"));
    // Direct: the view emits it before it opens the editor of the same double
    // click, so the editor is built from the lists set up here.
    connect(m_pView, &QAbstractItemView::doubleClicked, this, &devViewProcess::sltViewDoubleClicked,
            Qt::DirectConnection);
}

void devViewProcess::initDelegate()
{
    // One delegate serves several columns, which works as long as nobody calls changeParam on it:
    // such a change would show in all of those columns at once.
    auto* none = new D(m_pView, D::CBTYPE_UNUSERD);
    m_pView->setItemDelegateForColumn(devModel::ColLoop, none);
    m_pView->setItemDelegateForColumn(devModel::ColZone, none);

    // Zones that could not be read offer no choice: the column keeps what is
    // stored rather than offering "Undefined" alone.
    m_pView->setItemDelegateForColumn(devModel::ColZoneNo,
                                      zoneDelegate(ZoneNumber::lastOf(m_nPanelType), kDelegateKindStepped));

    QStringList texts, values;

    // Only the network panels let the device id be chosen.
    if (m_pManager && m_pManager->getPanelType() == Lumox_LPCB) {
        texts.clear();
        values.clear();
        devIdChoices(&texts, &values);
        m_pView->setItemDelegateForColumn(devModel::ColDevId, new D(m_pView, texts, values, kDelegateKindStepped));
    } else {
        m_pView->setItemDelegateForColumn(devModel::ColDevId, none);
    }

    // The fill functions append to the lists, so the entries of the previous column have to be
    // removed first or they would be offered here too.
    texts.clear();
    values.clear();
    QMap<QString, QString> pictures;
    // Values come first here and texts second, the reverse of getSpecDelegateData. Both are
    // QStringList pointers, so a swapped call still compiles.
    getDevTypeDelegateData(&values, &texts, &pictures);
    m_pView->setItemDelegateForColumn(devModel::ColDevType, new D(m_pView, texts, values, pictures));

    texts.clear();
    values.clear();
    // This call also creates m_pSpecManager. The double click and data change slots return at once
    // while it is null.
    getSpecDelegateData(&texts, &values);
    m_pView->setItemDelegateForColumn(devModel::ColModel, new D(m_pView, texts, values, D::CBTYPE_NORMAL));

    // The property number is the column's distance from ColDevType, here and in
    // setUpPropertyColumn, so the three property columns must stay directly behind the type column
    // in this order. The multisensor lists are starting values that a double click replaces by
    // those of the row's own type.
    for (int property = 1; property <= 3; ++property) {
        const QStringList list = getDevPropertyList(MULTISENSOR, property);
        m_pView->setItemDelegateForColumn(devModel::ColDevType + property,
                                          new D(m_pView, list, list, D::CBTYPE_NORMAL));
    }
    // A separate instance rather than the shared one, because setUpDayNightColumn switches this
    // delegate between no editor and an Off/On choice.
    m_pView->setItemDelegateForColumn(devModel::ColDayNight, new D(m_pView, D::CBTYPE_UNUSERD));

    auto* description = new D(m_pView, D::CBTYPE_DYNAMIC);
    description->m_nCount = 40;
    description->m_nTextField = PanelText::DeviceNote;
    description->m_nTextPanelType = m_pManager ? m_pManager->getPanelType() : 0;
    m_pView->setItemDelegateForColumn(devModel::ColDescription, description);
    m_pView->setItemDelegateForColumn(devModel::ColOnline, new D(m_pView, {tr("Offline"), tr("Online")},
                                                                 {QStringLiteral("0"), QStringLiteral("1")},
                                                                 D::CBTYPE_NORMAL));
    // Comes last because it looks up the delegates already installed; one set after this call
    // would write its cells outside the common transaction.
    bracketColumnEdits(devModel::ColumnCount);
}

void devViewProcess::initCellSize()
{
    // A column the family's frame has no place for is not shown.
    const int panelType = m_pManager ? m_pManager->getPanelType() : 0;
    // kWidths is indexed by model column, so reordering the columns means reordering the widths. A
    // column added without a width there would get 0. The width of a hidden column is kept for
    // when it is shown.
    for (int column = 0; column < devModel::ColumnCount; ++column) {
        m_pView->setColumnHidden(column, !DeviceFields::hasDeviceField(panelType, column));
        m_pView->setColumnWidth(column, kWidths[column]);
    }
}

// A fresh model table for every show: the choices and the look-ups of the
// double click and of a model change read the same file.
void devViewProcess::getSpecDelegateData(QStringList* texts, QStringList* values)
{
    m_pSpecManager.reset(new specManager());
    m_pSpecManager->initData(0, 0);
    *texts << tr("Undefined");
    *values << QStringLiteral("-1");
    for (auto it = m_pSpecManager->m_mapData.cbegin(); it != m_pSpecManager->m_mapData.cend(); ++it) {
        // An entry that holds no SpecPtr yields a null pointer and is left out of both lists, so
        // that texts and values stay paired by position. The map key serves as the value, and
        // name2Erp results are looked up in the same map.
        const SpecPtr spec = it.value().value<SpecPtr>();
        if (!spec)
            continue;
        *texts << spec->name;
        *values << it.key();
    }
}

void devViewProcess::getDevTypeDelegateData(QStringList* values, QStringList* texts, QMap<QString, QString>* pictures)
{
    const QHash<int, DevTypePtr> types = config::instance()->getSysSetXmlInfo().deviceType;
    // A QHash has no defined key order; sorting the codes gives the choices the same ascending
    // order every time.
    QList<int> codes = types.keys();
    std::sort(codes.begin(), codes.end());
    for (int code : codes) {
        const DevTypePtr type = types.value(code);
        if (!type)
            continue;
        // Padded to two digits, so code 5 becomes "05" and 12 stays "12". The pictures are keyed
        // by this value, not by the displayed text.
        const QString value = QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
        *values << value;
        *texts << devModel::devTypeText(code, type->strName);
        pictures->insert(value, DevicePicture::pathOf(code));
    }
}

// Builds the choices of property 1 to 3 for a device type; the panel type decides which scheme
// applies. An empty list means that the number is out of range or, outside the level scheme, that
// the type has no such properties. A single "N/A" means that the type is known but this property
// offers no choice.
QStringList devViewProcess::getDevPropertyList(int devType, int property)
{
    if (property < 1 || property > 3)
        return QStringList();
    if (m_nPanelType == CONTROLLER_VelaN || m_nPanelType == CONTROLLER_Lumo8) {
        if (property != 1)
            return {tr("N/A")};
        QStringList levels;
        // Type 11 gets seven levels, "000" to "006", while type 12 gets two, "000" and "001".
        const int count = devType <= kLastSevenLevelType ? 7 : 2;
        for (int level = 0; level < count; ++level)
            levels << QStringLiteral("%1").arg(level, 3, 10, QLatin1Char('0'));
        return levels;
    }
    const bool multisensor = devType == MULTISENSOR || devType == MULTISENSOR_S || devType == MULTISENSOR_H;
    // Past this check the type is a multisensor, HEAT or OPTICAL, and the switch relies on that:
    // for property 3, what is not HEAT falls to "N/A".
    if (!multisensor && devType != HEAT && devType != OPTICAL)
        return QStringList();
    switch (property) {
    case 1:
        return multisensor ? QStringList({tr("SEN1"), tr("SEN2"), tr("SEN3")}) : QStringList({tr("N/A")});
    case 2:
        return {tr("LED On"), tr("LED Off")};
    default:
        return devType == HEAT ? QStringList({tr("FT"), tr("FT&RoR")}) : QStringList({tr("N/A")});
    }
}

// Called by addSteps before it adds the step entries. The selection must lie wholly in the clicked
// column and hold no more cells than a loop may have devices; otherwise those entries are left
// out, while the default entry stays available.
bool devViewProcess::loadMenu(int column)
{
    const int count = selectedCells().size();
    const int limit = config::instance()->getSysSetXmlInfo().nMaxDevInLoop;
    qDebug() << "device table menu:" << count << "cells selected, at most" << limit;
    return selectionInColumn(column, limit);
}

// Compares the displayed text of the given column across the rows of the selected cells, whichever
// column the cells themselves are in. The set-up methods use it because one editor writes to the
// whole selection, so its list must suit every selected row.
bool devViewProcess::isSameValueInSelectionModel(int column)
{
    const QModelIndexList cells = selectedCells();
    if (cells.isEmpty())
        return true;
    const QString first = cells.first().sibling(cells.first().row(), column).data().toString();
    return std::all_of(cells.cbegin(), cells.cend(), [&](const QModelIndex& cell) {
        return cell.sibling(cell.row(), column).data().toString() == first;
    });
}

QStringList devViewProcess::addrsInSelectionModel()
{
    return selectedRowKeys();
}

// A text starting with "05" gives 5. When the first two characters are not a number, toInt gives
// 0.
int devViewProcess::devTypeOf(int row) const
{
    return m_pView->model()->index(row, devModel::ColDevType).data().toString().left(2).toInt();
}

void devViewProcess::offerAllDevTypes(QDelegateCombox* delegate)
{
    QStringList values, texts;
    QMap<QString, QString> pictures;
    getDevTypeDelegateData(&values, &texts, &pictures);
    delegate->changeParam(texts, values, pictures, D::CBTYPE_IMAGE);
}

// The picture list is always the kind here: a delegate that an earlier
// double click left without an editor must offer the model's types again.
void devViewProcess::setUpTypeColumn(const QModelIndex& index, QDelegateCombox* delegate)
{
    // Rows with different models have no common type list, so the column gets no editor for this
    // double click.
    if (!isSameValueInSelectionModel(devModel::ColModel)) {
        delegate->changeParam(D::CBTYPE_UNUSERD);
        return;
    }
    const QString erp = m_pSpecManager->name2Erp(index.sibling(index.row(), devModel::ColModel).data().toString());
    // An unknown key gives an invalid QVariant and so a null pointer, which leads to the full type
    // list just as an empty key does.
    const SpecPtr spec = m_pSpecManager->m_mapData.value(erp).value<SpecPtr>();
    if (erp.isEmpty() || !spec)
        offerAllDevTypes(delegate);
    else
        delegate->changeParam(spec->listDevType, D::CBTYPE_IMAGE);
}

void devViewProcess::setUpPropertyColumn(const QModelIndex& index, QDelegateCombox* delegate)
{
    if (!isSameValueInSelectionModel(devModel::ColDevType)) {
        delegate->changeParam(D::CBTYPE_UNUSERD);
        return;
    }
    // For the column two places right of ColDevType this asks for property 2. The same list serves
    // as texts and values, so the stored value is the displayed text.
    const QStringList list = getDevPropertyList(devTypeOf(index.row()), index.column() - devModel::ColDevType);
    delegate->changeParam(list, list, D::CBTYPE_NORMAL);
}

void devViewProcess::setUpDayNightColumn(const QModelIndex& index, QDelegateCombox* delegate)
{
    // Mixed types are refused before the clicked row's type is examined, since that row could not
    // speak for the others.
    if (!isSameValueInSelectionModel(devModel::ColDevType) || !devModel::hasDayNight(devTypeOf(index.row()))) {
        delegate->changeParam(D::CBTYPE_UNUSERD);
        return;
    }
    // The kind must be passed again along with the list, because the delegate starts without an
    // editor and an earlier double click may have put it back to that.
    delegate->changeParam({tr("Off"), tr("On")}, {QStringLiteral("0"), QStringLiteral("1")}, D::CBTYPE_NORMAL);
}

void devViewProcess::sltViewDoubleClicked(const QModelIndex& index)
{
    QDelegateCombox* delegate = columnDelegate(index.column());
    if (!index.isValid() || !delegate || selectedCells().isEmpty() || !m_pSpecManager)
        return;
    // Columns not named here keep the lists they were given in initDelegate.
    switch (index.column()) {
    case devModel::ColDevType:
        setUpTypeColumn(index, delegate);
        break;
    case devModel::ColSensitivity:
    case devModel::ColLed:
    case devModel::ColHaMode:
        setUpPropertyColumn(index, delegate);
        break;
    case devModel::ColDayNight:
        setUpDayNightColumn(index, delegate);
        break;
    default:
        break;
    }
}

// A model choice narrows the device types to the model's and gives the
// device the model's default type; a multi-cell choice arrives once per cell.
void devViewProcess::sltRecvDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QVector<int>& roles)
{
    // Just a change of one cell in the model column goes on. The type written at the end of this
    // slot lies in another column, so its own change signal stops here instead of looping.
    Q_UNUSED(roles)
    if (topLeft != bottomRight || topLeft.column() != devModel::ColModel || !m_pSpecManager)
        return;
    const QString name = topLeft.data().toString();
    const QString erp = m_pSpecManager->name2Erp(name);
    qDebug() << "device model chosen:" << name << erp;
    QDelegateCombox* delegate = columnDelegate(devModel::ColDevType);
    if (!delegate)
        return;
    const SpecPtr spec = m_pSpecManager->m_mapData.value(erp).value<SpecPtr>();
    // Without a known model there is no default type to apply: all types are offered again and the
    // row keeps its present type.
    if (erp.isEmpty() || !spec) {
        offerAllDevTypes(delegate);
        return;
    }
    delegate->changeParam(spec->listDevType, D::CBTYPE_IMAGE);
    const QModelIndex type = topLeft.sibling(topLeft.row(), devModel::ColDevType);
    // The part before the first '-' is written, so a default beginning "05-" is passed on as "05";
    // a text without '-' is passed whole.
    m_pView->model()->setData(type, spec->defaultDevType.section(QLatin1Char('-'), 0, 0), Qt::EditRole);
}

void devViewProcess::sltViewMenu(QPoint pos)
{
    const QModelIndex index = m_pView->indexAt(pos);
    if (!index.isValid())
        return;
    QMenu menu(m_pView);
    // The id and clear columns must match those in sltActionTriggered. A column listed here alone
    // would show entries that do nothing when chosen.
    addSteps(&menu, index.column(), devModel::ColDevId, {devModel::ColZoneNo, devModel::ColDescription});
    menu.addAction(operate_DefaultAction);
    menu.addSeparator();
    execMenu(&menu);
}

// Tells the entries apart by the sending action. The default entry resets the whole rows of the
// selected cells, whatever column was clicked, while the others change cells of one column through
// its delegate.
void devViewProcess::sltActionTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action == operate_DefaultAction)
        resetRows(addrsInSelectionModel());
    else
        runSelectionAction(action, devModel::ColDevId, {devModel::ColZoneNo, devModel::ColDescription});
}
