#ifndef TREEITEMS_H
#define TREEITEMS_H

#include <QStringList>

class QTreeWidgetItem;
class progressDlg;
class treeWidget;

// The project tree and the progress dialog of a main window, as a window test
// reaches them.

// The item under the root reached through the captions, each step expanded;
// the root for an empty path; null when a caption is missing.
QTreeWidgetItem* itemAt(treeWidget* tree, const QStringList& path);
// A left click on that item; false when there is no such item.
bool clickItem(treeWidget* tree, const QStringList& path);
// A right press and release on that item through the window (the way the
// context menu reads the buttons); false when there is no such item.
bool rightClickItem(treeWidget* tree, const QStringList& path);
// The captions of the item's children, in order.
QStringList childCaptions(QTreeWidgetItem* item);
// The program's one progress dialog; null when no window made it.
progressDlg* progressDialog();

#endif // TREEITEMS_H
