#ifndef TREECLICKS_H
#define TREECLICKS_H

#include <QStringList>

class QTreeWidgetItem;
class treeWidget;

// The item under the root reached through the captions (expanding the way);
// the root for none; null when a caption is missing.
QTreeWidgetItem* itemAt(treeWidget* tree, const QStringList& path);
// Clicks that item as a user would; false when there is none.
bool clickItem(treeWidget* tree, const QStringList& path);

#endif // TREECLICKS_H
