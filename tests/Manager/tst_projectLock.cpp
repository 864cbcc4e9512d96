// One program writes a project: the owner lock between two real processes
// (this test and qov_projectholder, built from the program's core), the
// read-only project that the second one gets, and Save As onto a held folder.

#include "DbContent.h"
#include "BuildPaths.h"
#include "FileBytes.h"
#include "OtherUserProgram.h"
#include "OtherUsers.h"
#include "ProjectHolder.h"
#include "TempProject.h"
#include "TestSupport.h"

#include "COM/ProjectLock.h"
#include "COM/config.h"
#include "Manager/dbManager.h"
#include "Manager/project.h"
#include "Manager/specManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>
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

// The project holder, where other users can run it.
const OtherUserProgram& holderForOthers()
{
    static const OtherUserProgram holder(BuildPaths::projectHolder());
    return holder;
}

// A copy of a project every user may read and write, in a folder every
// user may enter.
struct SharedSite
{
    SharedSite()
    {
        if (!site.isValid() || !place.isValid() || ::chmod(QFile::encodeName(place.path()).constData(), 0755) != 0
            || !copyTree(site.folder(), folder) || ::chmod(QFile::encodeName(folder).constData(), 0777) != 0)
            return;
        for (const QString& file : QDir(folder).entryList(QDir::Files)) {
            if (::chmod(QFile::encodeName(folder + '/' + file).constData(), 0666) != 0)
                return;
        }
        valid = true;
    }
    bool isValid() const { return valid; }
    TempProject site;
    QTemporaryDir place;
    const QString folder = place.filePath("Shared");
    bool valid = false;
};

// A second program on `folder` as user `uid`: what it said first.
struct UserHolder
{
    UserHolder(int uid, const QString& folder, const OtherUserProgram& holder = holderForOthers())
    {
        holder.start(process, uid, {folder});
        line = firstLineOf(process).trimmed();
    }
    ~UserHolder() { endHelperProcess(process); }
    bool holds() const { return line.startsWith("open ") && process.state() == QProcess::Running; }
    QString said() { return QString::fromLocal8Bit(line + ' ' + process.readAllStandardError()); }
    QProcess process;
    QByteArray line;
};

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

    // A lock file that is a link is never opened through: the project is
    // not locked (the refusal says why) and every file stays byte for byte,
    // the database the link leads to included. Save As onto such a folder
    // copies nothing.
    void lockFileLinksLeaveEveryFileAsItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link to the database") << "symbolic";
        QTest::newRow("hard link to the database") << "hard";
        QTest::newRow("symbolic link to no file") << "dangling";
    }

    void lockFileLinksLeaveEveryFileAsItIs()
    {
        QFETCH(QString, kind);
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString folder = elsewhere.filePath("Linked");
        QVERIFY(copyTree(site.folder(), folder));
        const QByteArray lockFile = QFile::encodeName(folder + '/' + ProjectLock::fileName());
        const QByteArray database = QFile::encodeName(folder + "/QovFireSystem.db");
        const QByteArray nowhere = QFile::encodeName(folder + "/made.db");
        if (kind == "hard")
            QCOMPARE(::link(database.constData(), lockFile.constData()), 0);
        else
            QCOMPARE(::symlink((kind == "dangling" ? nowhere : database).constData(), lockFile.constData()), 0);
        const QMap<QString, QByteArray> files = folderBytes(folder);
        QVERIFY(files.value("/QovFireSystem.db").size() > 4096);

        ProjectLock lock;
        ProjectLock::Owner owner;
        QVERIFY(!lock.take(folder, &owner));
        QVERIFY(!lock.isHeld());
        QVERIFY2(owner.error.contains(QFile::decodeName(lockFile)) && owner.error.contains("link"),
                 qPrintable(owner.error));
        QCOMPARE(owner.pid, qint64(0));
        QCOMPARE(folderBytes(folder), files);
        QVERIFY(!QFileInfo::exists(QFile::decodeName(nowhere)));

        // Save As of the open project onto that folder.
        project prj;
        QCOMPARE(prj.saveAsPrj(folder), fileManager::PRJ_HELD);
        QCOMPARE(prj.heldBy().error, owner.error);
        QCOMPARE(folderBytes(folder), files);
        QVERIFY(!QFileInfo::exists(QFile::decodeName(nowhere)));
    }

    // A folder moved while this program holds it: the lock says where it
    // went, taken at the new place it is this program's own (and still
    // another program's refusal), and deleted it says so.
    void movedFolderStaysThisProgramsOwn()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString folder = QFileInfo(site.folder()).canonicalFilePath();
        const QString moved = folder + "-moved";
        ProjectLock lock;
        QVERIFY(lock.take(folder));
        QVERIFY(lock.moved().isEmpty());
        QVERIFY(ProjectLock::movedText(folder + "/SysSet.xml").isEmpty());

        QCOMPARE(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()), 0);
        const QString words = ProjectLock::movedWords(folder, moved, false);
        QVERIFY2(words.contains(" was moved to " + moved + " while it was open here"), qPrintable(words));
        QCOMPARE(lock.moved(), words);
        // The old place's files are refused in those words; others are not.
        QCOMPARE(ProjectLock::movedText(folder + "/SysSet.xml"), words);
        QCOMPARE(ProjectLock::writeRefusal(folder + "/SysSet.xml"), words);
        QVERIFY(ProjectLock::movedText(site.app().filePath("Config.ini")).isEmpty());

        ProjectLock again;
        ProjectLock::Owner owner;
        QVERIFY2(again.take(moved, &owner), qPrintable(ProjectLock::heldText(moved, owner)));
        QVERIFY(again.moved().isEmpty());
        QVERIFY(lock.moved().isEmpty()); // the same lock, where it is now
        lock.release();
        {
            ProjectHolder other(moved);
            QVERIFY(!other.holds());
            QVERIFY2(other.line().startsWith(QString("held %1 ").arg(::getpid())), qPrintable(other.line()));
        }

        QVERIFY(QDir(moved).removeRecursively());
        QCOMPARE(again.moved(), ProjectLock::movedWords(moved, QString(), true));
        QVERIFY(again.moved().contains(" was deleted while it was open here"));
    }

    // A lock file that holds anything but an owner's text is not this
    // program's: it still locks, and its text stays as it is.
    void foreignLockFileKeepsItsText()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString lockFile = site.filePath(ProjectLock::fileName());
        QVERIFY(writeFileBytes(lockFile, "notes of the site's engineer\n"));
        {
            ProjectLock lock;
            QVERIFY(lock.take(site.folder()));
            ProjectHolder second(site.folder());
            QVERIFY(!second.holds());
            QCOMPARE(second.line(), QString("held 0"));
            QCOMPARE(fileBytes(lockFile), QByteArray("notes of the site's engineer\n"));
        }
        QCOMPARE(fileBytes(lockFile), QByteArray("notes of the site's engineer\n"));
    }

    // Two real users on a shared folder whose files both may write: the
    // lock file one made (0666 less the umask) locks for the other too, who
    // may only read it; each is told the other holds it, and each takes it
    // once the other let it go.
    void twoUsersShareAFolder()
    {
        const QString why = holderForOthers().why();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        SharedSite shared;
        QVERIFY(shared.isValid());
        const QString folder = shared.folder;
        const mode_t mask = ::umask(0);
        ::umask(mask);

        auto a = std::make_unique<UserHolder>(4241, folder);
        QVERIFY2(a->holds(), qPrintable(a->said()));
        const qint64 aPid = a->line.mid(5).toLongLong();
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(folder + '/' + ProjectLock::fileName()).constData(), &info), 0);
        QCOMPARE(int(info.st_uid), 4241);
        QCOMPARE(int(info.st_mode & 0777), int(0666 & ~mask));
        {
            UserHolder b(4242, folder);
            QVERIFY(!b.holds());
            QVERIFY2(b.line.startsWith("held " + QByteArray::number(aPid) + ' '), qPrintable(b.said()));
        }
        a.reset();
        {
            UserHolder b(4242, folder);
            QVERIFY2(b.holds(), qPrintable(b.said()));
            UserHolder again(4241, folder);
            QVERIFY2(!again.holds() && again.line.startsWith("held "), qPrintable(again.said()));
            ProjectLock root;
            QVERIFY(!root.take(folder));
        }
        UserHolder afterB(4241, folder);
        QVERIFY2(afterB.holds(), qPrintable(afterB.said()));
    }

    // A build in a folder no other user may enter (a checkout in root's
    // home): a second user cannot read what the loader must read there (the
    // program's library); the copy for other users runs and holds the
    // project.
    void aPrivateBuildRunsForAnotherUser()
    {
        const QString why = holderForOthers().why();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir build;
        QVERIFY(build.isValid());
        QCOMPARE(::chmod(QFile::encodeName(build.path()).constData(), 0700), 0);
        const QString program = build.filePath("qov_projectholder");
        QVERIFY(QFile::copy(BuildPaths::projectHolder(), program));
        const QString library = build.filePath("libqovcfg_core.so");
        QVERIFY(QFile::copy(BuildPaths::coreLibrary(), library));
        QCOMPARE(OtherUserProgram::closedFolderOf(program), build.path());
        SharedSite shared;
        QVERIFY(shared.isValid());

        QProcess reader;
        reader.start("setpriv", asUser(4241, "cat") << library);
        QVERIFY(reader.waitForFinished(10000));
        QVERIFY2(reader.exitCode() != 0 && reader.readAllStandardOutput().isEmpty(), "read from a private folder");

        const OtherUserProgram copy(program);
        QVERIFY2(copy.why().isEmpty(), qPrintable(copy.why()));
        QVERIFY(OtherUserProgram::closedFolderOf(copy.path()).isEmpty());
        UserHolder holder(4241, shared.folder, copy);
        QVERIFY2(holder.holds(), qPrintable(holder.said()));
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
        QCOMPARE(dbContent(other + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
    }
};

QTEST_MAIN(tst_projectLock)
#include "tst_projectLock.moc"
