/*
 * Drives the Lumox key and LED pop-up through its own child widgets and checks what it shows, what
 * it writes into a record and what it signals. One helper builds a record with fixed values;
 * another hosts the pop-up on a visible page, fills in its inputs and collects its answers.
 * Widgets are found by object name, so renaming one in the form breaks the tests at run time, not
 * at compile time. The project fixture is created before the first pop-up and shared by all tests,
 * and nothing here resets its data in between.
 */
#include "FixtureProject.h"
#include "WidgetTexts.h"

#include "Manager/deviceTypeManager.h"
#include "UI/zcb/QWidgetHandKeyDefineLumox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

// QTest::addColumn and QFETCH pass values through QVariant, so the enum has to be a known metatype
// before okWrites_data can use it as a column.
Q_DECLARE_METATYPE(eumHandKey)

namespace {

// The values set here are the baseline for the expected rows of okWrites: a field the pop-up must
// leave alone still reads zone 000001, device 001, type 1, action 12 or colour 2 afterwards.
HKPtr record(eumHandKey type, int id, eumHandKeyType fn = HK_UNDEFINE)
{
    HKPtr hk(new HandKey);
    hk->zcbId = 1;
    hk->id = id;
    hk->type = type;
    hk->keyDefineType = fn;
    hk->keyActionType = HKACTION_START;
    hk->zone = "000001";
    hk->devNum = "001";
    hk->devType = 1;
    hk->color = COLOR_YELLOW;
    return hk;
}

// The pop-up as a child of a page, shown.
struct Popup
{
    // The member order matters. The page is built first because it is the parent of the pop-up,
    // and the pop-up before the spy that connects to it. On destruction the spy goes first, then
    // the page deletes the pop-up as its child.
    QWidget page;
    QWidgetHandKeyDefineLumox* popup = new QWidgetHandKeyDefineLumox(&page);
    QSignalSpy answers{popup, &QWidgetHandKeyDefineLumox::sendOk};
    Popup()
    {
        page.resize(900, 700);
        // A child widget counts as visible only when its parents are shown too, so the isVisible
        // checks in the tests depend on this call.
        page.show();
    }
    void show(const HKPtr& hk)
    {
        // Keys and LEDs enter the pop-up through different setters, so the record's type decides
        // which lists and fields the test gets to see.
        if (hk->type == KEY)
            popup->setKey(hk);
        else
            popup->setLed(hk);
        popup->show();
    }
    // Combo boxes are the default because they are looked up most. findChild returns null for an
    // unknown name or a wrong type, and the callers use the result without a check.
    template <class T = QComboBox> T* child(const char* name) { return popup->findChild<T*>(name); }
    void chooseFunction(int fn)
    {
        QComboBox* function = child("comboBox_function");
        function->setCurrentIndex(function->findData(fn));
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so
        // the signal is sent by hand to imitate that pick.
        emit function->activated(function->currentIndex());
    }
    void choose(const char* combo, const QString& text)
    {
        QComboBox* box = child(combo);
        // findText looks for the exact text here. A missing entry gives -1, which clears the
        // selection instead of stopping the test.
        box->setCurrentIndex(box->findText(text));
    }
    void type(const char* combo, const QString& text)
    {
        QComboBox* box = child(combo);
        // The old text is removed first, because the key clicks would otherwise be added to what
        // the field already holds.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), text);
    }
    void ok() { QTest::mouseClick(child<QPushButton>("btn_ok"), Qt::LeftButton); }
};

} // namespace

// Qt Test runs the private slots one by one. Apart from the fixture they share no state, as the
// tests build their own pop-up and records.
class tst_QWidgetHandKeyDefineLumox : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FixtureProject> m_fixture;

private slots:
    void initTestCase()
    {
        m_fixture.reset(new FixtureProject);
        // When this check fails in initTestCase, Qt Test skips the test functions, so none of them
        // runs without a valid project.
        QVERIFY(m_fixture->isValid());
    }
    void cleanupTestCase() { m_fixture.reset(); }

    // What OK writes, by function and record kind.
    void okWrites_data()
    {
        QTest::addColumn<eumHandKey>("kind");
        QTest::addColumn<int>("shownFn");   // the record's function when shown
        QTest::addColumn<int>("fn");        // chosen; -1 keeps what was shown
        QTest::addColumn<QStringList>("edits"); // combo=text (chosen) or combo:text (typed)
        // Numbers are compared as text, because zone and device number are strings whose leading
        // zeros count.
        QTest::addColumn<QStringList>("expected"); // fn, zone, devNum, devType, action, colour

        // With zone and device left untouched after the function is chosen, both mean all: the
        // zone is written as an empty string and the device number as an asterisk, although the
        // record came in with 000001 and 001.
        QTest::newRow("LED action, all and all") << LED << 0 << 3 << QStringList{"comboBox_action_devType=03 "}
                                                 << QStringList{"3", "", "*", "3", "12", "1"};
        // Typed numbers are padded with zeros to the stored width, six digits for a zone and three
        // for a device: 12 becomes 000012 and 5 becomes 005.
        QTest::newRow("LED action, typed") << LED << 0 << 3
                                           << QStringList{"comboBox_action_zoneNum:12", "comboBox_action_devNum:5",
                                                          "comboBox_action_event=Disable/Enable"}
                                           << QStringList{"3", "000012", "005", "1", "13", "1"};
        QTest::newRow("LED status") << LED << 0 << 1
                                    << QStringList{"comboBox_dev_devType=04 ", "comboBox_dev_zoneNum=000001",
                                                   "comboBox_dev_devNum=002", "comboBox_dev_event=Fault Off"}
                                    << QStringList{"1", "000001", "002", "4", "9", "1"};
        // A zone function replaces only the zone and the action. Device number 001 and type 1 are
        // still those of the incoming record.
        QTest::newRow("LED zone indication") << LED << 0 << 2
                                             << QStringList{"comboBox_zone_zoneNum=000002", "comboBox_zone_event=Test"}
                                             << QStringList{"2", "000002", "001", "1", "31", "1"};
        QTest::newRow("key zone sounder keeps its action") << KEY << 0 << 2 << QStringList{"comboBox_zone_zoneNum=000002"}
                                                           << QStringList{"2", "000002", "001", "1", "12", "2"};
        // Setting an LED to undefined writes colour 0 even though okWrites ticks red before OK.
        // Zone, device and action stay as they were.
        QTest::newRow("LED undefined clears the colour") << LED << 1 << 0 << QStringList{}
                                                         << QStringList{"0", "000001", "001", "1", "12", "0"};
        QTest::newRow("key undefined keeps the colour") << KEY << 3 << 0 << QStringList{}
                                                        << QStringList{"0", "000001", "001", "1", "12", "2"};
        // No function is chosen here, so OK acts on the record as shown: function 4 is written
        // back as 0, while action 18 survives.
        QTest::newRow("broadcast stores undefined") << LED << 4 << -1 << QStringList{}
                                                    << QStringList{"0", "000001", "001", "1", "18", "0"};
        QTest::newRow("function 6 shown undefined") << KEY << 6 << -1 << QStringList{}
                                                    << QStringList{"0", "000001", "001", "1", "12", "2"};
    }
    void okWrites()
    {
        QFETCH(eumHandKey, kind);
        QFETCH(int, shownFn);
        QFETCH(int, fn);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, expected);

        Popup p;
        const HKPtr hk = record(kind, 5, eumHandKeyType(shownFn));
        // The broadcast row needs an action of its own kind; the expected 18 shows that OK does
        // not replace it with the baseline 12.
        if (shownFn == HK_BROADCAST)
            hk->keyActionType = HKACTION_EVAC;
        p.show(hk);
        // Rows with -1 check the page instead of choosing a function: a broadcast record opens
        // page 4, function 6 falls back to page 0.
        if (fn >= 0)
            p.chooseFunction(fn);
        else
            QCOMPARE(p.child<QStackedWidget>("stackedWidget")->currentIndex(), shownFn == HK_BROADCAST ? 4 : 0);
        for (const QString& edit : edits) {
            // The separator decides how an edit is made. A colon sends key clicks to the line
            // edit, an equals sign picks a list entry, so neither character may occur in the texts
            // themselves.
            const bool typed = edit.contains(':');
            const QStringList parts = edit.split(typed ? ':' : '=');
            if (typed) {
                p.type(qPrintable(parts[0]), parts[1]);
            } else {
                QComboBox* box = p.child(qPrintable(parts[0]));
                // Device types are listed as number, blank and name, so a row can give just the
                // number. The blank in "03 " ends the number and keeps the match from depending on
                // the name.
                const int index = box->findText(parts[1], Qt::MatchStartsWith);
                QVERIFY2(index >= 0, qPrintable(edit));
                box->setCurrentIndex(index);
            }
        }
        // Red differs from the yellow of the baseline, so a result of 1 proves that the colour was
        // taken from the radio button.
        if (kind == LED)
            p.child<QRadioButton>("radioButton_red")->setChecked(true);
        p.ok();
        QVERIFY(!p.popup->isVisible());
        QCOMPARE(p.answers.count(), 1);
        QCOMPARE(p.answers.at(0).at(0).toBool(), true);
        // The signal carries the very record that was passed in, edited in place, so this compares
        // pointers and not contents.
        QCOMPARE(p.answers.at(0).at(1).value<HKPtr>(), hk);
        const HKPtr undo = p.answers.at(0).at(2).value<HKPtr>();
        QVERIFY(undo && undo != hk);
        // The third argument is a separate record that still holds the function from before the
        // edit. For the broadcast row it has 4 while the edited record has 0.
        QCOMPARE(int(undo->keyDefineType), shownFn);
        const QStringList got = {QString::number(hk->keyDefineType), hk->zone, hk->devNum, QString::number(hk->devType),
                                 QString::number(hk->keyActionType), QString::number(hk->color)};
        QCOMPARE(got, expected);
    }

    // Refused and cancelled edits change nothing.
    void refusedAndCancelled()
    {
        Popup p;
        const HKPtr hk = record(LED, 7);
        p.show(hk);
        p.chooseFunction(HK_DEVICE);
        p.choose("comboBox_dev_zoneNum", "000001");
        // An empty device number makes OK refuse: the pop-up stays open, no answer is sent and the
        // record still has its old function.
        p.child("comboBox_dev_devNum")->lineEdit()->clear();
        p.ok();
        QVERIFY(p.popup->isVisible());
        QCOMPARE(p.answers.count(), 0);
        QCOMPARE(hk->keyDefineType, HK_UNDEFINE);

        QTest::mouseClick(p.child<QPushButton>("btn_cancel"), Qt::LeftButton);
        QVERIFY(!p.popup->isVisible());
        QCOMPARE(p.answers.count(), 1);
        QCOMPARE(p.answers.at(0).at(0).toBool(), false);
        // Cancel also answers, once, but with false and a null record, so a receiver has to look
        // at the flag before using the record.
        QVERIFY(!p.answers.at(0).at(1).value<HKPtr>());
        QCOMPARE(hk->keyDefineType, HK_UNDEFINE);
        QCOMPARE(hk->color, COLOR_YELLOW);
    }

    // The operation list follows the device type and the record's kind.
    void operations()
    {
        // Type 94 gives an LED two separate operations and a key a single combined one, while type
        // 3 offers both kinds the same list.
        struct Case { eumHandKey kind; int devType; QStringList items; };
        const Case cases[] = {
            {LED, 94, {"Resound", "Silenced"}},
            {KEY, 94, {"Silence/Resound"}},
            {LED, 3, {"Start/Stop", "Disable/Enable"}},
            {KEY, 3, {"Start/Stop", "Disable/Enable"}},
        };
        for (const Case& c : cases) {
            Popup p;
            p.show(record(c.kind, 1));
            p.chooseFunction(HK_ACTION);
            QComboBox* type = p.child("comboBox_action_devType");
            // Selecting the type refills the operation list, so the type has to be set before the
            // list is read. The first operation is expected to be selected afterwards.
            type->setCurrentIndex(type->findData(c.devType));
            QCOMPARE(comboTexts(p.child("comboBox_action_event")), c.items);
            QCOMPARE(p.child("comboBox_action_event")->currentIndex(), 0);
        }
    }

    // What a shown record selects, and what the lists hold.
    void showsTheRecord()
    {
        Popup p;
        HKPtr hk = record(LED, 5, HK_ACTION);
        hk->devType = 94;
        hk->zone = "000077";
        // Device number 000 is displayed as all, like the asterisk that OK writes. The check after
        // Cancel makes sure that merely showing the record does not rewrite it.
        hk->devNum = "000";
        hk->keyActionType = HKACTION_STOP;
        hk->color = COLOR_GREEN;
        p.show(hk);
        QCOMPARE(p.child<QLabel>("labSetTitle")->text(), QString("LED 5"));
        QVERIFY(p.child<QWidget>("frame_color")->isVisible());
        QVERIFY(p.child<QRadioButton>("radioButton_green")->isChecked());
        QCOMPARE(comboTexts(p.child("comboBox_function")),
                 QStringList({"UNDEFINE", "Status", "Zone Indication", "Key Action"}));
        QCOMPARE(p.child("comboBox_function")->currentText(), QString("Key Action"));
        QCOMPARE(p.child<QStackedWidget>("stackedWidget")->currentIndex(), 3);
        QCOMPARE(p.child("comboBox_action_devType")->currentText(), QString("94 All Sounder"));
        QComboBox* zones = p.child("comboBox_action_zoneNum");
        QCOMPARE(zones->itemText(0), QString("all"));
        QCOMPARE(zones->itemText(1), QString("000077")); // missing: inserted after "all"
        QCOMPARE(zones->currentIndex(), 1);
        QCOMPARE(p.child("comboBox_action_devNum")->currentText(), QString("all"));
        // For an LED with type 94 the stop action selects the second operation, which shows that
        // the selection follows the record and does not just default to the first entry.
        QCOMPARE(p.child("comboBox_action_event")->currentText(), QString("Silenced"));
        // Cancel leaves the record as it was.
        QTest::mouseClick(p.child<QPushButton>("btn_cancel"), Qt::LeftButton);
        QCOMPARE(hk->devNum, QString("000"));

        // A key: no colour, no zone status, its own function list.
        p.show(record(KEY, 9, HK_ZONE));
        // The same pop-up is used again after the LED, so these checks also prove that the colour
        // frame and the longer function list of the LED do not linger.
        QCOMPARE(p.child<QLabel>("labSetTitle")->text(), QString("Button 9"));
        QVERIFY(!p.child<QWidget>("frame_color")->isVisible());
        QVERIFY(!p.child("comboBox_zone_event")->isVisible());
        QCOMPARE(comboTexts(p.child("comboBox_function")), QStringList({"UNDEFINE", "Zone Sounder", "Key Action"}));
        QCOMPARE(p.child("comboBox_zone_zoneNum")->currentText(), QString("000001"));
    }

    // Undefined device types are not offered; the sounder pseudo type is.
    void deviceTypes()
    {
        deviceTypeManager types;
        types.initData(0, 0);
        for (const auto& t : QList<QPair<int, QString>>{{80, "UNDEFINE 80"}, {81, QString::fromUtf8("未定义")}}) {
            DevTypePtr type(new DeviceType);
            type->id = t.first;
            type->strName = t.second;
            type->strPicture = "00";
            // The types are stored before the pop-up exists, so its lists cannot have been filled
            // earlier. If saving failed, the check that 80 and 81 are absent would prove nothing.
            QVERIFY(types.saveValue(QVariant::fromValue(type)));
        }
        Popup p;
        p.show(record(LED, 1));
        const QStringList device = comboTexts(p.child("comboBox_dev_devType"));
        const QStringList action = comboTexts(p.child("comboBox_action_devType"));
        QVERIFY(device.contains("70 Fixture sounder"));
        QVERIFY(device.contains(QString("01 ") + config::instance()->devType2name(1)));
        for (const QString& text : device + action)
            QVERIFY2(!text.startsWith("80") && !text.startsWith("81"), qPrintable(text));
        // Each entry once; the grouping types 91 to 95 only where a type
        // stands for many devices (key actions), not for one device's status.
        QCOMPARE(action.filter(QRegularExpression("^9[1-5] ")).size(), 5);
        QCOMPARE(action.filter("94 All Sounder").size(), 1);
        QVERIFY(device.filter(QRegularExpression("^9[1-5] ")).isEmpty());
        // A set drops duplicates, so equal sizes mean that no entry occurs twice.
        QCOMPARE(action.toSet().size(), action.size());
        QStringList single = action;
        single.erase(std::remove_if(single.begin(), single.end(),
                                    [](const QString& t) { return t.contains(QRegularExpression("^9[1-5] ")); }),
                     single.end());
        // Without the grouping types the two lists must be equal as lists, which covers the order
        // of the entries as well as their content.
        QCOMPARE(single, device);
    }

    // OK without a change keeps a stored type the settings lack.
    void unknownTypeKept()
    {
        for (int fn : {int(HK_DEVICE), int(HK_ACTION)}) {
            Popup p;
            const HKPtr hk = record(LED, 4, eumHandKeyType(fn));
            hk->devType = 77;
            // The action is matched to the function, a fault state for device status and start for
            // a key action, so that only the device type is unknown to the pop-up.
            hk->keyActionType = fn == HK_DEVICE ? HKACTION_FAULT_ON : HKACTION_START;
            p.show(hk);
            const char* combo = fn == HK_DEVICE ? "comboBox_dev_devType" : "comboBox_action_devType";
            // Type 77 gets an entry of its own with the number as its data, which lets OK write
            // back 77 instead of some listed type.
            QCOMPARE(p.child(combo)->currentData().toInt(), 77);
            QVERIFY(p.child(combo)->currentText().startsWith("77 "));
            p.ok();
            QCOMPARE(p.answers.count(), 1);
            QCOMPARE(hk->devType, 77);
            QCOMPARE(int(hk->keyDefineType), fn);
        }
    }

    // The pop-up follows the mouse while its top-left corner stays on the page.
    void drag()
    {
        Popup p;
        p.popup->resize(200, 150);
        p.popup->move(100, 100);
        p.popup->show();
        QTest::mousePress(p.popup, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // A move event names no button as its cause and reports the held one in the buttons state,
        // so it is built by hand with the left button down.
        QMouseEvent move(QEvent::MouseMove, QPoint(55, 25), p.popup->mapToGlobal(QPoint(55, 25)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p.popup, &move);
        // The pointer went from (5, 5) to (55, 25), a shift of 50 and 20, which takes the corner
        // from (100, 100) to (150, 120).
        QCOMPARE(p.popup->pos(), QPoint(150, 120));
        QMouseEvent away(QEvent::MouseMove, QPoint(-200, 5), p.popup->mapToGlobal(QPoint(-200, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p.popup, &away);
        // This move would put the left edge at 150 - 200 - 5 = -55, outside the page, so the
        // pop-up keeps its last position.
        QCOMPARE(p.popup->pos(), QPoint(150, 120));
        QTest::mouseRelease(p.popup, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
};

// Supplies main with a QApplication, which widgets need. The moc include has to follow the class,
// because the Q_OBJECT class is defined in this source file and the generated code needs its
// definition.
QTEST_MAIN(tst_QWidgetHandKeyDefineLumox)
#include "tst_QWidgetHandKeyDefineLumox.moc"
