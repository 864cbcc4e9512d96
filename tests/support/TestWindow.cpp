#include "TestWindow.h"

#include "treeWidget.h"

#include <QToolButton>
#include <QtTest>

TestWindow::TestWindow() : tree(window.findChild<treeWidget*>("tree"))
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("main window not exposed");
}

QToolButton* TestWindow::button(const char* name)
{
    return window.findChild<QToolButton*>(name);
}

QTreeWidgetItem* TestWindow::itemAt(const QStringList& path)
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

bool TestWindow::clickItem(const QStringList& path)
{
    QTreeWidgetItem* item = itemAt(path);
    if (!item)
        return false;
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    return true;
}

QStringList TestWindow::rootChildren()
{
    QStringList captions;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        captions << root->child(i)->text(0);
    return captions;
}
