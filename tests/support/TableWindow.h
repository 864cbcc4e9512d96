#ifndef TABLEWINDOW_H
#define TABLEWINDOW_H

#include "mainwindow.h"

#include <QSize>
#include <QStringList>

class QAbstractItemModel;
class QTableView;
class QToolButton;
class treeWidget;

// The main window on the open project (the last one), shown, worked
// through its project tree, its shared table view and its editor area.
class TableWindow
{
public:
    explicit TableWindow(const QSize& size = QSize(1600, 900));

    // Clicks the tree item reached through the captions below the root.
    bool open(const QStringList& path);
    QAbstractItemModel* model() const;
    QString cell(int row, int column) const;
    QToolButton* button(const char* name) const;

    MainWindow window;
    treeWidget* tree;
    QTableView* view;
    QWidget* area;      // the editor area
};

#endif // TABLEWINDOW_H
