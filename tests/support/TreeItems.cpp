/*
 * Finds tree items by their captions and sends them mouse clicks. Both click functions use
 * itemAt(), so they expand the same ancestors and fail alike on a missing caption. Left clicks go
 * to the tree's viewport, right clicks to the native window that holds it.
 */
#include "TreeItems.h"

#include "Dialog/progressDlg.h"
#include "treeWidget.h"

#include <QApplication>
#include <QWindow>
#include <QtTest>

QTreeWidgetItem* itemAt(treeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* item = tree->topLevelItem(0);
    for (const QString& caption : path) {
        // Tested before each step, so a caption missing midway ends the walk before the null item
        // is used.
        if (!item)
            return nullptr;
        item->setExpanded(true);
        item = tree->getChildByText(caption, item);
    }
    return item;
}

bool clickItem(treeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* item = itemAt(tree, path);
    if (!item)
        return false;
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    return true;
}

bool rightClickItem(treeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* item = itemAt(tree, path);
    if (!item)
        return false;
    tree->scrollToItem(item);
    QWidget* window = tree->window();
    // Taken after the scrolling, which moves the rectangle; the window events need it in window
    // coordinates.
    const QPoint pos = tree->viewport()->mapTo(window, tree->visualItemRect(item).center());
    QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
    return true;
}

QStringList childCaptions(QTreeWidgetItem* item)
{
    QStringList captions;
    // A null item gives an empty list.
    for (int i = 0; item && i < item->childCount(); ++i)
        captions << item->child(i)->text(0);
    return captions;
}

progressDlg* progressDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dlg = qobject_cast<progressDlg*>(w))
            return dlg;
    }
    return nullptr;
}
