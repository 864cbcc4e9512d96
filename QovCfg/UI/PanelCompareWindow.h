#ifndef PANELCOMPAREWINDOW_H
#define PANELCOMPAREWINDOW_H

#include "UI/PanelDifferences.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTableWidget;

// The differences Compare with Panel found, grouped by node: the summary
// per node, a row per difference (node, row, field, project, panel), a
// filter by node, Copy of the selected rows and Export to a workbook sheet
// (a new workbook, or added to an existing one).
// It fits a 1366x768 screen and changes nothing of the project.
class PanelCompareWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PanelCompareWindow(QWidget* parent = nullptr);

    // Shows the differences right of `beside` and below `below` (widgets of
    // the window that opens it), as large as that room holds up to its own
    // size: the opener keeps the tree and its button row in sight.
    void showResult(const PanelDifferences& differences, const QWidget* beside, const QWidget* below);

private slots:
    void sltFilter();
    void sltCopy();
    void sltExport();

private:
    void fillTable();
    // The room right of `beside` and below `below`, up to the edges of the
    // screen the opener is on (global coordinates); where the opener
    // reaches past that screen, its own frame as well.
    static QRect roomBeside(const QWidget* beside, const QWidget* below);
    // Sizes and moves the window, frame included, into m_room.
    void place();
    // An existing workbook: add the sheet (`replace` false) or replace it;
    // false when the user cancels.
    bool askAddOrReplace(const QString& fileName, bool* replace);
    // Writes the shown rows into the sheet "Differences" of the workbook,
    // a new one when `replace`; the reason when it could not.
    QString writeBook(const QString& fileName, bool replace);

    QLabel* m_summary;
    QComboBox* m_filter;
    QTableWidget* m_table;
    QList<PanelDifferences::Row> m_rows;
    QRect m_room;
};

#endif // PANELCOMPAREWINDOW_H
