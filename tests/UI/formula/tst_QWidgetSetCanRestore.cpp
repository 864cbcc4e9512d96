/*
 * Checks the popup that offers auto reset, a link type and a lifetime, working it through its
 * child widgets as a user would. Each test gets a fresh page and popup from init, loads state with
 * the setters, shows the popup, and reads the result from the getters or from the one byte that
 * sendOk carries. In that byte 255 stands for auto reset and the small values for the link type.
 * Several tests load the same popup more than once and rely on the later state replacing the
 * earlier one.
 */
#include "UI/formula/QWidgetSetCanRestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class tst_QWidgetSetCanRestore : public QObject
{
    Q_OBJECT
    std::unique_ptr<QWidget> m_page;
    // Owned by m_page through Qt's parent link, so it goes with the page and must not be used
    // after cleanup until make sets it again.
    QWidgetSetCanRestore* m_popup = nullptr;

    template <typename T>
    T* child(const char* name) const
    {
        // The lookup goes by object name, so renaming a widget in the popup stops these tests at
        // the assertion of a debug build.
        T* widget = m_popup->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(widget);
        return widget;
    }
    // A check box is clicked on its indicator, a button in its middle.
    void click(const char* name)
    {
        QAbstractButton* button = child<QAbstractButton>(name);
        const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    }
    QString count() const { return child<QLineEdit>("lineEdit_num")->text(); }
    // The popup shown as the grid shows it, then OK pressed; the byte sent.
    int okAnswer()
    {
        // The spy has to exist before the click, as it records only what is emitted after it.
        QSignalSpy spy(m_popup, SIGNAL(sendOk(unsigned char)));
        click("pButton_ok");
        // No byte equals -1, so a missing or doubled signal fails the comparison with any expected
        // answer.
        if (spy.size() != 1)
            return -1;
        return spy.at(0).at(0).value<unsigned char>();
    }
    void make(QWidgetSetCanRestore::SetType type)
    {
        // Replacing the page deletes the former one together with its popup, so make can be called
        // again within a test, as heights does.
        m_page.reset(new QWidget);
        m_page->resize(600, 400);
        m_popup = new QWidgetSetCanRestore(type, m_page.get());
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

private slots:
    void init() { make(QWidgetSetCanRestore::setRestore); }
    void cleanup() { m_page.reset(); }

    void okReportsAutoResetOrLink()
    {
        m_popup->setCanRestoreVisible(true);
        m_popup->setCanRestore(true);
        m_popup->setLifetimeVisible(false);
        m_popup->setNorNand(1);
        m_popup->showNormal();
        // Auto reset wins: the link type 1 loaded beside it is not reported.
        QCOMPARE(okAnswer(), 255);
        QVERIFY(m_popup->isHidden());

        m_popup->setCanRestore(false);
        m_popup->setNorNand(0);
        m_popup->showNormal();
        child<QComboBox>("comboBox_3")->setCurrentIndex(1); // "NOT"
        QCOMPARE(okAnswer(), 1);

        // Ticking auto reset locks the link choice, unticking frees it.
        m_popup->showNormal();
        click("checkBox");
        QVERIFY(!child<QComboBox>("comboBox_3")->isEnabled());
        QCOMPARE(okAnswer(), 255);
        QVERIFY(m_popup->getCanRestore());
    }

    void cancelSendsNothing()
    {
        m_popup->showNormal();
        QSignalSpy spy(m_popup, SIGNAL(sendOk(unsigned char)));
        click("pButton_cancel");
        QCOMPARE(spy.size(), 0);
        QVERIFY(m_popup->isHidden());
    }

    // A Fault formula's relation was set to auto reset; the next formula
    // offers only the link choice: the hidden box is no longer reported and
    // "NOT" can be chosen.
    void hiddenAutoResetIsNotReported()
    {
        m_popup->setCanRestoreVisible(true);
        m_popup->setCanRestore(true);
        m_popup->showNormal();
        // Two clicks leave the box ticked as loaded, so the lock on the link choice is checked
        // after user clicks and not only after loading.
        click("checkBox");
        click("checkBox");
        QVERIFY(m_popup->getCanRestore());
        QVERIFY(!child<QComboBox>("comboBox_3")->isEnabled());
        QCOMPARE(okAnswer(), 255);

        m_popup->setCanRestoreVisible(false);
        m_popup->setLifetimeVisible(false);
        m_popup->setNorNand(0);
        m_popup->showNormal();
        QVERIFY(child<QComboBox>("comboBox_3")->isEnabled());
        child<QComboBox>("comboBox_3")->setCurrentIndex(1);
        QCOMPARE(okAnswer(), 1);
    }

    // Link types the list cannot show come back unchanged unless chosen.
    void linkTypesBeyondTheList()
    {
        m_popup->setCanRestoreVisible(false);
        m_popup->setNorNand(2);
        m_popup->showNormal();
        // Index -1 means that no entry is selected; the 2 must still be remembered beside the
        // list, or OK could not send it.
        QCOMPARE(child<QComboBox>("comboBox_3")->currentIndex(), -1);
        QCOMPARE(okAnswer(), 2);
        m_popup->setNorNand(3);
        m_popup->showNormal();
        QCOMPARE(okAnswer(), 3);
        m_popup->setNorNand(3);
        m_popup->showNormal();
        child<QComboBox>("comboBox_3")->setCurrentIndex(0);
        QCOMPARE(okAnswer(), 0);
    }

    void lifetime()
    {
        m_popup->setLifetimeVisible(true);
        m_popup->showNormal();
        // 0 means unlimited: the box is ticked, the field shows 1 and the three count controls are
        // locked, while getLifetime still returns 0.
        m_popup->setLifetime(0);
        QVERIFY(child<QCheckBox>("checkBox_lifetime")->isChecked());
        QCOMPARE(count(), QString("1"));
        QVERIFY(!child<QLineEdit>("lineEdit_num")->isEnabled());
        QVERIFY(!child<QPushButton>("pushButton_minus")->isEnabled());
        QVERIFY(!child<QPushButton>("pushButton_plus")->isEnabled());
        QCOMPARE(m_popup->getLifetime(), 0);

        m_popup->setLifetime(25);
        QVERIFY(!child<QCheckBox>("checkBox_lifetime")->isChecked());
        QCOMPARE(count(), QString("25"));
        QVERIFY(child<QLineEdit>("lineEdit_num")->isEnabled());
        QVERIFY(child<QPushButton>("pushButton_plus")->isEnabled());
        QCOMPARE(m_popup->getLifetime(), 25);

        click("checkBox_lifetime");
        QVERIFY(!child<QPushButton>("pushButton_minus")->isEnabled());
        QCOMPARE(m_popup->getLifetime(), 0);
        click("checkBox_lifetime");
        // Ticking the box does not lose the number: 25 is back once the box is clear.
        QCOMPARE(m_popup->getLifetime(), 25);

        // An empty field reads as 0, which the next load shows as unlimited.
        child<QLineEdit>("lineEdit_num")->clear();
        QCOMPARE(m_popup->getLifetime(), 0);
        m_popup->setLifetime(m_popup->getLifetime());
        QVERIFY(child<QCheckBox>("checkBox_lifetime")->isChecked());
    }

    void minusAndPlusBounds_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("result");
        QTest::newRow("minus") << "25" << "pushButton_minus" << "24";
        QTest::newRow("minus at 1") << "1" << "pushButton_minus" << "1";
        // Values outside 1 to 999 are pulled to the nearest bound: minus turns 0 into 1, and plus
        // turns 1000 into 999.
        QTest::newRow("minus at 0") << "0" << "pushButton_minus" << "1";
        QTest::newRow("plus") << "25" << "pushButton_plus" << "26";
        QTest::newRow("plus at 998") << "998" << "pushButton_plus" << "999";
        QTest::newRow("plus at 999") << "999" << "pushButton_plus" << "999";
        QTest::newRow("plus at the design text") << "1000" << "pushButton_plus" << "999";
    }
    void minusAndPlusBounds()
    {
        QFETCH(QString, start);
        QFETCH(QString, button);
        QFETCH(QString, result);
        m_popup->setLifetimeVisible(true);
        m_popup->showNormal();
        // A nonzero lifetime enables the buttons; after 0 they would ignore the click.
        m_popup->setLifetime(5);
        child<QLineEdit>("lineEdit_num")->setText(start);
        click(button.toLatin1().constData());
        QCOMPARE(count(), result);
    }

    void heights_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("lifetime");
        QTest::addColumn<int>("height");
        // The base height is 160 and each shown section adds 60: 160 + 60 = 220 with auto reset,
        // 280 with the lifetime too.
        QTest::newRow("neither") << 0 << false << false << 160;
        QTest::newRow("auto reset") << 0 << true << false << 220;
        QTest::newRow("both") << 0 << true << true << 280;
        QTest::newRow("link choice only, flags never set") << 1 << false << false << 160;
    }
    void heights()
    {
        QFETCH(int, type);
        QFETCH(bool, restore);
        QFETCH(bool, lifetime);
        QFETCH(int, height);
        // init has already built a setRestore popup; the type is given to the constructor, so
        // another type needs a new one.
        make(QWidgetSetCanRestore::SetType(type));
        // The second type is left with its flags untouched, which checks that both sections start
        // hidden there.
        if (type == 0) {
            m_popup->setCanRestoreVisible(restore);
            m_popup->setLifetimeVisible(lifetime);
        }
        m_popup->showNormal();
        QCOMPARE(m_popup->height(), height);
        // The inner parts follow the popup: at 160 the frame is 159 high and the layout area 129.
        QCOMPARE(child<QWidget>("frame")->height(), height - 1);
        QCOMPARE(child<QWidget>("verticAllayoutWidget")->height(), height - 31);
        QCOMPARE(child<QWidget>("widget_restore")->isVisible(), restore);
        QCOMPARE(child<QWidget>("widget_lifetime")->isVisible(), lifetime);
    }
};

QTEST_MAIN(tst_QWidgetSetCanRestore)
#include "tst_QWidgetSetCanRestore.moc"
