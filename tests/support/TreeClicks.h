#ifndef TREECLICKS_H
#define TREECLICKS_H

#include <QStringList>

class QTreeWidgetItem;
class progressDlg;
class treeWidget;

// The project tree and the progress dialog of a main window, as a window test
// reaches them.

// The item under the root reached through the captions (expanding on the
// way); the root for none; null when a caption is missing.
QTreeWidgetItem* treeItemAt(treeWidget* tree, const QStringList& path);
// Clicks that item as a user would; false when it is missing.
bool clickTreeItem(treeWidget* tree, const QStringList& path);
// The program's one progress dialog; null when no window made it.
progressDlg* progressDialog();

#endif // TREECLICKS_H
