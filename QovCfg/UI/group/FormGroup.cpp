/*
 * Shows a 16-bit mask per project panel as rows of check boxes in two tables and stores it again
 * when a box is clicked. setupTableWidget builds the rows and reads each box from the first two
 * bytes of the group record in the manager's map. A click runs the other way: sltCellClicked sets
 * or clears one bit, puts the bytes into a copy of the record and hands that to the manager. The
 * form keeps no mask of its own, so rebuilding both tables on the manager's refresh signal is
 * enough to bring them up to date.
 */
#include "FormGroup.h"

#include "COM/CGlobal.h"
#include "COM/TextRules.h"
#include "Manager/groupManager.h"
#include "Manager/project.h"
#include "UI/EditAction.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const int kEventColumns = 6;
const int kCmdColumns = 8;
// Event column c shows bit c - 1, command column c bit c + 4.
const int kEventBitOffset = -1;
// Event columns 1 to 5 give bits 0 to 4 and command columns 1 to 7 give bits 5 to 11, so the
// tables share one mask without overlapping. A sixth event column would land on bit 5, which is
// the first command.
const int kCmdBitOffset = 4;

bool isGroupPanel(int id)
{
    return id >= groupManager::MinPanelId && id <= groupManager::MaxPanelId;
}
} // namespace

// The form, built in code.
struct Ui_FormGroup
{
    QVBoxLayout* verticalLayout;
    QTabWidget* tabWidget;
    QWidget* tab;
    QTableWidget* tableWidget_Event;
    QWidget* tab_2;
    QTableWidget* tableWidget_Cmd;

    // The table goes back through the out-parameter. Qt's parent chain (table, page, tab widget,
    // form) owns the widgets, so the form's destructor deletes just this struct. Tabs appear in
    // the order of the calls.
    QWidget* page(const char* name, const char* tableName, QTableWidget** table, const QString& title)
    {
        auto* p = new QWidget(tabWidget);
        p->setObjectName(QLatin1String(name));
        auto* grid = new QGridLayout(p);
        *table = new QTableWidget(p);
        (*table)->setObjectName(QLatin1String(tableName));
        grid->addWidget(*table, 0, 0);
        tabWidget->addTab(p, title);
        return p;
    }

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("FormGroup"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(665, 607);
        verticalLayout = new QVBoxLayout(form);
        tabWidget = new QTabWidget(form);
        tabWidget->setObjectName(QStringLiteral("tabWidget"));
        QFont font(QStringLiteral("Arial"), 12);
        font.setBold(true);
        tabWidget->setFont(font);
        tab = page("tab", "tableWidget_Event", &tableWidget_Event, FormGroup::tr("Event"));
        tab_2 = page("tab_2", "tableWidget_Cmd", &tableWidget_Cmd, FormGroup::tr("Command"));
        verticalLayout->addWidget(tabWidget);
        tabWidget->setCurrentIndex(1);
    }
};

FormGroup::FormGroup(dbManager* manager, QWidget* parent)
    : QWidget(parent), ui(new Ui_FormGroup)
{
    ui->setupUi(this);
    // A manager of another class gives null here. The panels are then still listed, but with
    // unchecked boxes, and clicks are ignored.
    m_pManager = qobject_cast<groupManager*>(manager);
    if (m_pManager) {
        connect(m_pManager, &dbManager::sigRefreshUI, this, [this] {
            setupTableWidget(ui->tableWidget_Event);
            setupTableWidget(ui->tableWidget_Cmd);
        });
    }
    // A box changes only through a click, which stores it: a box toggled
    // from the keyboard would show a mask that is not stored.
    ui->tableWidget_Event->installEventFilter(this);
    ui->tableWidget_Cmd->installEventFilter(this);
    initUI();
}

FormGroup::~FormGroup()
{
    delete ui;
}

void FormGroup::initUI()
{
    ui->tabWidget->setCurrentIndex(0);
    setupTableWidget(ui->tableWidget_Event);
    setupTableWidget(ui->tableWidget_Cmd);
}

// Returning true swallows the key press before the table sees it; arrows and other keys go on to
// the table.
bool FormGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Without an open project the list is empty and both tables get no rows.
QStringList FormGroup::getPanelIds()
{
    project* prj = CGlobal::instance()->getProject();
    return prj ? prj->m_mapData.keys() : QStringList();
}

void FormGroup::setupTableWidget(QTableWidget* table)
{
    const bool isEvent = table == ui->tableWidget_Event;
    QStringList ids = getPanelIds();
    std::sort(ids.begin(), ids.end(), caseLessThan);
    // Stops a text editor from opening on the cells, whose items are editable by default. The
    // check boxes still answer the mouse.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setRowCount(ids.size());
    table->verticalHeader()->hide();
    table->setColumnCount(isEvent ? kEventColumns : kCmdColumns);
    QStringList headers = {tr("ID")};
    if (isEvent)
        headers << tr("Alarm") << tr("Supervisory") << tr("Fault") << tr("Disable") << tr("Status");
    else
        headers << tr("ACK") << tr("Reset") << tr("Start/Stop") << tr("Silence Alarm") << tr("Silence Buzzer")
                << tr("Re-sound") << tr("EVAC");
    table->setHorizontalHeaderLabels(headers);

    const int own = m_pManager ? m_pManager->m_nPanelId : -1;
    // Clearing the enabled flag greys the row of the node's own panel; sltCellClicked tests the
    // same flag to refuse clicks there.
    const Qt::ItemFlags locked = Qt::ItemIsEnabled | Qt::ItemIsEditable;
    for (int r = 0; r < ids.size(); ++r) {
        const bool isOwn = ids.at(r).toInt() == own;
        // Padded for display only: panel 7 shows as "007". Readers turn the text back with toInt,
        // which gives 7, and look the record up under the key "7".
        auto* id = new QTableWidgetItem(QStringLiteral("%1").arg(ids.at(r).toInt(), 3, 10, QLatin1Char('0')));
        if (isOwn)
            id->setFlags(id->flags() & ~locked);
        // The id item has to be in place before the boxes are made, because getItemCheckeState
        // takes the panel id from column 0 of the row.
        table->setItem(r, 0, id);
        for (int c = 1; c < table->columnCount(); ++c) {
            auto* box = new QTableWidgetItem;
            if (isOwn)
                box->setFlags(box->flags() & ~locked);
            box->setData(Qt::CheckStateRole, getItemCheckeState(table, r, c) ? Qt::Checked : Qt::Unchecked);
            table->setItem(r, c, box);
        }
    }
    // Every header text whole ("Silence Buzzer" in the tab's bold font).
    table->resizeColumnsToContents();
    // This method runs again on each refresh. The unique connection keeps one click from being
    // handled several times, and it works because the slot is a member function rather than a
    // lambda.
    connect(table, &QTableWidget::cellClicked, this, &FormGroup::sltCellClicked, Qt::UniqueConnection);
}

// Valid for check columns only: column 0 of the event table would give bit -1. A table other than
// the event table counts as the command table.
int FormGroup::bitOf(QTableWidget* table, int column) const
{
    return column + (table == ui->tableWidget_Event ? kEventBitOffset : kCmdBitOffset);
}

int FormGroup::getItemCheckeState(QTableWidget* table, int row, int column)
{
    if (column == 0 || !table->item(row, 0))
        return 0;
    const ushort mask = getFilteredPanelData(table->item(row, 0)->text().toInt());
    // With mask 0x0021, bits 0 and 5 are set: event column 1 (Alarm) and command column 1 (ACK)
    // are checked.
    return (mask >> bitOf(table, column)) & 1;
}

ushort FormGroup::getFilteredPanelData(int panelId)
{
    // The range is checked before the id is narrowed to a byte.
    if (!isGroupPanel(panelId) || !m_pManager)
        return 0;
    const auto entry = m_pManager->m_mapData.constFind(QString::number(panelId));
    if (entry == m_pManager->m_mapData.constEnd())
        return 0;
    const GroupPtr group = entry->value<GroupPtr>();
    if (!group)
        return 0;
    const QByteArray& data = group->data;
    // Byte 0 is the high half and a missing byte counts as zero: bytes 01 20 give 0x0120, bits 5
    // and 8. The cast to uchar keeps a byte of 0x80 or more from being sign-extended into the
    // other half.
    const uchar high = data.size() > 0 ? static_cast<uchar>(data.at(0)) : 0;
    const uchar low = data.size() > 1 ? static_cast<uchar>(data.at(1)) : 0;
    return static_cast<ushort>((high << 8) | low);
}

// Stores nothing: it returns a copy of the record's bytes with the first two replaced and any
// later ones kept. An id out of range or without a record gives an empty array.
QByteArray FormGroup::setFilteredPanelData(int panelId, ushort mask)
{
    if (!isGroupPanel(panelId) || !m_pManager)
        return QByteArray();
    const GroupPtr group = m_pManager->m_mapData.value(QString::number(panelId)).value<GroupPtr>();
    if (!group)
        return QByteArray();
    QByteArray data = group->data;
    // resize leaves new bytes uninitialised, which is harmless here as both are written next.
    if (data.size() < 2)
        data.resize(2);
    data[0] = static_cast<char>(mask >> 8);
    data[1] = static_cast<char>(mask & 0xFF);
    return data;
}

// The view toggles the box before it reports the click, so the check state read here is already
// the wanted one. The table comes from sender(), so a direct call does nothing.
void FormGroup::sltCellClicked(int row, int column)
{
    auto* table = qobject_cast<QTableWidget*>(sender());
    if (column == 0 || !table || !m_pManager || !table->item(row, 0) || !table->item(row, column))
        return;
    // The view reports clicks on the greyed row of the panel itself too.
    if (!(table->item(row, column)->flags() & Qt::ItemIsEnabled))
        return;
    const int id = table->item(row, 0)->text().toInt();
    const bool checked = table->item(row, column)->checkState() == Qt::Checked;
    const int bit = bitOf(table, column);
    const ushort old = getFilteredPanelData(id);
    // Starts from the stored mask, not from the boxes, because this table shows only part of the
    // bits. Checking ACK on 0x0001 gives 0x0021; bits 12 to 15, which have no column, survive.
    const ushort mask = checked ? (old | (1u << bit)) : (old & ~(1u << bit));
    const auto entry = m_pManager->m_mapData.constFind(QString::number(id));
    if (!isGroupPanel(id) || entry == m_pManager->m_mapData.constEnd())
        return;
    const GroupPtr group = entry->value<GroupPtr>();
    if (!group)
        return;
    // The manager takes the stored copy; a refused one leaves the box as stored.
    const GroupPtr edited(new Group(*group));
    edited->data = setFilteredPanelData(id, mask);
    if (!EditAction::store(m_pManager, tr("The group of panel %1").arg(id),
                           [&] { return m_pManager->saveValue(QVariant::fromValue(edited)); })) {
        // Blocks the table's own change signals while the box is put back; the model still tells
        // the view to repaint.
        const QSignalBlocker blocker(table);
        table->item(row, column)->setCheckState(getItemCheckeState(table, row, column) ? Qt::Checked : Qt::Unchecked);
    }
}
