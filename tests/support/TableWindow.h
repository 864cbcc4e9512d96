#ifndef TABLEWINDOW_H
#define TABLEWINDOW_H

#include "mainwindow.h"

#include <QSize>
#include <QStringList>

#include <functional>

class ModalDriver;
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
    // A right press and release on the tree item, through the platform layer
    // (it sets the application's mouse buttons, which the context menu reads).
    bool rightClickItem(const QStringList& path);
    // Chooses the entry of the item's context menu; the driver answers what
    // it opens. False when the item is missing or an answer failed.
    // `first`, when given, runs while the menu is open, before the choice.
    bool menu(ModalDriver& driver, const QStringList& path, const QString& entry,
              const std::function<void()>& first = {});

    MainWindow window;
    treeWidget* tree;
    QTableView* view;
    QWidget* area;      // the editor area
};

#endif // TABLEWINDOW_H
