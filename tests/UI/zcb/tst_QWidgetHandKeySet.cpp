/*
 * Drives the key and LED page of a main panel through its real buttons and pop-up, and compares
 * what the page shows with the manager's records and the KeyInfo rows in the database. Most tests
 * build a FixtureProject, then a Page, which loads its own manager before the widget is made on
 * it; locals go in reverse order, so page and manager are gone before the fixture. An edit runs
 * from a click on a label or button, through a choice in the pop-up and its OK button, to the
 * stored row, and may then be undone. The last two tests cover a page without a usable manager.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"

#include "Manager/handKeyManager.h"
#include "UI/zcb/KeyColourButton.h"
#include "UI/zcb/QWidgetHandKeyDefineLumox.h"
#include "UI/zcb/QWidgetHandKeySet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The zone stays text because its leading zeros count: "000002" is compared as written.
struct Row
{
    int keyType;
    QString zone;
    int devNum;
};

// The stored KeyInfo row of key or LED `id` of ZCP1 of the main panel.
Row storedRow(eumHandKey type, int id)
{
    QSqlQuery query(TempProject::db());
    query.prepare("select KeyType, ZoneNo, DeviceNumber from KeyInfo where ControllerID = ? and PanelNo = 1 "
                  "and KeyNo = ? and Type = ?");
    // Values bind by position, so the order must follow the question marks: controller, number,
    // type. The type is needed because a key and an LED can share a number, as key 12 and LED 12
    // do.
    query.addBindValue(int(FixtureProject::MainId));
    query.addBindValue(id);
    query.addBindValue(int(type));
    // A failed query and a missing row both give keyType -1, which cannot pass for the 0 that the
    // tests expect of an undefined key or LED.
    if (!query.exec() || !query.next())
        return {-1, QString(), -1};
    return {query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()};
}

// The page on the main panel's ZCP1, shown.
struct Page
{
    // The page works on this manager. The destructor body deletes the page before the members are
    // destroyed, so the manager outlives it here.
    handKeyManager manager;
    QWidgetHandKeySet* page = nullptr;
    // With load false the page stays null, so a test can change the manager's lists first. It must
    // then call make() before using the other helpers, which dereference the page.
    explicit Page(bool load = true)
    {
        manager.initData(FixtureProject::MainId, 1);
        if (load)
            make();
    }
    ~Page() { delete page; }
    void make()
    {
        page = new QWidgetHandKeySet(&manager);
        page->resize(1000, 700);
        page->show();
        // On failure QVERIFY leaves only make(), not the calling test. The wait matters because
        // simulated clicks, visibility checks and grabs need a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }
    QPushButton* button(const QString& name) const { return page->findChild<QPushButton*>(name); }
    // findChild looks through the object tree whether or not a widget is shown, so this returns
    // the pop-up while it is closed too. Tests therefore ask isVisible() to tell open from closed.
    QWidget* popup() const { return page->findChild<QWidgetHandKeyDefineLumox*>(); }
    template <class T> T* popupChild(const char* name) const { return popup()->findChild<T*>(name); }
    bool areasEnabled() const
    {
        // Both areas have to be enabled for true, so a negated check already holds when one of
        // them is disabled.
        return page->findChild<QWidget*>("widget_led")->isEnabled() && page->findChild<QWidget*>("widget_key")->isEnabled();
    }
};

// The style sheet a lamp or key button is drawn as: a key's colour as the
// "background-color" that draws it the same.
QString styleOf(QPushButton* button)
{
    // A button that is no KeyColourButton, such as a lamp, gives null here and is judged by its
    // own style sheet.
    auto* key = qobject_cast<KeyColourButton*>(button);
    if (!key)
        return button->styleSheet();
    const QColor colour = key->background();
    // No valid colour means the key has no background of its own. The null string compares equal
    // to the "" in the expected rows.
    if (!colour.isValid())
        return QString();
    // The expected strings name white, and the comparison is by text, so rgb(255, 255, 255) would
    // not match although it draws the same colour.
    if (colour == Qt::white)
        return "background-color: white;";
    return QString("background-color: rgb(%1, %2, %3);").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

class tst_QWidgetHandKeySet : public QObject
{
    Q_OBJECT
private slots:

    // Records to label text, lamp or key style and enabled state.
    void labelsAndStyles()
    {
        struct Case
        {
            eumHandKey type;
            int n;
            eumHandKeyType fn;
            // Kept as a plain int and cast on use, because the text it leads to depends on fn: 12
            // reads "Start/Stop" for an action, while 1 reads "ALARM" for a zone.
            int action;
            const char* zone;
            const char* devNum;
            int devType;
            eumLightColor color;
            const char* label;
            const char* style;  // of the lamp or key button
            bool labelEnabled;
        };
        // The look of an undefined LED. The row for LED 10 also carries a zone, a device and red,
        // yet expects this grey: leftover fields must not show once the function is HK_UNDEFINE.
        const char* grey = "background-color: rgb(220, 220, 220);border-radius:10px;";
        // The rows fix how the second label line is built. A status joins zone and device directly
        // ("000012005"), an action puts a dash between them ("000002-007"). Device "000" and zones
        // "000" or "" turn into "*", but zone "000000" is kept. The device type has at least two
        // digits: 3 gives "03", 120 stays "120".
        const Case cases[] = {
            {LED, 3, HK_DEVICE, 4, "000012", "005", 3, COLOR_RED, "Start\n000012005 03",
             "background-color: red;border-radius:10px;", true},
            {LED, 4, HK_DEVICE, 9, "000012", "000", 120, COLOR_GREEN, "Trouble Off\n000012* 120",
             "background-color: rgb(0, 255, 0);border-radius:10px;", true},
            {LED, 5, HK_ACTION, 12, "000", "*", 94, COLOR_YELLOW, "Start/Stop\n*-* 94",
             "background-color: yellow;border-radius:10px;", true},
            {LED, 6, HK_ACTION, 26, "000002", "007", 5, COLOR_RED, "Silenced\n000002-007 05",
             "background-color: red;border-radius:10px;", true},
            {LED, 8, HK_ZONE, 1, "000012", "", 0, COLOR_RED, "ALARM\n000012",
             "background-color: red;border-radius:10px;", true},
            {LED, 9, HK_ZONE, 3, "000013", "", 0, COLOR_GREEN, "FAULT/DISABLE\n000013",
             "background-color: rgb(0, 255, 0);border-radius:10px;", true},
            {LED, 10, HK_UNDEFINE, 4, "000012", "005", 3, COLOR_RED, "Undefined", grey, true},
            {LED, 11, HK_LINKAGE, 0, "", "", 0, COLOR_RED, "Used in Cause&Effect Matrix",
             "background-color: red;border-radius:10px;", false},
            {KEY, 2, HK_ACTION, 13, "", "*", 3, COLOR_NONE, "Disable/Enable\n*-* 03", "", true},
            {KEY, 3, HK_ACTION, 12, "000000", "005", 3, COLOR_NONE, "Start/Stop\n000000-005 03", "", true},
            {KEY, 4, HK_ZONE, 0, "000012", "", 0, COLOR_NONE, "Sounder\n Z:000012", "", true},
            {KEY, 5, HK_LINKAGE, 0, "", "", 0, COLOR_NONE, "Used in Cause&Effect Matrix",
             "background-color: rgb(220, 220, 220);", false},
            {KEY, 6, HK_UNDEFINE, 0, "", "", 0, COLOR_NONE, "Undefined", "background-color: white;", true},
        };
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        Page p;
        for (const Case& c : cases) {
            HKPtr hk = c.type == LED ? p.manager.getLedVal(c.n) : p.manager.getKeyVal(c.n);
            QVERIFY(hk);
            hk->keyDefineType = c.fn;
            hk->keyActionType = eumHandKeyActionType(c.action);
            hk->zone = c.zone;
            hk->devNum = c.devNum;
            hk->devType = c.devType;
            hk->color = c.color;
            // The checks below follow at once, without running the event loop, so the redraw has
            // to be finished when saveValue returns.
            QVERIFY(p.manager.saveValue(QVariant::fromValue(hk))); // redraws through the refresh
            const QString name = c.type == LED ? "LED_%1" : "Key_%1";
            QPushButton* label = p.button(QString("pbLabel" + name).arg(c.n));
            QPushButton* main = p.button(QString("pushButton" + name).arg(c.n));
            QCOMPARE(label->text(), QString(c.label));
            QCOMPARE(styleOf(main), QString(c.style));
            QCOMPARE(label->isEnabled(), c.labelEnabled);
            // A key's main button stays enabled whatever its function, while a lamp follows its
            // label. For linkage, key 5 gives true || false, so enabled, and LED 11 gives false ||
            // false, so disabled.
            QCOMPARE(main->isEnabled(), c.type == KEY || c.labelEnabled);
        }
        // A linkage LED or key opens nothing, the key button although enabled.
        QTest::mouseClick(p.button("pushButtonKey_5"), Qt::LeftButton);
        QVERIFY(!p.popup()->isVisible());
        QVERIFY(p.areasEnabled());
        // The fixture's key 1 is a zone sounder; an untouched LED is grey.
        QCOMPARE(p.button("pbLabelKey_1")->text(), QString("Sounder\n Z:000001"));
        QCOMPARE(p.button("pushButtonLED_40")->styleSheet(), QString(grey));
    }

    // The keys look as their style sheets drew them, free (white), the
    // formula's (gray) and defined, enabled or not, pressed or not.
    void keysLookAsTheirStyleSheets()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        Page p;
        // Picked by n % 3: key 1 is grey, key 2 has no colour, key 3 is white, and so on round.
        const QColor colours[] = {Qt::white, QColor(220, 220, 220), QColor()};
        for (int n = 1; n <= 20; ++n) {
            auto* key = qobject_cast<KeyColourButton*>(p.button(QString("pushButtonKey_%1").arg(n)));
            QVERIFY(key);
            key->setBackground(colours[n % 3]);
            // Keys 16 to 20 are drawn pressed. Their remainders run 1, 2, 0, 1, 2, so each of the
            // three colours is seen both pressed and released.
            key->setDown(n > 15);
        }
        for (bool enabled : {true, false}) {
            p.page->findChild<QWidget*>("widget_key")->setEnabled(enabled);
            // First picture: the keys painted from their background colour. The second, below, has
            // the same keys drawn by style sheets instead, and the two must match pixel for pixel.
            const QImage shown = p.page->grab().toImage();
            for (int n = 1; n <= 20; ++n) {
                auto* key = qobject_cast<KeyColourButton*>(p.button(QString("pushButtonKey_%1").arg(n)));
                // styleOf reads the background colour, so the sheet must be set before the next
                // line clears that colour.
                key->setStyleSheet(styleOf(key));
                key->setBackground(QColor());
            }
            const QImage styled = p.page->grab().toImage();
            // Two null images would compare equal, so a grab that gave nothing must be ruled out
            // first.
            QVERIFY(!shown.isNull());
            QVERIFY2(shown == styled, enabled ? "enabled" : "disabled");
            for (int n = 1; n <= 20; ++n) {
                auto* key = qobject_cast<KeyColourButton*>(p.button(QString("pushButtonKey_%1").arg(n)));
                // Puts the colours back and drops the sheets, so that the disabled pass starts
                // from the same state as the enabled one.
                key->setStyleSheet(QString());
                key->setBackground(colours[n % 3]);
            }
        }
    }

    // LED 12 edited through the pop-up: stored, undo entry "32", undone.
    void editLedThenUndo()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        Page p;
        // Connected before the first click, so the count of 1 checked further down also shows that
        // the cancelled pop-up raised no signal.
        QSignalSpy undoEnabled(&p.manager, &dbManager::sigUndoEnabled);
        QTest::mouseClick(p.button("pbLabelLED_12"), Qt::LeftButton);
        QVERIFY(p.popup()->isVisible());
        QVERIFY(!p.areasEnabled());
        QCOMPARE(p.popupChild<QLabel>("labSetTitle")->text(), QString("LED 12"));
        // Cancel: nothing stored, no undo entry.
        QTest::mouseClick(p.popupChild<QPushButton>("btn_cancel"), Qt::LeftButton);
        QVERIFY(!p.popup()->isVisible());
        QVERIFY(p.areasEnabled());
        QVERIFY(!p.manager.canUndo());
        QCOMPARE(storedRow(LED, 12).keyType, 0);

        // The second opening goes through the lamp button, the first went through the label; both
        // have to lead to the same pop-up.
        QTest::mouseClick(p.button("pushButtonLED_12"), Qt::LeftButton);
        auto* function = p.popupChild<QComboBox>("comboBox_function");
        function->setCurrentIndex(function->findData(HK_ZONE));
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user. It is
        // emitted by hand so that the pop-up reacts as it would to a real choice.
        emit function->activated(function->currentIndex());
        auto* zone = p.popupChild<QComboBox>("comboBox_zone_zoneNum");
        zone->setCurrentIndex(zone->findText("000002"));
        QTest::mouseClick(p.popupChild<QPushButton>("btn_ok"), Qt::LeftButton);
        QVERIFY(p.areasEnabled());
        // No event was picked in the pop-up, so "ALARM" is what a zone LED gets when only its zone
        // is chosen.
        QCOMPARE(p.button("pbLabelLED_12")->text(), QString("ALARM\n000002"));
        QCOMPARE(p.button("pushButtonLED_12")->styleSheet(), QString("background-color: red;border-radius:10px;"));
        const Row row = storedRow(LED, 12);
        QCOMPARE(row.keyType, int(HK_ZONE));
        QCOMPARE(row.zone, QString("000002"));
        QVERIFY(p.manager.canUndo());
        QCOMPARE(undoEnabled.count(), 1);

        // Keys and LEDs share one map: key 12 is under "12", LED 12 under "32", which is 20 + 12.
        // Undo has to restore the label, the stored row and the right map entry, so both entries
        // are checked for their type afterwards.
        p.manager.undo();
        QCOMPARE(p.button("pbLabelLED_12")->text(), QString("Undefined"));
        QCOMPARE(storedRow(LED, 12).keyType, 0);
        // The copy went back under the LED's row key, not the key's.
        QCOMPARE(p.manager.m_mapData.value("32").value<HKPtr>()->type, LED);
        QCOMPARE(p.manager.m_mapData.value("12").value<HKPtr>()->type, KEY);
        QCOMPARE(p.manager.getLedVal(12)->keyDefineType, HK_UNDEFINE);
    }

    // A record read back with a type the settings lack is kept as it was by
    // OK without a change, which takes no Back entry.
    void unknownTypeKeptInStore()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // Written before Page is made, because its constructor calls initData and the pop-up must
        // open on a record that already holds device type 77.
        QVERIFY(TempProject::exec("update KeyInfo set KeyType = 1, DeviceType = 77, ZoneNo = '000001', "
                                  "DeviceNumber = 1, KeyEventType = 9 where ControllerID = ? and PanelNo = 1 "
                                  "and KeyNo = 14 and Type = ?",
                                  {int(FixtureProject::MainId), int(LED)}));
        Page p;
        QTest::mouseClick(p.button("pbLabelLED_14"), Qt::LeftButton);
        QTest::mouseClick(p.popupChild<QPushButton>("btn_ok"), Qt::LeftButton);
        QVERIFY(!p.popup()->isVisible());
        QCOMPARE(TempProject::scalar("select DeviceType from KeyInfo where ControllerID = ? and PanelNo = 1 "
                                     "and KeyNo = 14 and Type = ?", {int(FixtureProject::MainId), int(LED)}),
                 77);
        QCOMPARE(storedRow(LED, 14).keyType, int(HK_DEVICE));
        // OK again changes nothing stored (the first gave the LED its colour).
        const int entries = p.manager.undoCount();
        QTest::mouseClick(p.button("pbLabelLED_14"), Qt::LeftButton);
        QTest::mouseClick(p.popupChild<QPushButton>("btn_ok"), Qt::LeftButton);
        QVERIFY(!p.popup()->isVisible());
        QCOMPARE(p.manager.undoCount(), entries);
    }

    // Accepted numbers are padded to six digits, so "2" is stored as "000002". The rows for 100
    // and 101 sit on either side of the last zone of the project, and 0 is refused although it is
    // a number.
    void typedZone_data()
    {
        QTest::addColumn<int>("fn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");    // the zone stored; empty: refused
        QTest::newRow("zone page, 2") << int(HK_ZONE) << "2" << "000002";
        QTest::newRow("zone page, 000100") << int(HK_ZONE) << "000100" << "000100";
        QTest::newRow("zone page, 999999") << int(HK_ZONE) << "999999" << "";
        QTest::newRow("zone page, 101") << int(HK_ZONE) << "101" << "";
        QTest::newRow("zone page, 0") << int(HK_ZONE) << "0" << "";
        QTest::newRow("status page, 999999") << int(HK_DEVICE) << "999999" << "";
        QTest::newRow("action page, 999999") << int(HK_ACTION) << "999999" << "";
        QTest::newRow("action page, 12") << int(HK_ACTION) << "12" << "000012";
    }
    // A typed zone outside the project's zones is refused with a message.
    void typedZone()
    {
        QFETCH(int, fn);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // In place before OK is pressed, since a refusal opens a message box; the driver keeps the
        // boxes for the checks at the end.
        ModalDriver driver;
        Page p;
        const Row before = storedRow(LED, 15);
        QTest::mouseClick(p.button("pbLabelLED_15"), Qt::LeftButton);
        auto* function = p.popupChild<QComboBox>("comboBox_function");
        function->setCurrentIndex(function->findData(fn));
        emit function->activated(function->currentIndex());
        // The status page also needs a device type and number. They are filled in so that the zone
        // is the only thing left to refuse.
        if (fn == HK_DEVICE) {
            auto* types = p.popupChild<QComboBox>("comboBox_dev_devType");
            types->setCurrentIndex(types->findData(1));
            p.popupChild<QComboBox>("comboBox_dev_devNum")->setEditText("001");
        }
        const char* name = fn == HK_ZONE ? "comboBox_zone_zoneNum"
                                         : fn == HK_DEVICE ? "comboBox_dev_zoneNum" : "comboBox_action_zoneNum";
        QLineEdit* zone = p.popupChild<QComboBox>(name)->lineEdit();
        zone->clear();
        QTest::keyClicks(zone, typed);
        // An editable combo box may complete the text while it is typed and leaves the added tail
        // selected. Deleting that tail leaves just what was typed: a "0" completed to a listed
        // zone becomes "0" again.
        if (zone->hasSelectedText())
            QTest::keyClick(zone, Qt::Key_Delete);
        // Set again after the zone was typed, so that the number is "001" when OK is pressed,
        // whatever the zone box did to it.
        if (fn == HK_DEVICE)
            p.popupChild<QComboBox>("comboBox_dev_devNum")->setEditText("001");
        QTest::mouseClick(p.popupChild<QPushButton>("btn_ok"), Qt::LeftButton);
        if (stored.isEmpty()) {
            QCOMPARE(driver.boxes().size(), 1);
            // The message quotes the text as typed, not padded: "101" and not "000101". The pop-up
            // stays open for a correction and the stored row keeps its values.
            QCOMPARE(driver.boxes().at(0).text, QString("Zone \"%1\" is not a zone of this project.").arg(typed));
            QVERIFY(p.popup()->isVisible());
            QCOMPARE(storedRow(LED, 15).keyType, before.keyType);
            QCOMPARE(storedRow(LED, 15).zone, before.zone);
        } else {
            QVERIFY(driver.boxes().isEmpty());
            QVERIFY(!p.popup()->isVisible());
            QCOMPARE(storedRow(LED, 15).keyType, fn);
            QCOMPARE(storedRow(LED, 15).zone, stored);
        }
    }

    // The counterpart of editLedThenUndo for a key: the title says "Button", the colour frame is
    // hidden, and undo has to restore map entry "12" while the LED under "32" stays an LED.
    void editKeyUsesItsNumber()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        Page p;
        QTest::mouseClick(p.button("pbLabelKey_12"), Qt::LeftButton);
        QCOMPARE(p.popupChild<QLabel>("labSetTitle")->text(), QString("Button 12"));
        QVERIFY(!p.popupChild<QWidget>("frame_color")->isVisible());
        auto* function = p.popupChild<QComboBox>("comboBox_function");
        function->setCurrentIndex(function->findData(HK_ACTION));
        emit function->activated(function->currentIndex());
        QTest::mouseClick(p.popupChild<QPushButton>("btn_ok"), Qt::LeftButton);
        QCOMPARE(storedRow(KEY, 12).keyType, int(HK_ACTION));
        p.manager.undo();
        QCOMPARE(storedRow(KEY, 12).keyType, 0);
        QCOMPARE(p.manager.m_mapData.value("12").value<HKPtr>()->keyDefineType, HK_UNDEFINE);
        QCOMPARE(p.manager.m_mapData.value("32").value<HKPtr>()->type, LED);
        QCOMPARE(p.button("pbLabelKey_12")->text(), QString("Undefined"));
    }

    // A manager without exactly 20 keys gives no key records.
    void nineteenKeys()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // The page is made only after a key has been removed, so it meets a list of 19 from the
        // start.
        Page p(false);
        p.manager.m_listKey.removeLast();
        p.make();
        // Key 1 is a zone sounder in the fixture, yet it too must read "Undefined": a list of the
        // wrong length is not used even for the keys it still holds.
        for (int n = 1; n <= 20; ++n) {
            QCOMPARE(p.button(QString("pbLabelKey_%1").arg(n))->text(), QString("Undefined"));
            QCOMPARE(styleOf(p.button(QString("pushButtonKey_%1").arg(n))), QString("background-color: white;"));
        }
        QCOMPARE(p.button("pbLabelKey_1")->isEnabled(), true);
        // The label is enabled but has no record behind it, so the click must neither open the
        // pop-up nor disable the areas.
        QTest::mouseClick(p.button("pbLabelKey_1"), Qt::LeftButton);
        QVERIFY(!p.popup()->isVisible());
        QVERIFY(p.areasEnabled());
    }

    // A page kept hidden until the editor area is next filled may outlive
    // the node's manager: it then does nothing.
    void outlivesItsManager()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // On the heap, so that it can be deleted while the page, a local object, lives on.
        auto* manager = new handKeyManager;
        manager->initData(FixtureProject::MainId, 1);
        QWidgetHandKeySet page(manager);
        page.show();
        page.hide();
        delete manager;
        // click() triggers an enabled button even when its window is hidden, so the slots do run
        // with the manager gone.
        page.findChild<QPushButton*>("pbLabelLED_1")->click();
        page.findChild<QPushButton*>("pushButtonKey_1")->click();
        QVERIFY(!page.findChild<QWidgetHandKeyDefineLumox*>()->isVisible());
        QVERIFY(page.findChild<QWidget*>("widget_led")->isEnabled());
        // The label still has the text drawn while the manager was alive; it is not cleared.
        QCOMPARE(page.findChild<QPushButton*>("pbLabelKey_1")->text(), QString("Sounder\n Z:000001"));
    }

    // Not a key panel manager: the bare form, nothing wired.
    void otherManager()
    {
        // A plain dbManager needs no project, so there is no fixture. The texts checked below,
        // "40" and an empty label, are those the form has before records are drawn on it.
        dbManager other;
        QWidgetHandKeySet page(&other);
        QVERIFY(!page.findChild<QWidgetHandKeyDefineLumox*>());
        QCOMPARE(page.findChild<QPushButton*>("pushButtonLED_40")->text(), QString("40"));
        QCOMPARE(page.findChild<QPushButton*>("pbLabelLED_40")->text(), QString());
    }
};

// The test class is defined in this source file, so its moc output has to be included here for the
// meta-object code to be built.
QTEST_MAIN(tst_QWidgetHandKeySet)
#include "tst_QWidgetHandKeySet.moc"
