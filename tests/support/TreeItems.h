#ifndef TREEITEMS_H
#define TREEITEMS_H

#include <QStringList>

class QTreeWidgetItem;
class treeWidget;

// Reaching project tree items as a user does.

// The item under the root reached through the captions, each step expanded;
// the root for an empty path; null when a caption is missing.
QTreeWidgetItem* itemAt(treeWidget* tree, const QStringList& path);
// A left click on that item; false when there is no such item.
bool clickItem(treeWidget* tree, const QStringList& path);
// The captions of the item's children, in order.
QStringList childCaptions(QTreeWidgetItem* item);

#endif // TREEITEMS_H
