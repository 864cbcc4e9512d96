/*
 * Drives a popup on a parent page with synthetic mouse events and checks where it ends up, how it
 * dresses a title label and how it answers. The drag tests go through sendMouse, which hands the
 * popup a local point and the matching screen point, and then compare the popup's position inside
 * the page. The answer test listens to sendOk and looks at the popup's visibility while the signal
 * is being delivered.
 */
#include "UI/formula/QWidgetPopup.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The using declaration for answer lets the test call it directly, as this popup has no buttons to
// press.
class Popup : public QWidgetPopup
{
public:
    using QWidgetPopup::QWidgetPopup;
    using QWidgetPopup::answer;
};

// A mouse event at a point of `w`, carrying the screen position as the
// platform gives it (fractional on scaled screens).
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& local, Qt::MouseButtons buttons)
{
    // The origin is mapped as a whole point and the fraction added afterwards, so 40.6 reaches the
    // event unrounded.
    const QPointF screen = QPointF(w->mapToGlobal(QPoint(0, 0))) + local;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, local, screen, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class tst_QWidgetPopup : public QObject
{
    Q_OBJECT
private slots:
    void titleStrip();
    void dragKeepsTheGrabbedPoint();
    void dragThroughTheTitleLabel();
    void notDraggableStaysPut();
    void answerHidesThenSignals();
};

void tst_QWidgetPopup::titleStrip()
{
    QLabel label(QStringLiteral("Setting"));
    QWidgetPopup::setTitleStrip(&label);
    QCOMPARE(label.styleSheet(), QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
    QCOMPARE(label.font().pointSize(), 14);
    QCOMPARE(label.alignment(), Qt::AlignCenter);
    QCOMPARE(label.text(), QStringLiteral("Setting"));
}

void tst_QWidgetPopup::dragKeepsTheGrabbedPoint()
{
    QWidget page;
    page.resize(800, 600);
    Popup popup(&page);
    popup.setDraggable(true);
    popup.setGeometry(150, 100, 200, 150);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    sendMouse(&popup, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    // The cursor travels 30.6 right and 20.2 down from the grabbed point, so 150 + 30.6 rounds to
    // 181 and 100 + 20.2 to 120; cutting off the fraction would give 180.
    sendMouse(&popup, QEvent::MouseMove, QPointF(40.6, 30.2), Qt::LeftButton);
    QCOMPARE(popup.pos(), QPoint(181, 120));
    // The grabbed point is under the cursor again: a move to it does not jump.
    sendMouse(&popup, QEvent::MouseMove, QPointF(10, 10), Qt::LeftButton);
    QCOMPARE(popup.pos(), QPoint(181, 120));
    sendMouse(&popup, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::NoButton);
    // With no button held, even a move of 80 pixels must not take the popup along.
    sendMouse(&popup, QEvent::MouseMove, QPointF(90, 90), Qt::NoButton);
    QCOMPARE(popup.pos(), QPoint(181, 120));
}

void tst_QWidgetPopup::dragThroughTheTitleLabel()
{
    QWidget page;
    page.resize(800, 600);
    Popup popup(&page);
    popup.setDraggable(true);
    popup.setGeometry(50, 50, 300, 200);
    QLabel title(QStringLiteral("Define"), &popup);
    title.setGeometry(0, 0, 300, 30);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QTest::mousePress(&title, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    // The label lies at the popup's origin, so its point (20, 10) is the same point of the popup.
    // From there to (120, 60) is 100 right and 50 down, which takes (50, 50) to (150, 100).
    sendMouse(&popup, QEvent::MouseMove, QPointF(120, 60), Qt::LeftButton);
    QCOMPARE(popup.pos(), QPoint(150, 100));
    QTest::mouseRelease(&title, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
}

void tst_QWidgetPopup::notDraggableStaysPut()
{
    QWidget page;
    page.resize(800, 600);
    Popup popup(&page);
    popup.setGeometry(50, 50, 300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // setDraggable is left out here, so this covers the default.
    sendMouse(&popup, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    sendMouse(&popup, QEvent::MouseMove, QPointF(100, 100), Qt::LeftButton);
    QCOMPARE(popup.pos(), QPoint(50, 50));
}

void tst_QWidgetPopup::answerHidesThenSignals()
{
    QWidget page;
    Popup popup(&page);
    page.show();
    QVERIFY(popup.isVisible());
    // Starts true so that a signal that never comes fails the last check as well.
    bool visibleAtSignal = true;
    QObject::connect(&popup, &QWidgetPopup::sendOk, &popup, [&](bool) { visibleAtSignal = popup.isVisible(); });
    QSignalSpy spy(&popup, &QWidgetPopup::sendOk);
    popup.answer(false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!visibleAtSignal);
}

QTEST_MAIN(tst_QWidgetPopup)
#include "tst_QWidgetPopup.moc"
