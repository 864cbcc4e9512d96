/*
 * Shows a finished comparison in a window beside the tree of the window that opened it, to be
 * filtered by node, copied or exported to a workbook. showResult takes the rows over into m_rows,
 * works out the free room and fills the table; a change of the filter fills it again from m_rows.
 * Copy and export read the table and not m_rows, so they follow the filter. fillTable gives each
 * cell an item, and both rely on that when they call item() without a test for null.
 */
#include "UI/PanelCompareWindow.h"

#include "Excel/WzExcel.h"
#include "UI/AddOrReplaceBox.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Untranslated, so a later export finds the sheet of an earlier one whatever the interface
// language.
const char* const kSheet = "Differences";
}

PanelCompareWindow::PanelCompareWindow(QWidget* parent)
    : QDialog(parent), m_summary(new QLabel(this)), m_filter(new QComboBox(this)), m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("PanelCompareWindow"));
    setWindowTitle(tr("Compare with Panel"));
    m_summary->setObjectName(QStringLiteral("labelSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* note = new QLabel(PanelDifferences::narrowedNote(), this);
    note->setObjectName(QStringLiteral("labelNarrowed"));
    note->setWordWrap(true);
    m_filter->setObjectName(QStringLiteral("comboNode"));
    m_table->setObjectName(QStringLiteral("tableDifferences"));
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({tr("Node"), tr("Row"), tr("Field"), tr("Project"), tr("Panel")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* copy = new QPushButton(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("btnCopy"));
    auto* exportButton = new QPushButton(tr("Export..."), this);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // ActionRole buttons leave the dialog open, unlike Close, whose rejected signal ends it.
    buttons->addButton(copy, QDialogButtonBox::ActionRole);
    buttons->addButton(exportButton, QDialogButtonBox::ActionRole);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(tr("Node:"), this));
    filterRow->addWidget(m_filter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(note);
    layout->addLayout(filterRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);

    connect(m_filter, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PanelCompareWindow::sltFilter);
    connect(copy, &QPushButton::clicked, this, &PanelCompareWindow::sltCopy);
    connect(exportButton, &QPushButton::clicked, this, &PanelCompareWindow::sltExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Within a 1366x768 screen, its task bar and the window's frame.
    resize(1000, 600);
    setMaximumSize(1366, 728);
    // Placed by showResult, not over the middle of the window that opened it.
}

void PanelCompareWindow::showResult(const PanelDifferences& differences, const QWidget* beside,
                                    const QWidget* below)
{
    // Worked out first, as both calls of place() below need it.
    m_room = roomBeside(beside, below);
    m_rows = differences.rows();
    m_summary->setText(differences.summary().join(QLatin1Char('\n')));
    // Blocked, or clear() and the first addItem() could each run sltFilter and fill the table in
    // between; the one fill comes after the list is complete.
    const QSignalBlocker block(m_filter);
    m_filter->clear();
    m_filter->addItem(tr("All nodes"));
    m_filter->addItems(differences.nodes());
    fillTable();
    place();
    show();
    // The frame is known once shown: the window is placed again with it.
    place();
    raise();
    activateWindow();
}

// Corners are inclusive in QRect, so right() + 1 is the first free column: a tree at x 100, 300
// wide, has right() 399 and the room starts at x 400. Downward it starts below the buttons or
// level with the tree's top, whichever is lower: buttons ending at y 89 and a tree from y 120 give
// 120.
QRect PanelCompareWindow::roomBeside(const QWidget* beside, const QWidget* below)
{
    const QRect left(beside->mapToGlobal(QPoint(0, 0)), beside->size());
    const QRect top(below->mapToGlobal(QPoint(0, 0)), below->size());
    const QWidget* opener = beside->window();
    QRect bounds = opener->frameGeometry();
    if (const QScreen* shown = opener->screen())
        bounds = bounds.united(shown->availableGeometry());
    const QPoint corner(qMax(left.right(), bounds.left() - 1) + 1, qMax(top.bottom(), left.top() - 1) + 1);
    return QRect(corner, bounds.bottomRight());
}

void PanelCompareWindow::place()
{
    // With no space right of the tree or below the buttons the rectangle is invalid, and the
    // window keeps its place and size.
    if (!m_room.isValid())
        return;
    // Thickness of the frame on each side: resize() counts without the frame while move() places
    // its outer corner.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    const QSize room = m_room.marginsRemoved(frame).size();
    // Its own size where the room holds it, never below what its layout needs.
    const QSize wanted = isVisible() ? size() : QSize(1000, 600);
    // The later call wins: a 784x461 room cuts 1000x600 down to 784x461, a minimum of 800x500
    // lifts it to 800x500, and the maximum size caps the result.
    resize(wanted.boundedTo(room).expandedTo(minimumSizeHint()).boundedTo(maximumSize()));
    // Against the room's top left corner: beside the tree, below the buttons.
    move(m_room.topLeft());
}

void PanelCompareWindow::sltFilter()
{
    fillTable();
}

void PanelCompareWindow::fillTable()
{
    // Entry 0 is All nodes and gives an empty name, which lets every row through.
    const QString node = m_filter->currentIndex() > 0 ? m_filter->currentText() : QString();
    m_table->clearContents();
    m_table->setRowCount(0);
    for (const PanelDifferences::Row& row : qAsConst(m_rows)) {
        if (!node.isEmpty() && row.node != node)
            continue;
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        const QStringList cells{row.node, row.row, row.field, row.project, row.panel};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    m_table->resizeColumnsToContents();
}

void PanelCompareWindow::sltCopy()
{
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows() promises no order; sorted, the copy follows the table.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int r : qAsConst(rows)) {
        QStringList cells;
        for (int c = 0; c < m_table->columnCount(); ++c)
            cells << m_table->item(r, c)->text();
        // Tabs between cells and a line per row paste into a spreadsheet as a grid.
        lines << cells.join(QLatin1Char('\t'));
    }
    // With nothing selected the clipboard keeps what it held.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void PanelCompareWindow::sltExport()
{
    // An existing workbook is asked about after the choice, as the tables'
    // export asks: add the sheet to it or replace it.
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Export Differences"),
                                                          QStringLiteral("differences.xlsx"), tr("Excel file(*.xlsx)"),
                                                          nullptr, QFileDialog::DontConfirmOverwrite);
    if (fileName.isEmpty())
        return;
    // A file that does not exist yet is written as a new workbook without a question.
    bool replace = true;
    if (QFileInfo::exists(fileName) && !askAddOrReplace(fileName, &replace))
        return;
    // Empty on success, otherwise the reason for the message.
    const QString error = writeBook(fileName, replace);
    const QString file = QDir::toNativeSeparators(fileName);
    if (error.isEmpty())
        QMessageBox::information(this, tr("Export Differences"), tr("Saved the differences to %1.").arg(file));
    else
        QMessageBox::warning(this, tr("Export Differences"),
                             tr("The export failed: %1. Nothing of %2 was changed.").arg(error, file));
}

bool PanelCompareWindow::askAddOrReplace(const QString& fileName, bool* replace)
{
    return AddOrReplaceBox::ask(this, tr("Export Differences"), tr("the differences sheet"), fileName, replace);
}

QString PanelCompareWindow::writeBook(const QString& fileName, bool replace)
{
    // Put in place only once it is whole; added to a workbook, its other
    // sheets are kept as they stand.
    WzExcel book;
    book.setFileName(fileName);
    book.setNewWorkbook(replace);
    if (!book.open(false, false))
        return book.errorString();
    const bool fresh = book.isNewWorkbook();
    // A sheet of that name from an earlier export is written over.
    const QString sheet = book.claimWorkSheet(QLatin1String(kSheet), 0);
    if (sheet.isEmpty())
        return tr("the sheet %1 could not be made").arg(QLatin1String(kSheet));
    // insertValue stands left of &&, so the remaining cells are still written after one has
    // failed, and the failure is remembered.
    bool written = true;
    for (int c = 0; c < m_table->columnCount(); ++c)
        written = book.insertValue(1, c + 1, m_table->horizontalHeaderItem(c)->text()) && written;
    // Sheet rows and columns count from 1 and row 1 holds the captions: table row 0 goes to sheet
    // row 2.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        for (int c = 0; c < m_table->columnCount(); ++c)
            written = book.insertValue(r + 2, c + 1, m_table->item(r, c)->text()) && written;
    }
    if (!written)
        return tr("a cell could not be written");
    // Sheet1 goes after the differences sheet exists, as a workbook must keep at least one sheet.
    if (fresh)
        book.deleteWorkSheet(QStringLiteral("Sheet1"));
    // Saving comes last: each failure above returns before it.
    if (!book.save())
        return book.errorString();
    return QString();
}
