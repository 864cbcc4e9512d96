/*
 * Walks the tree from its first top-level item by captions, clicks the item it ends at, and finds
 * the progress dialog among the application's top-level widgets.
 */
#include "TreeClicks.h"

#include "Dialog/progressDlg.h"
#include "treeWidget.h"

#include <QApplication>
#include <QtTest>

QTreeWidgetItem* treeItemAt(treeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* item = tree->topLevelItem(0);
    for (const QString& caption : path) {
        if (!item)
            return nullptr;
        item->setExpanded(true);
        item = tree->getChildByText(caption, item);
    }
    return item;
}

bool clickTreeItem(treeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* item = treeItemAt(tree, path);
    if (!item)
        return false;
    // The click goes to a point in the viewport, so the item must be scrolled into view before its
    // rectangle is taken.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    return true;
}

progressDlg* progressDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dlg = qobject_cast<progressDlg*>(w))
            return dlg;
    }
    return nullptr;
}
