/*
 * Tests the key page of a VelaN panel, where numbered tiles stand in a grid and open one shared
 * pop-up. It goes from a single tile's text and click signal, through the grid and the labels of
 * stored records, to definitions made in the pop-up and read back from KeyInfo. A device is stored
 * as one number, loop times 1000 plus address, so loop 1 address 15 is 1015. The typed-value tests
 * check that loop, address and zone are held to what the panel and project have, and that a
 * refusal leaves the row alone.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "WidgetTexts.h"

#include "Manager/handKeyManager.h"
#include "Manager/loopsManager.h"
#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"
#include "UI/zcb_VelaN/QWidgetHandKeyItem.h"
#include "UI/zcb_VelaN/QWidgetHandKeySet_VelaN.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The stored KeyInfo row of key `id` of the VelaN panel's ZCP1.
QVariantList storedKey(int id)
{
    QSqlQuery query(TempProject::db());
    query.prepare("select KeyType, DeviceNumber, ZoneNo from KeyInfo where ControllerID = ? and PanelNo = 1 and KeyNo = ?");
    query.addBindValue(int(FixtureProject::VelaId));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return {};
    // A NULL DeviceNumber reads as 0 and a NULL ZoneNo as an empty string, so a cleared field
    // matches 0 and QString() in the expected lists. A missing row gives an empty list instead,
    // which matches none of them.
    return {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString()};
}

struct Page
{
    handKeyManager manager;
    QWidgetHandKeySet_VelaN* page;
    Page()
    {
        manager.setPanelType(CONTROLLER_VelaN);
        manager.initData(FixtureProject::VelaId, 1);
        page = new QWidgetHandKeySet_VelaN(&manager);
        page->resize(1239, 1018);
        page->show();
        // A window that is not exposed gives only a warning, and the test goes on to its own
        // checks.
        if (!QTest::qWaitForWindowExposed(page))
            qWarning("page not exposed");
    }
    // Runs before the members are destroyed, so the page goes while its manager still exists.
    ~Page() { delete page; }
    QWidgetHandKeyItem* tile(int k) const { return page->findChild<QWidgetHandKeyItem*>(QString("pbLabelKey_%1").arg(k)); }
    // The tiles have numbered names, but the buttons inside them share the names "pbLabelKey" and
    // "pushButtonKey". The search must therefore start at the tile and not at the page.
    QString text(int k) const { return tile(k)->findChild<QPushButton*>("pbLabelKey")->text(); }
    QWidgetHandKeyDefine_VelaN* popup() const { return page->findChild<QWidgetHandKeyDefine_VelaN*>(); }
    QComboBox* combo(const char* name) const { return popup()->findChild<QComboBox*>(name); }
    void click(int k) { QTest::mouseClick(tile(k)->findChild<QPushButton*>("pbLabelKey"), Qt::LeftButton); }
    void press(const char* button) { QTest::mouseClick(popup()->findChild<QPushButton*>(button), Qt::LeftButton); }
};

} // namespace

class tst_QWidgetHandKeySet_VelaN : public QObject
{
    Q_OBJECT
private slots:
    // A text breaks once, after 27 characters: 28 characters become 27 and 1, and 56 become 27 and
    // 29, with no second break. Both buttons of a tile must report a click with the index set on
    // it.
    void tileTexts()
    {
        struct Case { const char* text; const char* shown; };
        const Case cases[] = {
            {"Silence", "Silence"},
            {"123456789012345678901234567", "123456789012345678901234567"},
            {"1234567890123456789012345678", "123456789012345678901234567\n8"},
            {"12345678901234567890123456789012345678901234567890123456", // one break only
             "123456789012345678901234567\n89012345678901234567890123456"},
        };
        QWidgetHandKeyItem item;
        QSignalSpy clicks(&item, &QWidgetHandKeyItem::sigClick);
        item.setIndex(42);
        for (const Case& c : cases) {
            item.setText(c.text);
            QCOMPARE(item.text(), QString(c.shown));
        }
        QTest::mouseClick(item.findChild<QPushButton*>("pushButtonKey"), Qt::LeftButton);
        QTest::mouseClick(item.findChild<QPushButton*>("pbLabelKey"), Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(clicks.at(1).at(0).toInt(), 42);
    }

    void gridAndLabels()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // A manager of its own writes the two records, so the page below, with another manager,
        // can only learn of them from the database.
        handKeyManager setup;
        setup.initData(FixtureProject::VelaId, 1);
        // "3027" is loop 3, address 27: 3 * 1000 + 27.
        const QList<QPair<int, QPair<eumHandKeyType, QString>>> edits = {
            {3, {HK_DEVICE, "3027"}}, {4, {HK_ZONE, "000012"}}};
        for (const auto& e : edits) {
            HKPtr key = setup.m_mapData.value(QString::number(e.first)).value<HKPtr>();
            QVERIFY(key);
            key->keyDefineType = e.second.first;
            (e.second.first == HK_DEVICE ? key->devNum : key->zone) = e.second.second;
            QVERIFY(setup.saveValue(QVariant::fromValue(key)));
        }
        Page p;
        auto* grid = qobject_cast<QGridLayout*>(p.page->findChild<QWidget*>("widget_key")->layout());
        QVERIFY(grid);
        // Tiles fill columns of 11: tile k is at row (k - 1) % 11, column (k - 1) / 11. Tile 12 is
        // at 0, 1, and tile 64 gives 63 % 11 = 8 and 63 / 11 = 5. The point holds the row as x and
        // the column as y.
        const QList<QPair<int, QPoint>> places = {{1, {0, 0}}, {11, {10, 0}}, {12, {0, 1}}, {64, {8, 5}}};
        for (const auto& place : places) {
            int row, column, rs, cs;
            grid->getItemPosition(grid->indexOf(p.tile(place.first)), &row, &column, &rs, &cs);
            QCOMPARE(QPoint(row, column), place.second);
        }
        QVERIFY(p.tile(64)->isVisible());
        // Tiles 65 and 66 fill the sixth column and do exist, but the panel has no records for
        // them, so they stay hidden.
        QVERIFY(!p.tile(65)->isVisible() && !p.tile(66)->isVisible());
        // Each tile names its function as the key editor does.
        QCOMPARE(p.text(3), QString("Start One Device\nLoop:3-Address:27"));
        QCOMPARE(p.text(4), QString("Zone Indication\nZ:000012"));
        QCOMPARE(p.text(5), QString("Silence"));
        QCOMPARE(p.text(65), QString()); // no record
        QCOMPARE(p.tile(64)->findChild<QPushButton*>("pushButtonKey")->text(), QString("64"));

        // Opening key 3 shows its device; a second tile loads into the same pop-up.
        p.click(3);
        QVERIFY(p.popup()->isVisible());
        QCOMPARE(p.combo("comboBox_function")->currentText(), QString("Start One Device"));
        // The fixture's loop cards give only loop 1, as defineAndStore shows, yet the box must
        // still show the loop 3 that the record holds.
        QCOMPARE(p.combo("comboBox_dev_loopId")->currentText(), QString("3"));
        QCOMPARE(p.combo("comboBox_dev_addr")->currentText(), QString("27"));
        // Clicked while the pop-up is still open for key 3: it must load key 4 without being
        // closed first.
        p.click(4);
        QCOMPARE(p.combo("comboBox_function")->currentText(), QString("Zone Indication"));
        QCOMPARE(p.combo("comboBox_zone_zoneNum")->currentText(), QString("000012"));
        // Cancel leaves record and tile alone.
        p.press("btn_cancel");
        QVERIFY(!p.popup()->isVisible());
        QCOMPARE(p.text(4), QString("Zone Indication\nZ:000012"));
        QCOMPARE(storedKey(4), QVariantList({int(HK_ZONE), 0, QString("000012")}));
    }

    void defineAndStore()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // Rows stored before with fields their function does not show.
        QVERIFY(TempProject::exec("update KeyInfo set ZoneNo = '000009' where ControllerID = ? and KeyNo = 5",
                                  {int(FixtureProject::VelaId)}));
        // Key 6 has no function but still holds a device and a zone. Saving it as "Silence" below
        // has to clear both.
        QVERIFY(TempProject::exec("update KeyInfo set KeyType = 0, DeviceNumber = 1007, ZoneNo = '000002' "
                                  "where ControllerID = ? and KeyNo = 6",
                                  {int(FixtureProject::VelaId)}));
        Page p;
        p.click(5);
        // The loops follow the panel's loop cards: one single card.
        QCOMPARE(comboTexts(p.combo("comboBox_dev_loopId")), QStringList({"1"}));
        QCOMPARE(p.combo("comboBox_dev_addr")->count(), config::instance()->getSysSetXmlInfo().nMaxDevInLoop);
        // "000000" comes first, then zones 1 to 60, which makes the 61 entries counted below and
        // puts "000060" at index 60.
        QCOMPARE(p.combo("comboBox_zone_zoneNum")->itemText(0), QString("000000"));
        // Of the project's 100 zones, the 60 a VelaN panel holds.
        QCOMPARE(p.combo("comboBox_zone_zoneNum")->count(), 61);
        QCOMPARE(p.combo("comboBox_zone_zoneNum")->itemText(60), QString("000060"));
        p.combo("comboBox_function")->setCurrentText("Start One Device");
        p.combo("comboBox_dev_loopId")->setCurrentText("1");
        p.combo("comboBox_dev_addr")->setCurrentText("15");
        p.press("btn_ok");
        QVERIFY(!p.popup()->isVisible());
        QCOMPARE(p.text(5), QString("Start One Device\nLoop:1-Address:15"));
        // A device key keeps no zone.
        QCOMPARE(storedKey(5), QVariantList({int(HK_DEVICE), 1015, QString()}));

        // A silence key keeps neither what the hidden boxes hold nor what
        // the row held before.
        p.click(6);
        p.combo("comboBox_function")->setCurrentText("Silence");
        // These boxes do not belong to "Silence". Filled in all the same, they would give device
        // 1005 and zone "000003" if OK stored what they hold; the row must end with 0 and no zone.
        p.combo("comboBox_dev_loopId")->setCurrentText("1");
        p.combo("comboBox_dev_addr")->setCurrentText("5");
        p.combo("comboBox_zone_zoneNum")->setCurrentText("000003");
        p.press("btn_ok");
        QCOMPARE(p.text(6), QString("Silence"));
        QCOMPARE(storedKey(6), QVariantList({int(HK_UNDEFINE), 0, QString()}));

        // A loop card added later shows in the next pop-up.
        loopsManager loops;
        loops.initData(FixtureProject::VelaId, 0);
        loops.setPanelType(CONTROLLER_VelaN);
        CardInfo card;
        card.nCardType = LoopCard;
        card.nCardSubType = Double_Loop;
        // The card is set through another manager while the page exists, so the loop list has to
        // be read anew when the pop-up opens.
        QVERIFY(loops.setCardInfo(1, card));
        p.click(7);
        // Each card place takes two loop numbers. The single card gives 1 and leaves 2 unused; the
        // double card at index 1 gives 3 and 4.
        QCOMPARE(comboTexts(p.combo("comboBox_dev_loopId")), QStringList({"1", "3", "4"}));
    }

    // The refusal column holds the start of the message, and the stored column may hold only the
    // first values of the row: the device row leaves out the zone.
    void typedValues_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("loop");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("refusal");   // start of the message; empty: stored
        QTest::addColumn<QVariantList>("stored");
        const QString device = QStringLiteral("Start One Device");
        const QString zone = QStringLiteral("Zone Indication");
        const QString noAddress = QStringLiteral("Address ");
        const QString noLoop = QStringLiteral("Loop ");
        const QString noZone = QStringLiteral("Zone ");
        QTest::newRow("loop 1 address 242") << device << "1" << "242" << "" << "" << QVariantList{int(HK_DEVICE), 1242};
        // Without a range check this would be 1 * 1000 + 1005 = 2005, which reads back as loop 2,
        // address 5.
        QTest::newRow("address 1005") << device << "1" << "1005" << "" << noAddress << QVariantList{};
        QTest::newRow("address 300") << device << "1" << "300" << "" << noAddress << QVariantList{};
        QTest::newRow("address -5") << device << "1" << "-5" << "" << noAddress << QVariantList{};
        QTest::newRow("address 0") << device << "1" << "0" << "" << noAddress << QVariantList{};
        QTest::newRow("loop 9") << device << "9" << "5" << "" << noLoop << QVariantList{};
        QTest::newRow("loop 99999999") << device << "99999999" << "5" << "" << noLoop << QVariantList{};
        QTest::newRow("loop empty") << device << "" << "5" << "" << noLoop << QVariantList{};
        // The hidden device boxes show loop 1 address 1: a zone key keeps no device.
        QTest::newRow("zone 2") << zone << "" << "" << "2" << "" << QVariantList{int(HK_ZONE), 0, QString("000002")};
        QTest::newRow("zone hello") << zone << "" << "" << "hello" << noZone << QVariantList{};
        QTest::newRow("zone of 300 characters") << zone << "" << "" << QString(300, '7') << noZone << QVariantList{};
        QTest::newRow("zone 999999") << zone << "" << "" << "999999" << noZone << QVariantList{};
        QTest::newRow("zone 000000") << zone << "" << "" << "000000" << noZone << QVariantList{};
        // A zone of the project past the VelaN panel's 60 is refused naming the controller.
        QTest::newRow("zone 60") << zone << "" << "" << "60" << "" << QVariantList{int(HK_ZONE), 0, QString("000060")};
        QTest::newRow("zone 61") << zone << "" << "" << "61" << "Controller 2 holds zones 000001 to 000060: its rows "
                                                                "cannot name zone 000061." << QVariantList{};
    }
    // Loop, address and zone as typed are checked against the panel and the
    // project; a refusal says why and stores nothing.
    void typedValues()
    {
        QFETCH(QString, function);
        QFETCH(QString, loop);
        QFETCH(QString, address);
        QFETCH(QString, zone);
        QFETCH(QString, refusal);
        QFETCH(QVariantList, stored);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        Page p;
        const QVariantList before = storedKey(8);
        p.click(8);
        p.combo("comboBox_function")->setCurrentText(function);
        const QList<QPair<const char*, QString>> boxes = {
            {"comboBox_dev_loopId", loop}, {"comboBox_dev_addr", address}, {"comboBox_zone_zoneNum", zone}};
        for (const auto& box : boxes) {
            QLineEdit* edit = p.combo(box.first)->lineEdit();
            // The function chosen decides which boxes are shown. Hidden ones are skipped, so a
            // device row types no zone and a zone row no loop or address.
            if (!edit->isVisible())
                continue;
            edit->clear();
            QTest::keyClicks(edit, box.second);
            if (edit->hasSelectedText())
                QTest::keyClick(edit, Qt::Key_Delete);
            // Completion can change the text during typing. This makes sure that OK judges exactly
            // the value of the row, also for the empty loop and the 300 digits.
            QCOMPARE(edit->text(), box.second);
        }
        p.press("btn_ok");
        if (refusal.isEmpty()) {
            QVERIFY(driver.boxes().isEmpty());
            QVERIFY(!p.popup()->isVisible());
            // Cut to the length of the expected list, so a device row compares two values and a
            // zone row three.
            QCOMPARE(storedKey(8).mid(0, stored.size()), stored);
        } else {
            QCOMPARE(driver.boxes().size(), 1);
            QVERIFY2(driver.boxes().at(0).text.startsWith(refusal), qPrintable(driver.boxes().at(0).text));
            QVERIFY(p.popup()->isVisible());
            QCOMPARE(storedKey(8), before);
        }
    }

    // With a manager of another kind the page builds no tiles at all, so there is nothing to
    // click.
    void otherManager()
    {
        dbManager other;
        QWidgetHandKeySet_VelaN page(&other);
        QVERIFY(page.findChildren<QWidgetHandKeyItem*>().isEmpty());
    }
};

QTEST_MAIN(tst_QWidgetHandKeySet_VelaN)
#include "tst_QWidgetHandKeySet_VelaN.moc"
