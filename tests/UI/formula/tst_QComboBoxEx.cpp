/*
 * Drives the popup of QComboBoxEx, a grid of cells above an Ok and a Close button, and checks its
 * colours, sizes and placement and what each way of closing it does to the combo. The tests fill a
 * combo on a page, open the popup and then read the list view or click in it. Marking a cell and
 * choosing it are separate steps: setCurrentRow leaves the combo's index alone, and Ok or a mouse
 * click on a cell moves it. setShowToolTip(true) switches to larger two-line cells. Hiding is
 * waited for, not expected at once.
 */
#include "Screenshot.h"
#include "Ex/QComboBoxEx.h"
#include "Ex/QListWidgetEx.h"
#include "UI/Delegate/QDelegateComboxItem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {
// The darker and the lighter cell background, which the expected strings spell as A and B.
const QColor A(190, 190, 190);
const QColor B(220, 220, 220);

// The popup box is found as the parent of the list view, so these tests depend on the view sitting
// directly in it.
QWidget* container(QComboBoxEx& combo)
{
    return combo.listView()->parentWidget();
}

// Texts count from 1 and indexes from 0, so index 5 reads "6" and has the description "Zone 6".
void fill(QComboBoxEx& combo, int n)
{
    for (int i = 1; i <= n; ++i) {
        combo.addItem(QString::number(i));
        // Data can be set just on an item that exists, so this follows addItem; text i sits at
        // index i - 1.
        combo.setItemData(i - 1, QStringLiteral("Zone %1").arg(i), Qt::ToolTipRole);
    }
}
} // namespace

class tst_QComboBoxEx : public QObject
{
    Q_OBJECT
private slots:
    void cellColours_data();
    void cellColours();
    void popupCentredOnTheScreen_data();
    void popupCentredOnTheScreen();
    void okWithoutCurrentCell();
    void okCommitsTheCurrentCell();
    void closeChangesNothing();
    void clickOnACellChooses();
    void twoLinePainting();
};

void tst_QComboBoxEx::cellColours_data()
{
    QTest::addColumn<bool>("twoLines");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("colours");
    // Rows of 4: A B A B / B A B A / A B A B.
    QTest::newRow("two-line, 12") << true << 12 << "ABABBABAABAB";
    // Rows of 5: plain alternation already makes a chessboard.
    QTest::newRow("one-line, 7") << false << 7 << "ABABABA";
}

void tst_QComboBoxEx::cellColours()
{
    QFETCH(bool, twoLines);
    QFETCH(int, count);
    QFETCH(QString, colours);
    // Declared before the combo so that it is destroyed after it. The combo then leaves its parent
    // first, and the page does not try to delete an object on the stack.
    QWidget page;
    QComboBoxEx combo(&page);
    // Decides the cell size checked below: 170 by 60 for two lines, 140 by 60 for one.
    combo.setShowToolTip(twoLines);
    fill(combo, count);
    page.show();
    combo.showPopup();
    QString seen;
    // Each cell becomes one letter, so a failure shows the whole pattern in one string; a third
    // colour shows up as '?'.
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = combo.listView()->item(i);
        const QColor c = item->background().color();
        seen += c == A ? QLatin1Char('A') : c == B ? QLatin1Char('B') : QLatin1Char('?');
        QCOMPARE(item->sizeHint(), QSize(twoLines ? 170 : 140, 60));
        QCOMPARE(item->font().family(), QStringLiteral("Arial"));
        QCOMPARE(item->font().pointSize(), 9);
    }
    QCOMPARE(seen, colours);
    QCOMPARE(combo.listView()->gridSize(), QSize(twoLines ? 170 : 140, 60));
    combo.hidePopup();
}

void tst_QComboBoxEx::popupCentredOnTheScreen_data()
{
    QTest::addColumn<bool>("twoLines");
    QTest::addColumn<int>("width");
    // Less the frame, 759 pixels hold five cells of 140 (700), and 738 hold four cells of 170
    // (680). This gives the rows of 5 and 4 that the colour patterns assume.
    QTest::newRow("one-line") << false << 761;
    QTest::newRow("two-line") << true << 740;
}

void tst_QComboBoxEx::popupCentredOnTheScreen()
{
    QFETCH(bool, twoLines);
    QFETCH(int, width);
    QWidget page;
    // Page and combo are moved off the origin because the popup's place must depend on the screen
    // alone.
    page.setGeometry(500, 400, 300, 200);
    QComboBoxEx combo(&page);
    combo.move(250, 150);
    combo.setShowToolTip(twoLines);
    fill(combo, 3);
    page.show();
    combo.showPopup();
    QWidget* box = container(combo);
    QVERIFY(box->isVisible());
    // For a desktop of 1920 by 1080 and the two-line width 740, the box is expected at x = (1920 -
    // 740) / 2 = 590 and y = (1080 - 350) / 2 = 365.
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(box->geometry(), QRect((screen.width() - width) / 2, (screen.height() - 350) / 2, width, 350));
    // The list ends at y 300 and the buttons run from 303 to 347, so both fit into the height of
    // 350.
    QCOMPARE(combo.listView()->geometry(), QRect(1, 1, width - 2, 300));
    QCOMPARE(combo.okButton()->geometry(), QRect(200, 303, 100, 45));
    QCOMPARE(combo.closeButton()->geometry(), QRect(320, 303, 100, 45));
    QVERIFY(combo.okButton()->isVisible());
    QCOMPARE(combo.okButton()->text(), QStringLiteral("Ok"));
    QCOMPARE(combo.closeButton()->text(), QStringLiteral("Close"));
    // The placement survives the container's own layout pass.
    QCoreApplication::processEvents();
    QCOMPARE(combo.listView()->geometry(), QRect(1, 1, width - 2, 300));
    combo.hidePopup();
    QTRY_VERIFY(!box->isVisible());
}

void tst_QComboBoxEx::okWithoutCurrentCell()
{
    // An empty combo has index -1. With four items the combo makes the first one current as it is
    // added, so 0 is the unchanged value there.
    for (int n : {0, 4}) {
        QWidget page;
        QComboBoxEx combo(&page);
        fill(combo, n);
        page.show();
        combo.showPopup();
        // An invalid index takes away the current cell, so Ok has nothing to commit.
        combo.listView()->setCurrentIndex(QModelIndex());
        // The spies start after the popup is open, so signals sent during the setup do not count.
        // QOverload is needed because the signals exist for int and for text.
        QSignalSpy activated(&combo, QOverload<int>::of(&QComboBoxEx::activated));
        QSignalSpy changed(&combo, QOverload<int>::of(&QComboBoxEx::currentIndexChanged));
        QTest::mouseClick(combo.okButton(), Qt::LeftButton);
        QTRY_VERIFY(!container(combo)->isVisible());
        QCOMPARE(activated.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(combo.currentIndex(), n ? 0 : -1);
    }
}

void tst_QComboBoxEx::okCommitsTheCurrentCell()
{
    QWidget page;
    QComboBoxEx combo(&page);
    fill(combo, 7);
    page.show();
    combo.showPopup();
    combo.listView()->setCurrentRow(5);
    QSignalSpy activated(&combo, QOverload<int>::of(&QComboBoxEx::activated));
    // The text overload of activated is marked deprecated in Qt, so the warning is switched off
    // for this one spy. Both overloads must fire once per commit.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QSignalSpy activatedText(&combo, QOverload<const QString&>::of(&QComboBoxEx::activated));
    QT_WARNING_POP
    QTest::mouseClick(combo.okButton(), Qt::LeftButton);
    // Index, text and signals are read straight after the click, so Ok has to commit before the
    // click returns; just the hiding may come later.
    QCOMPARE(combo.currentIndex(), 5);
    QCOMPARE(combo.currentText(), QStringLiteral("6"));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 5);
    QCOMPARE(activatedText.count(), 1);
    QCOMPARE(activatedText.at(0).at(0).toString(), QStringLiteral("6"));
    QTRY_VERIFY(!container(combo)->isVisible());
}

void tst_QComboBoxEx::closeChangesNothing()
{
    QWidget page;
    QComboBoxEx combo(&page);
    fill(combo, 7);
    // A start at 2 tells an unchanged index apart from one that was reset to 0 or moved to the
    // marked cell 6.
    combo.setCurrentIndex(2);
    page.show();
    combo.showPopup();
    combo.listView()->setCurrentRow(6);
    QSignalSpy activated(&combo, QOverload<int>::of(&QComboBoxEx::activated));
    QTest::mouseClick(combo.closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!container(combo)->isVisible());
    QCOMPARE(combo.currentIndex(), 2);
    QCOMPARE(activated.count(), 0);
}

void tst_QComboBoxEx::clickOnACellChooses()
{
    QWidget page;
    QComboBoxEx combo(&page);
    fill(combo, 7);
    page.show();
    combo.showPopup();
    QListWidgetEx* list = combo.listView();
    QTRY_VERIFY(list->isVisible());
    const QRect cell = list->visualItemRect(list->item(3));
    QVERIFY(cell.isValid());
    QSignalSpy activated(&combo, QOverload<int>::of(&QComboBoxEx::activated));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(combo.currentIndex(), 3);
    QTRY_VERIFY(!container(combo)->isVisible());
}

void tst_QComboBoxEx::twoLinePainting()
{
    QWidget page;
    QComboBoxEx combo(&page);
    combo.setShowToolTip(true);
    // The two-line delegate has to be in place as soon as the flag is set, before there are items
    // or a popup.
    QVERIFY(qobject_cast<QDelegateComboxItem*>(combo.listView()->itemDelegate()));
    fill(combo, 8);
    page.show();
    combo.showPopup();
    // The cell shows the number above its description; the grab shows both.
    const QImage shot = combo.listView()->grab().toImage();
    QVERIFY(!shot.isNull());
    saveScreenshot(combo.listView(), QStringLiteral("tst_QComboBoxEx_grid"));
    combo.hidePopup();
}

QTEST_MAIN(tst_QComboBoxEx)
#include "tst_QComboBoxEx.moc"
