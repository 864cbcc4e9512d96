/*
 * Lets the user add or take away device types in a model's allowed list through two tables.
 * setModule copies the record and fills both tables; a choice in the operation column then reaches
 * sltCellChanged, which changes the list table and reads both tables back into the copy. The
 * caller's record is not touched, and getModule hands out the copy. The cellChanged connection is
 * cut while the tables are filled, since filling them fires the same signal.
 */
#include "moduleTypeInsertDlg.h"
#include "ui_moduleTypeInsertDlg.h"

#include "UI/Delegate/qdelegatecombox.h"

// These texts are both shown in the operation cells and compared in sltCellChanged, so they stay
// untranslated and have one definition.
const char* const moduleTypeInsertDlg::opInsert = "Insert";
const char* const moduleTypeInsertDlg::opRemove = "Remove";

moduleTypeInsertDlg::moduleTypeInsertDlg(QWidget* parent) : QDialog(parent), ui(new Ui::moduleTypeInsertDlg)
{
    ui->setupUi(this);
    init();
}

moduleTypeInsertDlg::~moduleTypeInsertDlg()
{
    delete ui;
}

void moduleTypeInsertDlg::init()
{
    setWindowTitle(tr("Insert Optional Device Type for Selection"));
    ui->tableWidgetList->setColumnCount(1);
    ui->tableWidgetList->setHorizontalHeaderLabels({tr("Optional Device Type for Selection")});
    ui->tableWidgetInsert->setColumnCount(2);
    ui->tableWidgetInsert->setHorizontalHeaderLabels({tr("Additional could added device type"), tr("Operation")});
}

// Column 0 has to be filled before column 1: clearing for column 0 wipes the whole table, while a
// fill of column 1 leaves the types beside it alone.
void moduleTypeInsertDlg::fillTableWidget(QTableWidget* table, const QStringList& texts, int column)
{
    if (column == 0)
        table->clearContents();
    if (table->rowCount() != texts.size())
        table->setRowCount(texts.size());
    for (int row = 0; row < texts.size(); ++row)
        table->setItem(row, column, new QTableWidgetItem(texts.at(row)));
    if (column == 0) {
        table->setItemDelegateForColumn(0, new QDelegateCombox(table, QDelegateCombox::CBTYPE_UNUSERD));
    } else {
        const QStringList operations = {QLatin1String(opInsert), QLatin1String(opRemove)};
        table->setItemDelegateForColumn(column,
                                        new QDelegateCombox(table, operations, operations, QDelegateCombox::CBTYPE_NORMAL));
    }
    table->resizeColumnsToContents();
}

QStringList moduleTypeInsertDlg::getTableTextList(QTableWidget* table, int column)
{
    QStringList texts;
    // Read through the model, a cell without an item gives an empty text, where item() would give
    // a null pointer.
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

void moduleTypeInsertDlg::setModule(SpecPtr spec)
{
    disconnect(ui->tableWidgetInsert, &QTableWidget::cellChanged, this, &moduleTypeInsertDlg::sltCellChanged);
    // A null spec leaves m_spec null, and getModule() then returns null.
    m_spec = spec ? SpecPtr(new Spec(*spec)) : SpecPtr();
    if (!m_spec)
        return;
    fillTableWidget(ui->tableWidgetList, m_spec->listDevType, 0);
    fillTableWidget(ui->tableWidgetInsert, m_spec->listDevTypeCanInsert, 0);
    // Each operation shows the type's present state; choosing the other one performs it.
    QStringList operations;
    for (const QString& type : qAsConst(m_spec->listDevTypeCanInsert))
        operations << QLatin1String(m_spec->listDevType.contains(type) ? opInsert : opRemove);
    fillTableWidget(ui->tableWidgetInsert, operations, 1);
    // Only now: filling the tables must not count as changes.
    connect(ui->tableWidgetInsert, &QTableWidget::cellChanged, this, &moduleTypeInsertDlg::sltCellChanged,
            Qt::UniqueConnection);
}

void moduleTypeInsertDlg::on_btnOk_clicked()
{
    accept();
}

void moduleTypeInsertDlg::sltCellChanged(int row, int column)
{
    if (!m_spec || column < 1)
        return;
    const QString operation = ui->tableWidgetInsert->model()->index(row, column).data().toString();
    const QString type = ui->tableWidgetInsert->model()->index(row, column - 1).data().toString();
    QTableWidget* list = ui->tableWidgetList;
    if (operation == QLatin1String(opInsert)) {
        const int last = list->rowCount();
        list->insertRow(last);
        list->setItem(last, 0, new QTableWidgetItem(type));
        list->scrollToBottom();
    } else if (operation == QLatin1String(opRemove)) {
        // The last matching row goes and the search stops there: from A, B, C, removing B leaves
        // A, C.
        for (int r = list->rowCount() - 1; r >= 0; --r) {
            if (list->model()->index(r, 0).data().toString() == type) {
                list->removeRow(r);
                break;
            }
        }
    }
    // The tables are the source here: the copy takes whatever they show after the change.
    m_spec->listDevType = getTableTextList(list, 0);
    m_spec->listDevTypeCanInsert = getTableTextList(ui->tableWidgetInsert, 0);
}
