/*
 * Checks the editor that shows a timer element's hour, minute, second and weekday texts in combo
 * boxes and check boxes and writes them back on OK. init puts an editor on a page; a test loads an
 * element with setElement, changes the widgets, then presses OK or Cancel and compares the
 * element's four texts. The element is shared through an FEPtr, so the test sees the editor's
 * writes through its own pointer.
 */
#include "UI/formula/QWidgetSetTimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Box names in day order: index 0 is day 1 and checkBox0 comes last as day 7, so position i stands
// for digit i + 1.
const char* const kDays[] = {"checkBox1", "checkBox2", "checkBox3", "checkBox4", "checkBox5", "checkBox6", "checkBox0"};

FEPtr timer(const QString& hour, const QString& minute, const QString& second, const QString& days)
{
    FEPtr e(new FormulaElement);
    e->nDevType = 960;
    e->strZone0 = hour;
    e->strDevNum0 = minute;
    e->strDevNum1 = second;
    e->strZone1 = days;
    // roundTrip checks that this 8 and the type 960 come through OK unchanged.
    e->nState = 8;
    return e;
}

} // namespace

class tst_QWidgetSetTimer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void followsTheNextElement();
    void cancelLeavesTheElement();

private:
    QString shownTime() const;
    QString checkedDays() const;   // day numbers of the checked boxes
    void click(const char* name) const
    {
        // On the box itself: a check box takes clicks on its indicator and text only.
        QAbstractButton* button = m_editor->findChild<QAbstractButton*>(name);
        const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Deleting the page deletes the editor with it, so cleanup frees both.
    QWidget* m_page = nullptr;
    QWidgetSetTimer* m_editor = nullptr;
};

void tst_QWidgetSetTimer::init()
{
    m_page = new QWidget;
    m_page->resize(800, 600);
    m_editor = new QWidgetSetTimer(m_page);
    m_editor->move(200, 50);
    m_page->show();
}

void tst_QWidgetSetTimer::cleanup()
{
    delete m_page;
}

QString tst_QWidgetSetTimer::shownTime() const
{
    QStringList parts;
    for (const char* name : {"comb_hour", "comb_min", "comb_sec"})
        parts << m_editor->findChild<QComboBox*>(name)->currentText();
    return parts.join(QLatin1Char(':'));
}

QString tst_QWidgetSetTimer::checkedDays() const
{
    QString days;
    // The digits come out ascending and without the leading 0 that the stored text carries.
    for (int i = 0; i < 7; ++i) {
        if (m_editor->findChild<QCheckBox*>(kDays[i])->isChecked())
            days += QString::number(i + 1);
    }
    return days;
}

void tst_QWidgetSetTimer::roundTrip_data()
{
    QTest::addColumn<QStringList>("stored");    // hour, minute, second, days
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QStringList>("clicks");    // boxes clicked before OK
    QTest::addColumn<QStringList>("written");   // hour, minute, second, days
    // Empty time parts read as 0, and an empty day text means every day; the written form spells
    // both out, with a 0 in front of the day digits.
    QTest::newRow("empty") << QStringList{"", "", "", ""} << "00:00:00" << "1234567" << QStringList{}
                           << QStringList{"00", "00", "00", "01234567"};
    // A lone 0 is the written form of no day at all, unlike the empty text.
    QTest::newRow("no day") << QStringList{"12", "30", "15", "0"} << "12:30:15" << "" << QStringList{}
                            << QStringList{"12", "30", "15", "0"};
    QTest::newRow("7/5/0") << QStringList{"7", "5", "0", "01234567"} << "07:05:00" << "1234567" << QStringList{}
                           << QStringList{"07", "05", "00", "01234567"};
    QTest::newRow("Monday and Friday") << QStringList{"23", "59", "59", "015"} << "23:59:59" << "15" << QStringList{}
                                       << QStringList{"23", "59", "59", "015"};
    // checkBox0 takes away digit 7 and checkBox6 digit 6, which leaves 012345.
    QTest::newRow("SUN and SAT unchecked") << QStringList{"08", "00", "00", ""} << "08:00:00" << "1234567"
                                           << QStringList{"checkBox0", "checkBox6"}
                                           << QStringList{"08", "00", "00", "012345"};
    QTest::newRow("All on") << QStringList{"1", "2", "3", "0"} << "01:02:03" << "" << QStringList{"checkBoxAll"}
                            << QStringList{"01", "02", "03", "01234567"};
    // The first click ticks every day and the second clears them, so the stored 135 does not come
    // back.
    QTest::newRow("All on and off") << QStringList{"1", "2", "3", "0135"} << "01:02:03" << "135"
                                    << QStringList{"checkBoxAll", "checkBoxAll"} << QStringList{"01", "02", "03", "0"};
    // Unticking day 3 after All takes out that digit alone: 0124567.
    QTest::newRow("All then a day off") << QStringList{"1", "2", "3", "0"} << "01:02:03" << ""
                                        << QStringList{"checkBoxAll", "checkBox3"}
                                        << QStringList{"01", "02", "03", "0124567"};
    // 24 and 60 have no entry in their lists, so nothing is selected and OK writes empty texts; x
    // is no number and shows as 00.
    QTest::newRow("hour 24") << QStringList{"24", "60", "x", "07"} << "::00" << "7" << QStringList{}
                             << QStringList{"", "", "00", "07"};
}

void tst_QWidgetSetTimer::roundTrip()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, time);
    QFETCH(QString, days);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, written);
    FEPtr e = timer(stored[0], stored[1], stored[2], stored[3]);
    m_editor->setElement(e);
    m_editor->showNormal();
    QCOMPARE(shownTime(), time);
    QCOMPARE(checkedDays(), days);
    for (const QString& name : clicks)
        click(qPrintable(name));
    // Set up after the clicks on the boxes, so only the answer of OK is counted.
    QSignalSpy spy(m_editor, &QWidgetPopup::sendOk);
    click("pButton_ok");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(!m_editor->isVisible());
    QCOMPARE((QStringList{e->strZone0, e->strDevNum0, e->strDevNum1, e->strZone1}), written);
    QCOMPARE(e->nState, 8);
    QCOMPARE(e->nDevType, 960);
}

void tst_QWidgetSetTimer::followsTheNextElement()
{
    // Every day at construction, "All" not.
    QCOMPARE(checkedDays(), QStringLiteral("1234567"));
    QVERIFY(!m_editor->findChild<QCheckBox*>("checkBoxAll")->isChecked());
    m_editor->setElement(timer("1", "1", "1", "01234567"));
    // The days were all ticked but All was not, so this click ticks it.
    click("checkBoxAll");
    m_editor->setElement(timer("1", "1", "1", "01"));
    QCOMPARE(checkedDays(), QStringLiteral("1"));
    // "All" keeps what the user last gave it.
    QVERIFY(m_editor->findChild<QCheckBox*>("checkBoxAll")->isChecked());
    QVERIFY(m_editor->isDraggable());
}

void tst_QWidgetSetTimer::cancelLeavesTheElement()
{
    FEPtr e = timer("7", "5", "", "015");
    m_editor->setElement(e);
    m_editor->showNormal();
    // Entry 20 and the click on day 7 change the widgets only; the element is written on OK.
    m_editor->findChild<QComboBox*>("comb_hour")->setCurrentIndex(20);
    click("checkBox0");
    QSignalSpy spy(m_editor, &QWidgetPopup::sendOk);
    click("pButton_cancel");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE((QStringList{e->strZone0, e->strDevNum0, e->strDevNum1, e->strZone1}),
             (QStringList{"7", "5", "", "015"}));
    // Loading the same element again must drop the abandoned edits.
    m_editor->setElement(e);
    QCOMPARE(shownTime(), QStringLiteral("07:05:00"));
    QCOMPARE(checkedDays(), QStringLiteral("15"));
}

QTEST_MAIN(tst_QWidgetSetTimer)
#include "tst_QWidgetSetTimer.moc"
