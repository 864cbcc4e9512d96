#include "AnsweringLink.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "mainwindow.h"

#include "COM/CGlobal.h"
#include "COM/config.h"
#include "Comm/IOFactory.h"
#include "Comm/transfer.h"
#include "Manager/logManager.h"
#include "UI/Model/devModel.h"

#include <QApplication>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// Every row of every table of the database, each value with its storage
// type: two dumps are equal when the files hold the same values.
QStringList dump(const QSqlDatabase& db)
{
    QStringList tables = db.tables();
    tables.sort();
    QStringList rows;
    for (const QString& table : tables) {
        if (table.startsWith(QLatin1String("sqlite_")))
            continue;
        QSqlQuery query(db);
        if (!query.exec(QString("select typeof(rowid), * from %1 order by rowid").arg(table))
            && !query.exec(QString("select * from %1").arg(table))) {
            rows << table + "|<unreadable>";
            continue;
        }
        while (query.next()) {
            QStringList fields{table};
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) {
                const QVariant v = query.value(i);
                fields << QString("%1:%2").arg(v.isNull() ? "null" : v.typeName(),
                                               v.type() == QVariant::ByteArray ? v.toByteArray().toHex()
                                                                              : v.toString());
            }
            rows << fields.join('|');
        }
    }
    return rows;
}

QStringList projectDump()
{
    return dump(TempProject::db());
}

QStringList logDump()
{
    return dump(QSqlDatabase::database(logManager::logConnection(), false));
}

QString text(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(TempProject::db());
    query.prepare(sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    return query.exec() && query.next() ? query.value(0).toString() : QString("<none>");
}

// How many stored references name the zone number, by kind: devices and
// repeaters, keys (either field), formula items (either field), extended
// formula texts naming it in a code's zone field.
QList<int> references(const QString& zone)
{
    const int ex = TempProject::scalar("select count(*) from FormulaEx where Content like ? or Content like ? "
                                       "or Content like ?",
                                       {"%S" + zone.right(3) + "%", zone.right(3) + "%", "%+" + zone.right(3) + "%"});
    return {TempProject::scalar("select count(*) from DeviceInfo where ZoneNo = ?", {zone}),
            TempProject::scalar("select count(*) from KeyInfo where ZoneNo = ? or EndZoneNo = ?", {zone, zone}),
            TempProject::scalar("select count(*) from FormulaInItems_1 where Zone0 = ? or Zone1 = ?", {zone, zone})
                + TempProject::scalar("select count(*) from FormulaOutItems_1 where Zone0 = ? or Zone1 = ?",
                                      {zone, zone}),
            ex};
}

// What breaks the project's references, in words; empty when nothing does:
// a reference to a zone number no stored zone has, a zone number used twice,
// a row of a controller that does not exist.
QString brokenReferences()
{
    QStringList sql = {
        "select 'device zone ' || ZoneNo from DeviceInfo where ZoneNo not in ('', '000000') "
        "and ZoneNo not in (select ZoneNo from ZoneInfo)",
        "select 'key zone ' || ZoneNo from KeyInfo where ZoneNo not in ('', '000000') "
        "and ZoneNo not in (select ZoneNo from ZoneInfo)",
        "select 'key end zone ' || EndZoneNo from KeyInfo where EndZoneNo not in ('', '000000') "
        "and EndZoneNo not in (select ZoneNo from ZoneInfo)",
        "select 'zone used twice ' || ZoneNo from ZoneInfo group by ZoneNo having count(*) > 1",
    };
    for (const char* table : {"DeviceInfo", "KeyInfo", "PanelInfo", "FormulaEx"})
        sql << QString("select 'row of no controller in %1: ' || ControllerID from %1 "
                       "where ControllerID not in (select ControllerID from ControllerInfo)")
                   .arg(table);
    for (const QString& table : TempProject::db().tables()) {
        if (!table.startsWith("FormulaInItems_") && !table.startsWith("FormulaOutItems_"))
            continue;
        if (TempProject::scalar("select count(*) from ControllerInfo where ControllerID = ?",
                                {table.section('_', 1).toInt()}) == 0)
            continue;
        for (const char* column : {"Zone0", "Zone1"})
            sql << QString("select '%1 %2 ' || %2 from %1 where DevType < 900 and %2 not in ('', '000000') "
                           "and %2 not in (select ZoneNo from ZoneInfo)")
                       .arg(table, column);
    }
    QStringList broken;
    for (const QString& statement : sql) {
        QSqlQuery query(TempProject::db());
        if (!query.exec(statement)) {
            broken << "unreadable: " + statement;
            continue;
        }
        while (query.next())
            broken << query.value(0).toString();
    }
    return broken.join(", ");
}

// The window on the fixture, with zone 000001 named everywhere a zone can
// be named, and its links made as answering panels.
struct Site
{
    FixtureProject fixture;
    ModalDriver driver;
    TableWindow w{QSize(1600, 900)};
    QList<QSharedPointer<AnsweringLink>> links;

    Site()
    {
        CGlobal::instance()->setNetMode(false);
        transfer::Periods periods;
        periods.answer = 500;
        periods.serialLog = 500;
        periods.afterHeart = 500;
        w.window.getTransfer()->setPeriods(periods);
        IOFactory::setCreator([this](int) {
            QSharedPointer<AnsweringLink> link(new AnsweringLink);
            link->engine = w.window.getTransfer().data();
            links << link;
            return link;
        });
        // Besides the fixture's devices, repeater, key, formula items and
        // VelaN formula: a VelaN key, a key's end zone, an item's second
        // zone, and a device code of the Lumo8 formula (condition and effect).
        TempProject::exec("insert into KeyInfo (ControllerID, PanelNo, KeyNo, Type, KeyType, ZoneNo) "
                          "values (2, 1, 3, 2, 2, '000001')");
        TempProject::exec("update KeyInfo set EndZoneNo = '000001' where ControllerID = 1 and ZoneNo = '000001'");
        TempProject::exec("update FormulaOutItems_1 set Zone1 = '000001' where Zone0 = '000001'");
        TempProject::exec("update FormulaEx set Content = '00100103+00200103=0010020305' where ControllerId = 10");
    }
    ~Site() { IOFactory::setCreator({}); }

    QToolButton* back() const { return w.button("btnBack"); }

    // To Panel on a controller: what its panel was sent, without the serial
    // number that leads each frame.
    QStringList sent(const QString& controller, bool serial)
    {
        if (!w.open({controller}))
            return {"<no " + controller + ">"};
        // The engine may keep a link open for the next walk (the network
        // one): what is new on any link is what this walk sent.
        QList<int> counts;
        for (const auto& link : links)
            counts << link->sentCount();
        const auto sentNow = [&]() -> QStringList {
            QStringList texts;
            for (int i = 0; i < links.size(); ++i)
                texts << links.at(i)->sentTexts().mid(counts.value(i));
            return texts;
        };
        driver.fillDialog(serial ? QVariantMap{{"comboBox", "/dev/scripted"}} : QVariantMap(), "OK");
        QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton);
        ModalDriver::waitFor([&] { return !sentNow().isEmpty() && w.button("btnDownload")->isEnabled(); }, 20000);
        settleEvents();
        QStringList frames;
        for (const QString& frame : sentNow())
            frames << frame.section('#', 1);
        return frames;
    }
    QList<QStringList> sentByEveryController()
    {
        return {sent("1-Main", false), sent("2-Vela", true), sent("10-Lumo8", true)};
    }

    bool typeZone(int row, const QString& number)
    {
        // Not taken as the second click of an earlier double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QWidget* editor = doubleClickCell(w.view, row, 0);
        if (!editor || !typeAndEnter(editor, number))
            return false;
        // The question runs modally inside the store: answered by now, when
        // it was asked at all.
        settleEvents();
        return true;
    }
    void pressBack()
    {
        QTest::mouseClick(back(), Qt::LeftButton);
        settleEvents();
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const ModalDriver::Box& box : driver.boxes())
            texts << box.title + ": " + box.text;
        return texts;
    }
};
} // namespace

class tst_referencesKept : public QObject
{
    Q_OBJECT
private slots:
    // Renumber with Yes moves every reference in the one store; one Back
    // gives back the database as it was and what the panels receive.
    void zoneRenumberAndBack()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        const QList<QStringList> framesBefore = s.sentByEveryController();
        QVERIFY(!framesBefore.at(0).isEmpty() && !framesBefore.at(1).isEmpty() && !framesBefore.at(2).isEmpty());
        const QStringList before = projectDump();
        QCOMPARE(references("000001"), QList<int>({3, 2, 2, 2}));

        QVERIFY(s.w.open({"Zone"}));
        s.driver.answerBox(QMessageBox::Yes);
        QVERIFY(s.typeZone(0, "700"));
        QCOMPARE(s.boxTexts(),
                 QStringList({"Renumber Zone: Zone 000001 is named by 2 device(s), 1 repeater(s), 2 key(s), 2 formula "
                              "item(s), 2 extended formula(s).\nMove them to zone 000700?"}));
        QCOMPARE(text("select ZoneNo from ZoneInfo where id = 1"), QString("000700"));
        QCOMPARE(references("000001"), QList<int>({0, 0, 0, 0}));
        QCOMPARE(references("000700"), QList<int>({3, 2, 2, 2}));
        QCOMPARE(text("select Content from FormulaEx where ControllerId = 2"), QString("S7000010=S0020010"));
        QCOMPARE(text("select Content from FormulaEx where ControllerId = 10"),
                 QString("70000103+00200103=7000020305"));

        QVERIFY(s.back()->isEnabled());
        s.pressBack();
        QCOMPARE(s.w.cell(0, 0), QString("000001"));
        QVERIFY(!s.back()->isEnabled());
        QCOMPARE(projectDump(), before);
        const QList<QStringList> framesAfter = s.sentByEveryController();
        for (int i = 0; i < framesBefore.size(); ++i)
            QCOMPARE(framesAfter.value(i), framesBefore.at(i));
        QCOMPARE(s.boxTexts().size(), 1);
    }

    // A number another zone has, shown or hidden, or one an extended
    // formula's zone field cannot hold, is refused with a message and
    // changes nothing.
    void zoneRenumberRefused_data()
    {
        QTest::addColumn<int>("zoneQty");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("hidden zone") << 1 << "2"
                                     << "Renumber Zone: Zone number 000002 is in use by another zone, shown or hidden: "
                                        "zone 000001 keeps its number.";
        QTest::newRow("shown zone") << 100 << "000050"
                                    << "Renumber Zone: Zone number 000050 is in use by another zone, shown or "
                                       "hidden: zone 000001 keeps its number.";
        QTest::newRow("formula field") << 100 << "1000"
                                       << "Renumber Zone: The extended formula \"S0010010=S0020010\" of controller 2 "
                                          "cannot name zone 001000: its zone field has three digits.\nZone 000001 "
                                          "keeps its number.";
    }
    void zoneRenumberRefused()
    {
        QFETCH(int, zoneQty);
        QFETCH(QString, number);
        QFETCH(QString, message);
        Site s;
        QVERIFY(s.fixture.isValid());
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        const int qtyBefore = info.nMaxZone;
        info.nMaxZone = zoneQty;
        config::instance()->setSysSetXmlInfo(info);
        const QStringList before = projectDump();
        QVERIFY(s.w.open({"Zone"}));
        QCOMPARE(s.w.model()->rowCount(), zoneQty);
        s.driver.answerBox(QMessageBox::Yes);
        QVERIFY(s.typeZone(0, number));
        QCOMPARE(s.boxTexts().last(), message);
        QCOMPARE(s.w.cell(0, 0), QString("000001"));
        QVERIFY(!s.back()->isEnabled());
        QCOMPARE(projectDump(), before);
        info.nMaxZone = qtyBefore;
        config::instance()->setSysSetXmlInfo(info);
    }

    // Edit Panel with only a new id: everything keyed by the id moves, the
    // name and description stay; a controller added later with the old id
    // starts empty.
    void controllerRenumber()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        const auto keyedRows = [](int id) {
            int rows = 0;
            for (const char* table : {"ControllerInfo", "DeviceInfo", "PanelInfo", "KeyInfo"})
                rows += TempProject::scalar(QString("select count(*) from %1 where ControllerID = ?").arg(table), {id});
            return rows + TempProject::scalar("select count(*) from FormulaEx where ControllerId = ?", {id});
        };
        const QString nameBefore =
            text("select ControllerName || '/' || ifnull(Description, '') from ControllerInfo where ControllerID = 1");
        QVERIFY(nameBefore.startsWith("Main/"));
        const int rowsBefore = keyedRows(1);
        const QString masks = dump(TempProject::db()).filter(QRegularExpression("^GroupInfo_1\\|")).join('\n');
        const QStringList logRows = logDump().filter(QRegularExpression("^LogInfo_1\\|"));
        QCOMPARE(logRows.size(), 3);
        QVERIFY(!masks.isEmpty());

        s.driver.fillDialog({{"cmbPanelId", "7"}}, "btnOk");
        QVERIFY(s.w.menu(s.driver, {"1-Main"}, "Edit Panel"));
        QCOMPARE(text("select ControllerName || '/' || ifnull(Description, '') from ControllerInfo where ControllerID = 7"),
                 nameBefore);
        QCOMPARE(keyedRows(1), 0);
        QCOMPARE(keyedRows(7), rowsBefore);
        QCOMPARE(TempProject::scalar("select count(*) from sqlite_master where type = 'table' and name like '%\\_1' "
                                     "escape '\\'"),
                 0);
        QCOMPARE(dump(TempProject::db()).filter(QRegularExpression("^GroupInfo_7\\|")).join('\n'),
                 QString(masks).replace("GroupInfo_1|", "GroupInfo_7|"));
        QCOMPARE(logDump().filter(QRegularExpression("^LogInfo_7\\|")),
                 QStringList(logRows).replaceInStrings("LogInfo_1|", "LogInfo_7|"));
        QVERIFY(logDump().filter(QRegularExpression("^LogInfo_1\\|")).isEmpty());
    }

    // A paste writes the rows as they were copied, wherever the source went
    // since; another panel family is refused and changes nothing.
    void loopCopyPaste()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        const auto loopRows = [](int panel, int loop) {
            return dump(TempProject::db())
                .filter(QRegularExpression(QString("^DeviceInfo\\|[^|]*\\|[^|]*\\|qlonglong:%1\\|qlonglong:%2\\|")
                                               .arg(panel)
                                               .arg(loop)))
                .replaceInStrings(QRegularExpression("^DeviceInfo\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|"), "");
        };
        const QStringList copied = loopRows(1, 1);
        QVERIFY(copied.size() > 100);
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        // The source changes and moves before the paste.
        TempProject::exec("update DeviceInfo set Description = 'Changed' where ControllerID = 1 and LoopId = 1");
        s.driver.fillDialog({{"cmbPanelId", "7"}}, "btnOk");
        QVERIFY(s.w.menu(s.driver, {"1-Main"}, "Edit Panel"));
        s.driver.clear();
        QVERIFY(s.w.menu(s.driver, {"7-Main", "Loop", "Loop2"}, "Loop paste"));
        QCOMPARE(loopRows(7, 2), copied);
        QCOMPARE(s.boxTexts(), QStringList({QString("Loop paste: Pasted loop 1 of controller 1 as it was copied: "
                                                     "%1 device(s).")
                                                .arg(copied.size())}));

        const QStringList before = projectDump();
        s.driver.clear();
        QVERIFY(s.w.menu(s.driver, {"2-Vela", "Loop", "Loop1"}, "Loop paste"));
        QCOMPARE(s.boxTexts(),
                 QStringList({"Loop paste: The copied loop 1 of controller 1 belongs to another panel family: its "
                              "device models and types cannot go into this loop.\nNothing was pasted."}));
        QCOMPARE(projectDump(), before);
    }

    // One user action is one entry for Back, whatever it changed; Back of it
    // gives back the database as it was, hidden columns included.
    void oneActionOneBack_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QString>("entry");
        QTest::newRow("types of three rows") << int(devModel::ColDevType) << 4 << 6 << "02-Heat Detector";
        QTest::newRow("zones of three rows") << int(devModel::ColZoneNo) << 0 << 2 << "000002";
        QTest::newRow("zone of a multisensor") << int(devModel::ColZoneNo) << 0 << 0 << "000002";
        QTest::newRow("model with its type") << int(devModel::ColModel) << 0 << 0 << "QS-O100 Optical Detector";
    }
    void oneActionOneBack()
    {
        QFETCH(int, column);
        QFETCH(int, firstRow);
        QFETCH(int, lastRow);
        QFETCH(QString, entry);
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open({"1-Main", "Loop", "Loop1"}));
        const QStringList before = projectDump();
        dragSelect(s.w.view, firstRow, column, lastRow, column);
        QVERIFY(chooseEntry(doubleClickCell(s.w.view, firstRow, column), entry));
        settleEvents();
        for (int row = firstRow; row <= lastRow; ++row)
            QCOMPARE(s.w.cell(row, column), entry);
        QVERIFY(projectDump() != before);
        // Only what was chosen changed: the packed properties of a device
        // whose type stays are kept as stored.
        if (column == devModel::ColZoneNo)
            QCOMPARE(text("select config3 from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 1 "
                          "and type = 0"),
                     QString("0"));
        QVERIFY(s.back()->isEnabled());
        s.pressBack();
        QCOMPARE(projectDump(), before);
        QVERIFY(!s.back()->isEnabled());
        QVERIFY(s.driver.boxes().isEmpty());
        const QStringList shown = {s.w.cell(firstRow, devModel::ColZoneNo), s.w.cell(firstRow, devModel::ColModel),
                                   s.w.cell(firstRow, devModel::ColDevType)};
        QVERIFY(!shown.contains(entry));
    }

    // Random sequences of the user's actions over the real window, from a
    // fixed list of seeds: after every step the references are whole, and
    // Back right after an action gives the database back. A failing seed
    // prints its steps.
    void randomSequences_data()
    {
        QTest::addColumn<uint>("seed");
        for (uint seed : {11u, 23u, 37u, 41u})
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void randomSequences()
    {
        QFETCH(uint, seed);
        Site s;
        QVERIFY(s.fixture.isValid());
        QRandomGenerator random(seed);
        QStringList steps;
        const auto pick = [&](const QStringList& list) { return list.at(random.bounded(list.size())); };
        const auto mainId = [] { return TempProject::scalar("select ControllerID from ControllerInfo where "
                                                            "ControllerName = 'Main'"); };
        const auto mainItem = [&] { return QString("%1-Main").arg(mainId()); };
        QVERIFY2(brokenReferences().isEmpty(), qPrintable(brokenReferences()));
        for (int step = 0; step < 14; ++step) {
            const QStringList before = projectDump();
            bool undoable = false;
            switch (random.bounded(6)) {
            case 0: {
                QVERIFY(s.w.open({"Zone"}));
                const int rows = qMin(5, s.w.model()->rowCount());
                const int row = random.bounded(rows);
                const QString number = pick({"700", "2", "50", "800", "3", "1000", "101"});
                const bool yes = random.bounded(2) == 0;
                steps << QString("zone row %1 to %2, %3").arg(row).arg(number, yes ? "Yes" : "Cancel");
                s.driver.answerBox(yes ? QMessageBox::Yes : QMessageBox::Cancel);
                QVERIFY2(s.typeZone(row, number), qPrintable(steps.join(" / ")));
                s.driver.clear();
                for (int r = 0; r < rows; ++r)
                    QVERIFY2(s.w.cell(r, 0) == text("select ZoneNo from ZoneInfo where id = ?", {r + 1}),
                             qPrintable(steps.join(" / ")));
                undoable = true;
                break;
            }
            case 1: {
                const int row = random.bounded(6);
                const QString zone = pick({"000001", "000002", "000003", "000700", "Undefined"});
                steps << QString("devices %1-%2 of Main loop 1 to zone %3").arg(row).arg(row + 2).arg(zone);
                QVERIFY(s.w.open({mainItem(), "Loop", "Loop1"}));
                dragSelect(s.w.view, row, devModel::ColZoneNo, row + 2, devModel::ColZoneNo);
                if (!chooseEntry(doubleClickCell(s.w.view, row, devModel::ColZoneNo), zone))
                    steps.last() += " (not offered)";
                settleEvents();
                undoable = true;
                break;
            }
            case 2: {
                const QString id = pick({"7", "8", "1", "9"});
                steps << QString("Edit Panel %1 to id %2").arg(mainItem(), id);
                s.driver.fillDialog({{"cmbPanelId", id}}, "btnOk");
                QVERIFY(s.w.menu(s.driver, {mainItem()}, "Edit Panel"));
                s.driver.clear();
                break;
            }
            case 3: {
                steps << "copy Main loop 1, paste into Main loop 2";
                QVERIFY(s.w.menu(s.driver, {mainItem(), "Loop", "Loop1"}, "Loop copy"));
                QVERIFY(s.w.menu(s.driver, {mainItem(), "Loop", "Loop2"}, "Loop paste"));
                s.driver.clear();
                break;
            }
            case 4: {
                const QString qty = pick({"3", "60", "100"});
                steps << "Zone Qty " + qty;
                s.driver.fillDialog({{"lineEditQty", qty}}, "btnOk");
                QVERIFY(s.w.menu(s.driver, {"Zone"}, "Set Zone Qty"));
                s.driver.clear();
                break;
            }
            default:
                steps << "Back";
                if (s.back()->isEnabled())
                    s.pressBack();
                break;
            }
            const QString broken = brokenReferences();
            QVERIFY2(broken.isEmpty(), qPrintable(steps.join(" / ") + ": " + broken));
            // Back right after an action gives the database back.
            if (undoable && s.back()->isEnabled() && random.bounded(2) == 0) {
                steps << "Back";
                s.pressBack();
                s.driver.clear();
                const QStringList after = projectDump();
                QString differs;
                for (int i = 0; i < qMax(after.size(), before.size()) && differs.isEmpty(); ++i) {
                    if (after.value(i) != before.value(i))
                        differs = after.value(i) + " was " + before.value(i);
                }
                QVERIFY2(differs.isEmpty(), qPrintable(steps.join(" / ") + ": " + differs));
            }
        }
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 100;
        config::instance()->setSysSetXmlInfo(info);
    }
};

QTEST_MAIN(tst_referencesKept)
#include "tst_referencesKept.moc"
