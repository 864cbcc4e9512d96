// One program writes a project: the owner lock between two real processes
// (this test and qov_projectholder, built from the program's core), the
// read-only project that the second one gets, and Save As onto a held folder.

#include "FileBytes.h"
#include "ProjectHolder.h"
#include "TempProject.h"
#include "TestSupport.h"

#include "COM/ProjectLock.h"
#include "COM/config.h"
#include "Manager/dbManager.h"
#include "Manager/project.h"
#include "Manager/specManager.h"

#include <QDirIterator>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <unistd.h>

namespace {

// What the lock file of `folder` names as its owner (read by a third party).
qint64 ownerPidInFile(const QString& folder)
{
    const QByteArray text = fileBytes(folder + QLatin1Char('/') + ProjectLock::fileName());
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("pid "))
            return line.mid(4).toLongLong();
    }
    return 0;
}

PanelInfo controller(int id)
{
    PanelInfo info;
    info.id = id;
    info.name = QStringLiteral("Annex");
    info.type = Lumox_LPCB;
    info.machineType = Lumox_Repeater;
    return info;
}

// Makes the project this process has open read-only, or writable again.
void setReadOnly(const QString& folder, const QString& reason)
{
    ProjectLock::setReadOnly(reason.isEmpty() ? QString() : folder, reason);
    dbManager::applyWriteRefusal(dbManager::projectConnection());
}

} // namespace

class tst_projectLock : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ProjectLock::setReadOnly(QString(), QString()); }

    // The second program is told who holds the project and, read-only,
    // cannot change a byte of it by any kind of write.
    void secondProgramIsToldAndReadOnly()
    {
        TempProject site;
        QVERIFY(site.isValid());
        config::instance()->initSysSetXml(site.folder());
        specManager models;
        models.initData(0, 0);

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        ProjectHolder first(site.folder());
        QVERIFY2(first.holds(), qPrintable(first.line() + first.errorText()));
        QCOMPARE(first.line(), QString("open %1").arg(first.pid()));

        ProjectLock lock;
        ProjectLock::Owner owner;
        QVERIFY(!lock.take(site.folder(), &owner));
        QVERIFY(!lock.isHeld());
        QCOMPARE(owner.pid, first.pid());
        QVERIFY(owner.error.isEmpty());
        QVERIFY2(owner.since >= before && owner.since <= QDateTime::currentDateTimeUtc(),
                 qPrintable(owner.since.toString(Qt::ISODate)));
        const QString held = ProjectLock::heldText(site.folder(), owner);
        QVERIFY2(held.contains(QString("process %1").arg(first.pid())) && held.contains(site.folder()),
                 qPrintable(held));

        const QString reason = ProjectLock::readOnlyReason(owner);
        setReadOnly(site.folder(), reason);
        const QMap<QString, QByteArray> files = folderBytes(site.folder());

        project prj;
        prj.loadDb(site.filePath("QovFireSystem.db"), dbManager::projectConnection());
        const QList<QPair<const char*, std::function<QString()>>> writes{
            {"a transaction",
             [&] {
                 const dbManager::WriteResult begun = prj.beginWrite();
                 return begun ? QString("begun") : begun.told();
             }},
            {"a statement",
             [&] {
                 const dbManager::WriteResult added = prj.addPanel(controller(7));
                 return added ? QString("stored") : added.told();
             }},
            {"a raw statement",
             [&] {
                 QSqlQuery query(TempProject::db());
                 query.prepare("update ZoneInfo set Description = 'x'");
                 QString refusal;
                 return dbManager::execLogged(query, &refusal) ? QString("stored") : refusal;
             }},
            {"the settings file",
             [&] {
                 SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
                 info.nMaxZone = 250;
                 return config::instance()->setSysSetXmlInfo(info) ? QString("stored") : config::instance()->lastError();
             }},
            {"the device models file", [&] { return models.save(false) ? QString("stored") : models.lastError(); }},
        };
        for (const auto& write : writes) {
            QCOMPARE(QString(write.first) + ": " + write.second(), QString(write.first) + ": " + reason);
        }
        QCOMPARE(folderBytes(site.folder()), files);

        // Writable again, the same writes are stored: the refusal was the
        // read-only project's, nothing else.
        setReadOnly(site.folder(), QString());
        QVERIFY(prj.addPanel(controller(7)));
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 7"), 1);
    }

    // A crash never leaves a project locked: the next program takes it over
    // at once, and a third one is told the new owner.
    void killedOwnerLeavesNoLock()
    {
        TempProject site;
        QVERIFY(site.isValid());
        ProjectHolder first(site.folder());
        QVERIFY(first.holds());
        first.kill();
        QCOMPARE(ownerPidInFile(site.folder()), first.pid()); // the dead owner's file is still there

        ProjectLock lock;
        QVERIFY(lock.take(site.folder()));
        QCOMPARE(ownerPidInFile(site.folder()), qint64(::getpid()));

        // Shared within this process: one object letting go keeps it held.
        ProjectLock again;
        QVERIFY(again.take(site.folder()));
        again.release();
        ProjectHolder third(site.folder());
        QVERIFY(!third.holds());
        QVERIFY2(third.line().startsWith(QString("held %1 ").arg(::getpid())), qPrintable(third.line()));

        lock.release();
        QCOMPARE(ownerPidInFile(site.folder()), qint64(0));
        ProjectHolder fourth(site.folder());
        QVERIFY2(fourth.holds(), qPrintable(fourth.line()));
    }

    // Save As never replaces a project another program holds; once it is
    // let go, the same Save As copies.
    void saveAsNeverReplacesAHeldProject()
    {
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString other = elsewhere.filePath("Other");
        QVERIFY(copyTree(site.folder(), other));
        QVERIFY(TempProject::exec("insert into ControllerInfo (ControllerID, ControllerName) values (3, 'Only here')"));

        ProjectHolder holder(other);
        QVERIFY(holder.holds());
        const QMap<QString, QByteArray> mine = folderBytes(site.folder());
        const QMap<QString, QByteArray> theirs = folderBytes(other);

        project prj;
        QCOMPARE(prj.saveAsPrj(other), fileManager::PRJ_HELD);
        QCOMPARE(prj.heldBy().pid, holder.pid());
        QCOMPARE(folderBytes(site.folder()), mine);
        QCOMPARE(folderBytes(other), theirs);

        holder.release();
        QCOMPARE(prj.saveAsPrj(other), fileManager::SUCCESS);
        QCOMPARE(fileBytes(other + "/QovFireSystem.db"), fileBytes(site.filePath("QovFireSystem.db")));
    }
};

QTEST_MAIN(tst_projectLock)
#include "tst_projectLock.moc"
