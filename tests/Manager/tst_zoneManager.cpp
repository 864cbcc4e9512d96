#include "Manager/zoneManager.h"
#include "BuildPaths.h"
#include "Comm/HeartEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "Manager/dbManager.h"
#include "FileBytes.h"
#include "LockHolder.h"
#include "TempAppDb.h"
#include "TempProject.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

QSqlDatabase db()
{
    return QSqlDatabase::database(dbManager::projectConnection());
}

void setZoneLimit(int limit)
{
    SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    info.nMaxZone = limit;
    config::instance()->setSysSetXmlInfo(info);
}

void exec(const QString& sql)
{
    QSqlQuery query(db());
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

// "ZoneNo|Description|ForwordColor" of one row.
QString row(int id)
{
    QSqlQuery query(db());
    query.prepare("select ZoneNo||'|'||Description||'|'||ForwordColor||'|'||ControllerId||'|'||PAS||SounderMode||"
                  "ResounderMode||DelayMode||WalkTest from ZoneInfo where id = ?");
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return "<none>";
    return query.value(0).toString();
}

int rowCount()
{
    QSqlQuery query(db());
    query.exec("select count(*) from ZoneInfo");
    query.next();
    return query.value(0).toInt();
}

EventPtr zoneEvent(int id, int count, const QString& note = "Uploaded")
{
    QSharedPointer<ZoneInfoDefineEvent> ev(new ZoneInfoDefineEvent);
    ev->m_nZone = id;
    ev->m_strZoneCode = QString("%1").arg(900 + id, 6, 10, QChar('0'));
    ev->m_nZoneCount = count;
    ev->m_strZoneNote = note;
    ev->m_nProperty[0] = 1;
    ev->m_nProperty[3] = 2;
    ev->m_nWalkTest = 1;
    ev->m_nControllerId = 3;
    return ev;
}

ZoneInfoPtr zone(const dbManager& manager, const QString& key)
{
    return manager.m_mapData.value(key).value<ZoneInfoPtr>();
}

// The statements the store refused while it was installed.
QStringList g_refused;
QtMessageHandler g_previousHandler = nullptr;
void collectRefused(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains("statement refused:"))
        g_refused << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

class tst_zoneManager : public QObject
{
    Q_OBJECT
private:
    TempAppDb* m_app = nullptr;

private slots:
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    void init()
    {
        m_app = new TempAppDb;
        QVERIFY(m_app->isValid());
        config::instance()->initSysSetXml(m_app->path());
    }

    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
    }

    void loadTopsUpToTheLimitWithDefaultRows()
    {
        exec("insert into ZoneInfo (id, ZoneNo, Description, ForwordColor) values "
             "(1, '000101', 'Hall', '#80ff0000'), (2, '000102', 'Lab', 'no colour'), (3, '000000', 'Spare', '')");
        setZoneLimit(5);
        zoneManager manager;
        manager.initData(9, 9);
        QCOMPARE(manager.m_mapData.keys(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(row(4), QString("000004|Alarm Zone-0004||0|00000"));
        QCOMPARE(row(5), QString("000005|Alarm Zone-0005||0|00000"));
        QCOMPARE(zone(manager, "1")->foreColor, QColor(255, 0, 0, 128));
        QCOMPARE(zone(manager, "2")->foreColor, QColor(0, 0, 0, 255));
        QCOMPARE(zone(manager, "5")->foreColor, QColor(0, 0, 0, 255));
        QCOMPARE(zone(manager, "1")->strDescription, QString("Hall"));

        const QMap<QString, QString> zones = zoneManager::getZoneMap();
        QCOMPARE(zones.value("000000"), QString("Spare")); // the row replaces "Undefined"
        QCOMPARE(zones.value("000101"), QString("Hall"));
        QCOMPARE(zones.size(), 5);
        QCOMPARE(zoneManager::getZoneForeColors().value("000101"), QColor(255, 0, 0, 128));

        // A lower limit hides rows without deleting them.
        setZoneLimit(2);
        zoneManager lowered;
        lowered.initData(0, 0);
        QCOMPARE(lowered.m_mapData.size(), 2);
        QCOMPARE(rowCount(), 5);
        QVERIFY(!zoneManager::getZoneMap().contains("000004"));
    }

    // Another process holds the project's lock: the stored ids cannot be
    // read. That is not "no zones": no default row is tried over them, and
    // every caller sees the store's reason rather than an empty list.
    void refusedReadIsNotAnEmptyList()
    {
        setZoneLimit(5);
        const QString file = m_app->filePath("QovFireSystem.db");
        const QByteArray before = fileBytes(file);
        g_refused.clear();
        g_previousHandler = qInstallMessageHandler(collectRefused);
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            zoneManager choices;
            QVERIFY(choices.zoneNumbers().isEmpty());
            QVERIFY(!choices.isRead());
            QVERIFY2(choices.readRefusal().contains("database is locked"), qPrintable(choices.readRefusal()));

            zoneManager table;
            table.initData(0, 0);
            QVERIFY(!table.isRead());
            QVERIFY2(table.readRefusal().contains("database is locked"), qPrintable(table.readRefusal()));
            QVERIFY(table.m_mapData.isEmpty());
        }
        qInstallMessageHandler(g_previousHandler);
        QVERIFY2(!g_refused.filter("insert into ZoneInfo").size(), qPrintable(g_refused.join('\n')));
        QCOMPARE(fileBytes(file), before);

        // The lock gone, the same calls read and make the default rows.
        zoneManager choices;
        QCOMPARE(choices.zoneNumbers(), (QStringList{"000001", "000002", "000003", "000004", "000005"}));
        QVERIFY(choices.isRead());
        zoneManager table;
        table.initData(0, 0);
        QVERIFY(table.isRead());
        QCOMPARE(table.m_mapData.size(), 5);
    }

    void zeroLimitLoadsNothing()
    {
        setZoneLimit(0);
        zoneManager manager;
        manager.initData(0, 0);
        QVERIFY(manager.m_mapData.isEmpty());
        QCOMPARE(rowCount(), 0);
        QCOMPARE(zoneManager::getZoneMap(), (QMap<QString, QString>{{"000000", "Undefined"}}));
        QVERIFY(zoneManager::getZoneForeColors().isEmpty());
    }

    void defaultRowsFillGaps()
    {
        exec("insert into ZoneInfo (id, ZoneNo, Description) values (2, '000222', 'Kept')");
        zoneManager manager;
        manager.insertDefaultData(3);
        QCOMPARE(row(1), QString("000001|Alarm Zone-0001||0|00000"));
        QCOMPARE(row(2), QString("000222|Kept||0|00000"));
        QCOMPARE(row(3), QString("000003|Alarm Zone-0003||0|00000"));
    }

    // The zone numbers as the loaded rows hold them, in id order, up to the
    // limit, with the missing default rows made.
    void zoneNumbersAreTheLoadedRows()
    {
        exec("insert into ZoneInfo (id, ZoneNo, Description) values (10, '000010', 'Late'), (3, '000303', 'Lab'), "
             "(1, '000101', 'Hall')");
        setZoneLimit(4);
        zoneManager manager;
        QCOMPARE(manager.zoneNumbers(), (QStringList{"000101", "000002", "000303", "000004"}));
        QCOMPARE(rowCount(), 5);
        manager.initData(0, 0);
        QStringList loaded;
        for (const QString& key : {"1", "2", "3", "4"})
            loaded << zone(manager, key)->strZoneId;
        QCOMPARE(manager.zoneNumbers(), loaded);
        setZoneLimit(0);
        QVERIFY(manager.zoneNumbers().isEmpty());
    }

    void savedZoneRoundTrips()
    {
        setZoneLimit(3);
        zoneManager manager;
        manager.initData(0, 0);
        const ZoneInfoPtr edited = zone(manager, "2");
        edited->strDescription = "It's 100%1 \"safe\"";
        edited->strZoneId = "000042";
        edited->nProperty[1] = 1;
        edited->foreColor = QColor(1, 2, 3, 4);
        QVERIFY(manager.saveValue(QVariant::fromValue(edited)));
        // A colour text that names nothing reads as opaque black; storing
        // the zone again keeps the text as it is (Back gives the row back as
        // it was), until another colour is chosen.
        QVERIFY(manager.saveValue(QVariant::fromValue(zone(manager, "3"))));
        QCOMPARE(row(2), QString("000042|It's 100%1 \"safe\"|#04010203|0|01000"));
        QCOMPARE(row(3), QString("000003|Alarm Zone-0003||0|00000"));

        zoneManager reloaded;
        reloaded.initData(0, 0);
        QCOMPARE(zone(reloaded, "2")->strDescription, edited->strDescription);
        QCOMPARE(zone(reloaded, "2")->foreColor, QColor(1, 2, 3, 4));
        QVERIFY(reloaded.repeatedZoneNo("000042"));
        QVERIFY(!reloaded.repeatedZoneNo("000002"));
    }

    void setDefaultUsesTwoBlanks()
    {
        setZoneLimit(8);
        zoneManager manager;
        manager.initData(0, 0);
        const ZoneInfoPtr z = zone(manager, "7");
        z->nPanelId = 4;
        z->nProperty[2] = 1;
        z->nWalkTest = 1;
        z->foreColor = Qt::red;
        manager.setDefault("7");
        QCOMPARE(row(7), QString("000007|Alarm  Zone-0007||0|00000"));
        QCOMPARE(zone(manager, "7"), z);
        manager.setDefault("99"); // no such zone: nothing happens
        QCOMPARE(manager.m_mapData.size(), 8);
    }

    void importRaisesTheLimitAndKeepsEveryZone()
    {
        setZoneLimit(100);
        // Zone 110 lies beyond the limit: stored, not loaded.
        exec("insert into ZoneInfo (id, ZoneNo, ForwordColor) values (110, '000110', '#ff0000ff')");
        zoneManager manager;
        manager.initData(0, 0);
        exec("update ZoneInfo set ForwordColor = '#ff00ff00' where id = 1");
        zone(manager, "1")->foreColor = QColor("#ff00ff00");
        manager.setPanelType(Lumox_LPCB);
        QSignalSpy progress(&manager, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(&manager, &dbManager::sigRefreshUI);

        const QList<EventPtr> events{zoneEvent(1, 120, "It's"), EventPtr(new HeartEvent), zoneEvent(2, 120),
                                     zoneEvent(110, 120)};
        QVERIFY(manager.saveValue(events));
        QCOMPARE(intArgs(progress), (QList<int>{4, 5, 6, 7}));
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 120);
        QFile file(m_app->filePath("SysSet.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("MaxZone=\"120\""));

        // Every uploaded zone is stored, and keeps its colour (the event
        // carries none).
        QCOMPARE(row(110), QString("001010|Uploaded|#ff0000ff|3|10021"));
        QCOMPARE(row(1), QString("000901|It's|#ff00ff00|3|10021"));
        QCOMPARE(row(2), QString("000902|Uploaded||3|10021"));
        QCOMPARE(row(120), QString("000120|Alarm Zone-0120||0|00000"));
        QCOMPARE(manager.m_mapData.keys(), (QStringList{"1", "110", "2"}));
    }

    void defaultFieldZoneEventsLeaveTheLimit()
    {
        // A zone define with every field at its default names zone row 0,
        // which a network panel's answer cannot be for: the upload is
        // refused whole, saying so, and the zone count stays.
        setZoneLimit(3);
        zoneManager manager;
        manager.initData(0, 0);
        manager.setPanelType(Lumox_LPCB);
        const QString before = row(1);
        const QList<EventPtr> events{zoneEvent(2, 3), EventPtr(new ZoneInfoDefineEvent), zoneEvent(1, 0)};
        QVERIFY(!manager.saveValue(events));
        QVERIFY2(manager.importError().contains("the panel answers for zone row 0, which no zone can have"),
                 qPrintable(manager.importError()));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 3);
        QCOMPARE(row(1), before);
    }

    void cancelledImportCommitsWhatItStored()
    {
        setZoneLimit(3);
        zoneManager manager;
        manager.initData(0, 0);
        manager.setPanelType(CONTROLLER_VelaN);
        connect(&manager, &dbManager::sigSendSaveProcess, &manager, [&] { manager.setCancelState(true); });
        QSignalSpy progress(&manager, &dbManager::sigSendSaveProcess);
        QVERIFY(manager.saveValue(QList<EventPtr>{zoneEvent(1, 3), zoneEvent(2, 3)}));
        QCOMPARE(intArgs(progress), (QList<int>{2, 3}));
        // A VelaN answer names the zone by its number and carries its name:
        // the number and the settings stay as stored.
        QCOMPARE(row(1), QString("000001|Uploaded||3|00000"));
        QCOMPARE(row(2), QString("000002|Alarm Zone-0002||0|00000"));
        QCOMPARE(manager.m_mapData.size(), 3); // other panel types keep the loaded zones
    }

    // More zones than the zone quantity dialog allows come from no real panel:
    // the answer is refused, the limit and the table stay.
    void zoneCountBeyondTheDialogIsRefused()
    {
        setZoneLimit(3);
        zoneManager manager;
        manager.initData(0, 0);
        manager.setPanelType(CONTROLLER_VelaN);
        QVERIFY(manager.saveValue(QList<EventPtr>{zoneEvent(1, 200000), zoneEvent(2, zoneManager::MaxZoneCount + 1),
                                                  zoneEvent(3, 3)}));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 3);
        QCOMPARE(rowCount(), 3);
        QCOMPARE(row(1), QString("000001|Alarm Zone-0001||0|00000"));
        QCOMPARE(row(3), QString("000003|Uploaded||3|00000"));
        QFile file(m_app->filePath("SysSet.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("MaxZone=\"3\""));
    }

    // A negative limit in the settings file is refused when it is read; one
    // in memory is no zone at all, not every zone.
    void negativeLimitGivesNoZones()
    {
        exec("insert into ZoneInfo (id, ZoneNo, Description) values (1, '000001', 'Hall'), (2, '000002', 'Lab')");
        QFile file(m_app->filePath("SysSet.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(file.readAll());
        file.close();
        xml.replace(QRegularExpression("MaxZone=\"[0-9]*\""), "MaxZone=\"-1\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
        file.close();
        const int before = config::instance()->getSysSetXmlInfo().nMaxZone;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MaxZone=\"-1\" \\(line \\d+\\) is outside 0 to 3000"));
        config::instance()->initSysSetXml(m_app->path());
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, before);
        QVERIFY(config::instance()->readError().contains(m_app->filePath("SysSet.xml")));
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = -1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No settings file of this project was read"));
        QVERIFY(!config::instance()->setSysSetXmlInfo(info)); // in memory only: the file was refused
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, -1);

        zoneManager manager;
        manager.initData(0, 0);
        QVERIFY(manager.m_mapData.isEmpty());
        QCOMPARE(zoneManager::getZoneMap(), (QMap<QString, QString>{{"000000", "Undefined"}}));
        QVERIFY(zoneManager::getZoneForeColors().isEmpty());
        QVERIFY(dbManager::getAllZoneMap().isEmpty());
        QCOMPARE(rowCount(), 2);
    }

    // A serial answer names the zone by its number, wherever renumbers put
    // it: the answer for 000045 goes to row 2, the one for 000002 to row 5.
    // An answer for a number no zone in use has is refused with the reason,
    // and nothing of the upload is stored.
    void serialAnswersNameTheZoneByNumber_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("VelaN") << int(CONTROLLER_VelaN);
        QTest::newRow("Lumo8") << int(CONTROLLER_Lumo8);
    }
    void serialAnswersNameTheZoneByNumber()
    {
        QFETCH(int, family);
        setZoneLimit(50);
        zoneManager manager;
        manager.initData(0, 0);
        exec("update ZoneInfo set ZoneNo = '000045' where id = 2");
        exec("update ZoneInfo set ZoneNo = '000002' where id = 5");
        manager.initData(0, 0);
        manager.setPanelType(family);
        const auto answer = [](int number, const QString& note) {
            QSharedPointer<ZoneInfoDefineEvent> ev(new ZoneInfoDefineEvent);
            ev->m_nZone = number;
            ev->m_strZoneCode = QString("%1").arg(number, 6, 10, QChar('0'));
            ev->m_nZoneCount = 50;
            ev->m_strZoneNote = note;
            return EventPtr(ev);
        };
        QVERIFY(manager.saveValue(QList<EventPtr>{answer(45, "Stair"), answer(2, "Lift")}));
        QCOMPARE(row(2), QString("000045|Stair||0|00000"));
        QCOMPARE(row(5), QString("000002|Lift||0|00000"));
        QCOMPARE(row(45), QString("000045|Alarm Zone-0045||0|00000"));
        QCOMPARE(zone(manager, "2")->strDescription, QString("Stair"));
        QCOMPARE(zone(manager, "5")->strDescription, QString("Lift"));
        QCOMPARE(manager.importResult().stored, 2);

        const QMap<QString, QVariant> before = manager.m_mapData;
        QVERIFY(!manager.saveValue(QList<EventPtr>{answer(1, "Hall"), answer(51, "Nowhere")}));
        QVERIFY(manager.importRefused());
        QVERIFY2(manager.importError().contains("zone 000051 is not in the project"), qPrintable(manager.importError()));
        QCOMPARE(row(1), QString("000001|Alarm Zone-0001||0|00000"));
        QCOMPARE(manager.m_mapData.keys(), before.keys());
        QCOMPARE(zone(manager, "1")->strDescription, QString("Alarm Zone-0001"));
    }

    // Back from a panel, what the family gives for the stored value keeps
    // the stored value: a VelaN zone name comes back in seven codes, its
    // settings not at all; a Lumo8 zone has no walk test; no family is sent
    // the controller. A value the panel changed is stored, and the result
    // counts the records kept and changed.
    void uploadKeepsWhatTheFamilyDoesNotCarry()
    {
        setZoneLimit(3);
        zoneManager manager;
        manager.initData(0, 0);
        exec("update ZoneInfo set Description = 'Lobby North', PAS = 1, SounderMode = 1, ResounderMode = 1, "
             "DelayMode = 1, WalkTest = 2, ControllerId = 3 where id = 1");
        manager.initData(0, 0);
        const QString stored = row(1);
        const auto answer = [](const QString& note, int sounder) {
            QSharedPointer<ZoneInfoDefineEvent> ev(new ZoneInfoDefineEvent);
            ev->m_nZone = 1;
            ev->m_strZoneCode = "000001";
            ev->m_nZoneCount = 3;
            ev->m_strZoneNote = note;
            ev->m_nProperty[0] = 1;
            ev->m_nProperty[1] = sounder;
            ev->m_nProperty[2] = 1;
            ev->m_nProperty[3] = 1;
            return EventPtr(ev);
        };
        manager.setPanelType(CONTROLLER_VelaN);
        QVERIFY(manager.saveValue(QList<EventPtr>{answer("Lobby N", 0)}));
        QCOMPARE(row(1), stored);
        QCOMPARE(manager.importResult().tally.kept, 1);
        QCOMPARE(manager.importResult().tally.changed, 0);
        QVERIFY(manager.saveValue(QList<EventPtr>{answer("Lobby S", 0)}));
        QCOMPARE(row(1), QString("000001|Lobby S||3|11112"));
        QCOMPARE(manager.importResult().tally.kept, 0);
        QCOMPARE(manager.importResult().tally.changed, 1);

        // Lumo8: the name whole, the settings as its bytes read back.
        manager.setPanelType(CONTROLLER_Lumo8);
        QVERIFY(manager.saveValue(QList<EventPtr>{answer("Lobby S", 1)}));
        QCOMPARE(row(1), QString("000001|Lobby S||3|11112"));
        QCOMPARE(manager.importResult().tally.kept, 1);
        QVERIFY(manager.saveValue(QList<EventPtr>{answer("Lobby S", 0)}));
        QCOMPARE(row(1), QString("000001|Lobby S||3|10112"));
        QCOMPARE(manager.importResult().tally.changed, 1);
    }

    // A network panel announcing more zones than the project has, while
    // another process holds the database's lock: the rows of the new count
    // cannot be made, the upload is refused with the store's reason (no
    // crash), and the limit, the map and the file stay as they were.
    void raisedCountRefusedUnderLock()
    {
        setZoneLimit(5);
        zoneManager manager;
        manager.initData(0, 0);
        manager.setPanelType(Lumox_LPCB);
        const QMap<QString, QVariant> before = manager.m_mapData;
        const QString file = m_app->filePath("QovFireSystem.db");
        const QByteArray bytes = fileBytes(file);
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QVERIFY(!manager.saveValue(QList<EventPtr>{zoneEvent(1, 100), zoneEvent(2, 100)}));
        }
        QVERIFY(manager.importRefused());
        QVERIFY2(manager.importError().contains("locked"), qPrintable(manager.importError()));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 5);
        QCOMPARE(manager.m_mapData.keys(), before.keys());
        QCOMPARE(fileBytes(file), bytes);
    }

    // A zone the database refuses undoes the whole import: the zones stored
    // before it, the rows of the raised limit and the limit itself.
    void refusedZoneUndoesTheImportAndTheLimit()
    {
        setZoneLimit(3);
        zoneManager manager;
        manager.initData(0, 0);
        manager.setPanelType(Lumox_LPCB);
        const QMap<QString, QVariant> before = manager.m_mapData;
        exec("create trigger refuse_zone before update on ZoneInfo when NEW.id = 2 "
             "begin select raise(abort, 'zone table damaged'); end");
        QVERIFY(!manager.saveValue(QList<EventPtr>{zoneEvent(1, 5), zoneEvent(2, 5)}));
        QCOMPARE(row(1), QString("000001|Alarm Zone-0001||0|00000"));
        QCOMPARE(rowCount(), 3);
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 3);
        QCOMPARE(manager.m_mapData, before);
        QCOMPARE(zone(manager, "1")->strDescription, QString("Alarm Zone-0001"));
    }
};

QTEST_GUILESS_MAIN(tst_zoneManager)
#include "tst_zoneManager.moc"
