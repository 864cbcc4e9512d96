/*
 * Checks how logManager stores, counts, pages and replaces the log of one controller in the
 * project's Log.db. Each test opens a project in a temporary folder, makes a manager whose panel
 * type is set before initData selects the table LogInfo_<controller>, and feeds it single records
 * or whole lists of events through saveValue. Results are read back through getLog and
 * getLogCount, or with plain SQL on the same named connection. That connection, the busy timeout,
 * the time zone and the open project are shared by the whole process, so their set-up and release
 * follow a fixed order.
 */
#include "Manager/logManager.h"
#include "BuildPaths.h"
#include "Comm/HeartEvent.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Manager/fileManager.h"
#include "LockHolder.h"
#include "OtherUsers.h"
#include "TempProject.h"
#include "TestSupport.h"
#include "Manager/dbManager.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QSqlDatabase logDb()
{
    return QSqlDatabase::database(logManager::logConnection());
}

LogInfoPtr record(int id, int recordType, const QDateTime& time, const QString& content = QString())
{
    LogInfoPtr log(new LogInfo);
    log->nId = id;
    log->nRecordType = recordType;
    log->strOperateType = "op";
    log->strRecordName = "name";
    log->dtOccurTime = time;
    log->dtShowTime = time;
    log->nControllerId = 3;
    log->strDeviceNumber = "01-002";
    log->nDeviceType = 4;
    log->strContent = content;
    return log;
}

// Times are passed as text, the way events carry them, so that the conversion by panel type is
// part of what is tested; record() goes around it with ready QDateTime values.
EventPtr logEvent(int id, int recordType, const QString& time)
{
    QSharedPointer<LogInfoDefineEvent> ev(new LogInfoDefineEvent);
    ev->m_nId = id;
    ev->m_nRecordType = recordType;
    ev->m_strOccurTime = time;
    ev->m_strShowTime = time;
    ev->m_strContent = "uploaded";
    return ev;
}

QStringList column(const QString& sql)
{
    QSqlQuery query(logDb());
    QStringList values;
    if (!query.exec(sql))
        return {"<failed>"};
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// Keeps the order of the page, so comparing the result checks sorting as well as content.
QList<int> ids(const QList<LogInfoPtr>& logs)
{
    QList<int> list;
    for (const LogInfoPtr& log : logs)
        list << log->nId;
    return list;
}

// Closes the open project, as at start-up before any project was opened.
struct NoProject : fileManager
{
    // The path is static, so this holds for the whole process until init opens a project for the
    // next test.
    static void close() { m_strPrjPath.clear(); }
};

} // namespace

class tst_logManager : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;

    // The panel type decides how time texts are read and written, so it is set before initData
    // touches the log. The default controller 3 is the one that record() writes and that most of
    // the SQL here names.
    QSharedPointer<logManager> manager(int panelType, int controller = 3)
    {
        QSharedPointer<logManager> m(new logManager);
        m->setPanelType(panelType);
        m->initData(controller, 0);
        return m;
    }

private slots:
    void initTestCase()
    {
        // The timeout is static and applies to every test. It is kept short so that a read against
        // a locked file is refused soon.
        dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs);
        // A zone with a daylight-saving gap, whatever the machine's own zone.
        qputenv("TZ", "Europe/Berlin");
        // The C library reads TZ again only when told to, so without this call local times could
        // still follow the old zone.
        tzset();
    }

    void init()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        QCOMPARE(fileManager::openPrj(m_app->filePath("Test.prj")), fileManager::SUCCESS);
    }

    void cleanup()
    {
        // The connection has to go before the folder is deleted, since Log.db lies in it. Left
        // open under its fixed name, it would still point to the deleted file when the next test
        // starts.
        dbManager::releaseDB(logManager::logConnection());
        delete m_app;
        m_app = nullptr;
    }

    void newControllerHasAnEmptyTable()
    {
        const auto m = manager(Lumox_LPCB, 7);
        QCOMPARE(m->m_hashLogNum.size(), 6);
        // The default of -1 tells a missing entry from a count of zero, so every kind must really
        // be present.
        for (int type = LOGTYPE_ALARM; type <= LOGTYPE_ALLEVENTS; ++type)
            QCOMPARE(m->m_hashLogNum.value(static_cast<LOGTYPE>(type), -1), 0);
        QCOMPARE(column("select count(*) from LogInfo_7"), QStringList{"0"});
        QVERIFY(m->m_mapData.isEmpty());
    }

    // A page the store would not read (another process holds the log's
    // lock) is not an empty page: the log is left not read with the reason,
    // and a read that succeeds again clears it.
    void refusedPageLeavesTheLogNotRead()
    {
        const auto m = manager(Lumox_LPCB);
        QVERIFY(m->saveValue(QVariant::fromValue(record(1, 1, QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)))));
        QVERIFY(m->isRead());
        {
            // The lock lives as long as this block; the object's end releases it, which lets the
            // read after the block succeed.
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), logDb().databaseName());
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            // The empty list alone would look like a log without records. Only isRead and
            // readRefusal tell the caller that the page was not read.
            QVERIFY(m->getLog(LOGTYPE_ALLEVENTS, 0, 10).isEmpty());
            QVERIFY(!m->isRead());
            QVERIFY2(m->readRefusal().contains("database is locked"), qPrintable(m->readRefusal()));
        }
        m->initData(3, 0);
        QVERIFY(m->isRead());
        QCOMPARE(m->getLog(LOGTYPE_ALLEVENTS, 0, 10).size(), 1);
    }

    void withoutAProjectNothingIsOpened()
    {
        // Closing comes before the manager is constructed, because the constructor already deals
        // with the log connection.
        NoProject::close();
        logManager m;
        m.initData(3, 0);
        QCOMPARE(m.getLogCount(LOGTYPE_ALLEVENTS), 0);
        QVERIFY(m.getLog(LOGTYPE_ALLEVENTS, 0, 0).isEmpty());
        // The second argument keeps database() from opening the connection itself, which would
        // spoil the check.
        QVERIFY(!QSqlDatabase::database(logManager::logConnection(), false).isOpen());
        // With an empty project path, adding "/Log.db" would name a file in the root folder.
        QVERIFY(!QFile::exists("/Log.db"));
    }

    void ddlDefaultIsTheQuotedOne()
    {
        // The returned manager is dropped at once. The table and the named connection outlive it,
        // so plain SQL can go on from here.
        manager(Lumox_LPCB);
        QSqlQuery query(logDb());
        QVERIFY(query.exec("insert into LogInfo_3 (LogId) values (1)"));
        // The quotes belong to the value: a row inserted without RecordType holds this
        // seven-character text, which is not a number and so stays text.
        QCOMPARE(column("select RecordType from LogInfo_3"), QStringList{"'''1'''"});
    }

    void pagesAndCountsPerKind()
    {
        auto m = manager(Lumox_LPCB);
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        // 250 alarms written newest first, so the page order is the time order.
        for (int i = 250; i >= 1; --i)
            m->saveValue(QVariant::fromValue(record(i, i % 50 == 0 ? PREALARM : ALARM, start.addSecs(60 * i))));
        // They get the ids 1000 to 1007. START, SWITCH and FEEDBACK together make LOGTYPE_STATUS.
        // DELAY belongs to none of the single kinds: 250 + 1 + 2 + 1 + 3 = 257, and only
        // LOGTYPE_ALLEVENTS reaches 258.
        const QList<int> others{SUPERVISE, FAULT, FAULT, ISOLATE, START, SWITCH, FEEDBACK, DELAY};
        for (int i = 0; i < others.size(); ++i)
            m->saveValue(QVariant::fromValue(record(1000 + i, others.at(i), start)));
        // Loading again takes the counts from the stored rows, not from whatever the single saves
        // left in memory.
        m->initData(3, 0);

        const QList<QPair<LOGTYPE, int>> counts{{LOGTYPE_ALARM, 250},  {LOGTYPE_SUERVISORY, 1}, {LOGTYPE_FAULT, 2},
                                                 {LOGTYPE_DISABLE, 1}, {LOGTYPE_STATUS, 3},     {LOGTYPE_ALLEVENTS, 258}};
        for (const auto& count : counts) {
            QCOMPARE(m->m_hashLogNum.value(count.first), count.second);
            QCOMPARE(m->getLogCount(count.first), count.second);
        }
        // 6 is none of the six kinds. It counts as 0, yet getLog applies no filter for it and
        // returns everything, so the two calls must not be expected to agree here.
        QCOMPARE(m->getLogCount(static_cast<LOGTYPE>(6)), 0);
        QCOMPARE(m->getLog(static_cast<LOGTYPE>(6), 0, 0).size(), 258);

        const QList<LogInfoPtr> first = m->getLog(LOGTYPE_ALARM, 0, 100);
        QCOMPARE(first.size(), 100);
        QCOMPARE(first.first()->nId, 1);
        QCOMPARE(first.last()->nId, 100);
        // Index 49 holds id 50, the first multiple of 50.
        QCOMPARE(first.at(49)->nRecordType, int(PREALARM));
        QCOMPARE(first.first()->dtOccurTime, start.addSecs(60));
        QCOMPARE(first.first()->strDeviceNumber, QString("01-002"));
        // The arguments after the kind are offset and limit: from 200 on only 50 of the 250 alarms
        // remain. A limit of 0, as in the next line, means no limit.
        QCOMPARE(m->getLog(LOGTYPE_ALARM, 200, 100).size(), 50);
        QCOMPARE(m->getLog(LOGTYPE_ALARM, 0, 0).size(), 250);
        QCOMPARE(ids(m->getLog(LOGTYPE_STATUS, 0, 100)), (QList<int>{1004, 1005, 1006}));
        // The faults have the ids 1001 and 1002, and offset 1 skips the first.
        QCOMPARE(ids(m->getLog(LOGTYPE_FAULT, 1, 100)), (QList<int>{1002}));
    }

    void timeTextsKeepThePanelsForm_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("241") << int(Lumox_LPCB) << "2024-05-06 07:08:09" << "2024-05-06 07:08:09";
        // In Berlin the clock jumped from 02:00 to 03:00 that night, so 02:30 does not exist as
        // local time. Handled as local time it would be shifted or become invalid.
        QTest::newRow("241 in a DST gap") << int(Lumox_LPCB) << "2024-03-31 02:30:00" << "2024-03-31 02:30:00";
        QTest::newRow("22") << int(CONTROLLER_VelaN) << "08:15 24-05" << "08:15 24-05";
        QTest::newRow("160") << int(CONTROLLER_Lumo8) << "12-31 23:59" << "12-31 23:59";
        // This form has no year. Qt fills in 1900 when a format lacks one, and 1900 was not a leap
        // year, so 29 February would be refused without a further step.
        QTest::newRow("160 leap day") << int(CONTROLLER_Lumo8) << "02-29 08:00" << "02-29 08:00";
        QTest::newRow("160 in a DST gap") << int(CONTROLLER_Lumo8) << "03-26 02:30" << "03-26 02:30";
        // A panel type without a time form of its own, and a text that does not fit the form, are
        // both stored as an empty text; the record itself is kept.
        QTest::newRow("other type") << int(ZSERIES) << "2024-05-06 07:08:09" << "";
        QTest::newRow("no match") << int(Lumox_LPCB) << "06.05.2024 07:08" << "";
    }

    void timeTextsKeepThePanelsForm()
    {
        QFETCH(int, panelType);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        auto m = manager(panelType);
        QVERIFY(m->saveValue(QList<EventPtr>{logEvent(1, ALARM, text)}));
        // Joining with NULL would give NULL, so the expected "|" for unreadable times also proves
        // that empty texts are stored.
        QCOMPARE(column("select OccurTime || '|' || ShowTime from LogInfo_3"), QStringList{stored + "|" + stored});
        const QList<LogInfoPtr> logs = m->getLog(LOGTYPE_ALARM, 0, 0);
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.first()->dtOccurTime.isValid(), !stored.isEmpty());
    }

    void velaTextsSortByTheirText()
    {
        auto m = manager(CONTROLLER_VelaN);
        QVERIFY(m->saveValue(QList<EventPtr>{logEvent(1, ALARM, "23:59 23-12"), logEvent(2, ALARM, "08:15 24-05")}));
        // The page is sorted by the stored text: "08:15 24-05" comes before "23:59 23-12" because
        // 0 sorts before 2, whatever the dates say.
        QCOMPARE(ids(m->getLog(LOGTYPE_ALLEVENTS, 0, 0)), (QList<int>{2, 1}));
    }

    void textsAreStoredAsBound()
    {
        auto m = manager(Lumox_LPCB);
        // Quote, %1 and semicolon would each change a statement put together from text. They come
        // back unchanged only when they are bound as values.
        LogInfoPtr log = record(1, ALARM, QDateTime(), "It's 100%1; drop table x");
        log->strRecordName = "a'b%2";
        m->saveValue(QVariant::fromValue(log));
        // value(0) gives a null pointer for an empty page, so a failure ends at the check below
        // and not in a crash.
        const LogInfoPtr back = m->getLog(LOGTYPE_ALARM, 0, 0).value(0);
        QVERIFY(back);
        QCOMPARE(back->strContent, log->strContent);
        QCOMPARE(back->strRecordName, log->strRecordName);
    }

    // A table of an older layout holds the same columns in another order.
    void columnsAreReadByNameInAnyOrder()
    {
        // Constructing the manager is enough for logDb() to find its connection. initData waits
        // until the table exists, so that it meets this layout and does not make its own.
        logManager m;
        QSqlQuery query(logDb());
        QVERIFY(query.exec("CREATE TABLE LogInfo_9 (ShowTime VARCHAR (30), Content VARCHAR (255), "
                           "DeviceType INTEGER, DeviceNumber VARCHAR (50), ControllerId INTEGER, "
                           "OccurTime VARCHAR (30), RecordName VARCHAR (100), RecordType INTEGER, "
                           "OperateType VARCHAR (50), LogId INTEGER, Id INTEGER NOT NULL PRIMARY KEY)"));
        // The values differ from column to column, and the two times lie a day apart, so a read by
        // position or a swap of OccurTime and ShowTime would show.
        QVERIFY(query.exec("INSERT INTO LogInfo_9 VALUES ('2024-03-02 10:11:12', 'text', 12, '02-017', 9, "
                           "'2024-03-01 08:09:10', 'name', 3, 'op', 41, 1)"));
        m.setPanelType(Lumox_LPCB);
        m.initData(9, 0);
        const QList<LogInfoPtr> logs = m.getLog(LOGTYPE_ALLEVENTS, 0, 0);
        QCOMPARE(logs.size(), 1);
        const LogInfoPtr log = logs.first();
        QCOMPARE(log->nId, 41);
        QCOMPARE(log->strOperateType, QString("op"));
        QCOMPARE(log->nRecordType, 3);
        QCOMPARE(log->strRecordName, QString("name"));
        QCOMPARE(log->dtOccurTime, QDateTime(QDate(2024, 3, 1), QTime(8, 9, 10), Qt::UTC));
        QCOMPARE(log->nControllerId, 9);
        QCOMPARE(log->strDeviceNumber, QString("02-017"));
        QCOMPARE(log->nDeviceType, 12);
        QCOMPARE(log->strContent, QString("text"));
        QCOMPARE(log->dtShowTime, QDateTime(QDate(2024, 3, 2), QTime(10, 11, 12), Qt::UTC));
    }

    void importReplacesTheLog()
    {
        auto m = manager(Lumox_LPCB);
        // This fault must be gone after the import; otherwise LOGTYPE_FAULT would count 2 below.
        m->saveValue(QVariant::fromValue(record(77, FAULT, QDateTime())));
        QSignalSpy progress(m.data(), &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(m.data(), &dbManager::sigRefreshUI);
        // The heart event is not stored, while the record with the unreadable time "x" is.
        // Progress starts at the list size, 4, and ends at 7.
        const QList<EventPtr> events{logEvent(1, ALARM, "2024-01-01 00:00:01"), EventPtr(new HeartEvent),
                                     logEvent(2, FAULT, "2024-01-01 00:00:02"), logEvent(3, DELAY, "x")};
        QVERIFY(m->saveValue(events));
        QCOMPARE(intArgs(progress), (QList<int>{4, 5, 6, 7}));
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(column("select LogId from LogInfo_3 order by Id"), (QStringList{"1", "2", "3"}));
        QCOMPARE(m->m_hashLogNum.value(LOGTYPE_FAULT), 1);
        QCOMPARE(m->m_hashLogNum.value(LOGTYPE_ALLEVENTS), 3);
    }

    void cancelledImportKeepsTheOldLog()
    {
        auto m = manager(Lumox_LPCB);
        m->saveValue(QList<EventPtr>{logEvent(70, ALARM, "2024-01-01 00:00:01"), logEvent(71, FAULT, "x")});
        int stored = 0;
        connect(m.data(), &dbManager::sigSendSaveProcess, m.data(), [&] {
            // Cancels on the third progress report, when the import is already under way and the
            // old rows are at stake.
            if (++stored == 3)
                m->setCancelState(true);
        });
        QSignalSpy refresh(m.data(), &dbManager::sigRefreshUI);
        QList<EventPtr> events;
        for (int i = 1; i <= 5; ++i)
            events << logEvent(i, ALARM, "2024-01-01 00:00:01");
        QVERIFY(m->saveValue(events));
        // Unlike the import of keys, a cancelled log import leaves nothing behind: the old rows
        // are all there, the counts match them, and the call still returns true and refreshes
        // once.
        QCOMPARE(column("select LogId from LogInfo_3 order by Id"), (QStringList{"70", "71"}));
        QCOMPARE(m->m_hashLogNum.value(LOGTYPE_ALLEVENTS), 2);
        QCOMPARE(refresh.count(), 1);
    }

    // A Log.db the program makes, the project having none, is made as every
    // file the program makes (0666 less the umask): under umask 002 in a
    // folder the group shares, a second user of the group writes it.
    void madeLogIsTheGroups()
    {
        const QString folder = m_app->path();
        const QByteArray log = QFile::encodeName(folder + "/Log.db");
        // The file has to be removed first so that the manager makes it itself; an existing file
        // would keep the mode it has.
        QVERIFY(QFile::remove(folder + "/Log.db"));
        // Only root may give the folder to a group it is not a member of; -1 leaves the owner as
        // it is.
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid_t(-1), 4250), 0);
        // The leading 2 is the set-group-ID bit: files made in the folder take over its group. The
        // rest lets owner and group write.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        // The umask belongs to the whole process, so the old one is kept and put back right after
        // the manager has made the file. 0666 without 002 gives the 0664 expected below.
        const mode_t mask = ::umask(002);
        {
            logManager logs;
            logs.initData(3, 0);
        }
        ::umask(mask);
        struct stat info;
        QCOMPARE(::stat(log.constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0664);
        QCOMPARE(column("select count(*) from LogInfo_3"), QStringList({"0"}));

        const QString why = noOtherUsers();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // The group is checked before the loop, because the loop uses info again for each folder.
        QCOMPARE(int(info.st_gid), 4250);
        // Walks from the folder up to just below the root and adds read and search rights for
        // others, since the second user must be able to pass every folder on the way.
        for (QString dir = folder; dir.size() > 1; dir = QFileInfo(dir).path()) {
            if (::stat(QFile::encodeName(dir).constData(), &info) == 0)
                ::chmod(QFile::encodeName(dir).constData(), (info.st_mode & 07777) | 0005);
        }
        QProcess second;
        second.setWorkingDirectory(folder);
        // The second user is neither the owner nor in the file's group by its main group; 4250 is
        // only a supplementary group. Others may only read with 0664, so "writes" can come from
        // nothing but the group's write bit.
        second.start("setpriv", {"--reuid=4251", "--regid=4251", "--groups=4250", "sh", "-c",
                                 "test -w Log.db && echo writes"});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.readAllStandardOutput(), QByteArray("writes\n"));
    }
};

QTEST_GUILESS_MAIN(tst_logManager)
#include "tst_logManager.moc"
