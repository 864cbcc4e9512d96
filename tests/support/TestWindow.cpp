/*
 * Shows the main window and passes tree work on to the free functions of TreeItems. Answers to
 * dialogs are queued with the driver before the click that opens them. An answer meant for one
 * class of window queues itself again until such a window comes.
 */
#include "TestWindow.h"

#include "ModalDriver.h"
#include "TreeItems.h"

#include "treeWidget.h"

#include <QDialog>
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
    // Without the leading :: the lookup would stop at this one-argument member.
    return ::itemAt(tree, path);
}

bool TestWindow::clickItem(const QStringList& path)
{
    return ::clickItem(tree, path);
}

QStringList TestWindow::rootChildren()
{
    return childCaptions(tree->topLevelItem(0));
}

bool TestWindow::inDialog(ModalDriver& driver, const char* name, const std::function<void(QDialog*)>& body)
{
    bool ran = false;
    driver.handleModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        // A modal widget that is no QDialog skips the body but is still closed, and the result
        // stays false.
        ran = dialog != nullptr;
        if (dialog)
            body(dialog);
        if (w->isVisible())
            w->close();
    });
    QTest::mouseClick(button(name), Qt::LeftButton);
    return ran;
}

namespace {
struct ModalOfClass
{
    ModalDriver* driver;
    QByteArray className;
    std::function<void(QWidget*)> act;
    void operator()(QWidget* w) const
    {
        // inherits() accepts subclasses too. For another window a copy of this object is queued,
        // so the answer outlives the current call.
        if (w->inherits(className.constData()))
            act(w);
        else
            driver->handleModal(*this);
    }
};
} // namespace

void answerModalOf(ModalDriver& driver, const char* className, const std::function<void(QWidget*)>& act)
{
    driver.handleModal(ModalOfClass{&driver, className, act});
}
