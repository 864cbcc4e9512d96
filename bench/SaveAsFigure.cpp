/*
 * Times Save As on a site built with raw inserts, into a folder that is not there and over an
 * earlier copy, and sets both against two copies made here: one file by file through FileCopy, one
 * by cp -a with a sync. The four run through inTurns, and their places in its list are the indexes
 * the printing uses. Their successes land in one shared flag, checked after the last round.
 */
#include "SaveAsFigure.h"

#include "Measure.h"
#include "TempProject.h"

#include "Manager/FileCopy.h"
#include "Manager/dbManager.h"
#include "Manager/fileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The two counts multiply to the 10,000 files that the printed labels name as fixed text, so a
// change here needs the labels changed too.
const int kUserFolders = 100;
const int kUserFilesEach = 100;

// Every file of `from` copied into the new folder `to`, each synced.
bool plainCopy(const QString& from, const QString& to)
{
    bool ok = QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QString path = it.next();
        // Keeps the part after `from`: with /a/site, the path /a/site/x/f becomes /x/f below `to`.
        // This holds while `from` has no slash at its end.
        const QString target = to + path.mid(from.size());
        QString why;
        ok = it.fileInfo().isDir() ? QDir().mkpath(target) : FileCopy::copyFile(path, target, &why);
    }
    return ok && FileCopy::syncFolder(to);
}

bool syncPath(const QString& path)
{
    // A read-only descriptor is enough for fsync and opens folders as well as files. O_NOFOLLOW
    // makes the open fail on a symbolic link, so the walk over the copy has to leave links out.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The floor of the same durability: `cp -a`, then every file and folder
// of the copy synced, and the folder that holds it.
bool copyAndSync(const QString& from, const QString& to)
{
    // `to` must not exist yet: cp would put the copy inside an existing folder, one level deeper.
    // The caller removes it first.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) != 0)
        return false;
    bool ok = true;
    QDirIterator it(to, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (ok && it.hasNext())
        ok = syncPath(it.next());
    // The iterator does not return `to` itself, so it is synced here; its parent comes last, since
    // that holds the entry naming the copy.
    return ok && syncPath(to) && FileCopy::syncFolder(QFileInfo(to).path());
}

// A user's files beside the project in `folder`: folders of small files.
bool plantUserFiles(const QString& folder)
{
    for (int d = 0; d < kUserFolders; ++d) {
        const QString sub = folder + QStringLiteral("/letters%1").arg(d);
        if (!QDir().mkpath(sub))
            return false;
        for (int f = 0; f < kUserFilesEach; ++f) {
            QFile file(sub + QStringLiteral("/note%1.txt").arg(f));
            if (!file.open(QIODevice::WriteOnly) || file.write("a user's note\n") < 0)
                return false;
        }
    }
    return true;
}
} // namespace

void figureSaveAs(const SiteSize& size, int rounds)
{
    TempProject site;
    Site::buildRaw(size, Site::Commits::PerController);
    QSqlDatabase::database(dbManager::projectConnection(), false).close();
    if (fileManager::openPrj(site.filePath(QStringLiteral("site.prj"))) != fileManager::SUCCESS)
        throw BenchFailure("the save as figure's site does not open");
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    const QString over = dir.filePath(QStringLiteral("over"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString floor = dir.filePath(QStringLiteral("floor"));
    fileManager files;
    // The copy that is saved over, made once with the user's files beside
    // it, not counted.
    bool ok = files.saveAsPrj(over) == fileManager::SUCCESS && plantUserFiles(over);
    const QList<QList<double>> m = inTurns(rounds, {
        [&]() {
            // Removed before medianMs starts, so the deletion is not in the time and Save As meets
            // no earlier copy.
            QDir(fresh).removeRecursively();
            // The call stands left of &&, so it runs even after a failure, and a false `ok` stays
            // false through the later rounds.
            return QList<double>{medianMs(1, [&]() { ok = files.saveAsPrj(fresh) == fileManager::SUCCESS && ok; })};
        },
        [&]() { return QList<double>{medianMs(1, [&]() { ok = files.saveAsPrj(over) == fileManager::SUCCESS && ok; })}; },
        [&]() {
            QDir(plain).removeRecursively();
            return QList<double>{medianMs(1, [&]() { ok = plainCopy(site.folder(), plain) && ok; })};
        },
        [&]() {
            QDir(floor).removeRecursively();
            return QList<double>{medianMs(1, [&]() { ok = copyAndSync(site.folder(), floor) && ok; })};
        },
    });
    if (!ok)
        throw BenchFailure(("the save as figure failed: " + files.refusal()).toStdString());
    if (QDir(over + QStringLiteral("/letters0")).entryList(QDir::Files).size() != kUserFilesEach)
        throw BenchFailure("the save as figure lost the user's files of the folder it saved over");
    const QString ms = QStringLiteral("ms");
    printFigure(QStringLiteral("Save As into a new folder vs a plain copy of the folder"), m.at(0).value(0),
                m.at(2).value(0), ms);
    printFigure(QStringLiteral("Save As over its earlier copy (10,000 user files) vs a plain copy of the folder"),
                m.at(1).value(0), m.at(2).value(0), ms);
    printFigure(QStringLiteral("Save As into a new folder vs cp -a of the folder and a sync of the copy"),
                m.at(0).value(0), m.at(3).value(0), ms);
    printFigure(QStringLiteral("Save As over its earlier copy (10,000 user files) vs cp -a and a sync of the copy"),
                m.at(1).value(0), m.at(3).value(0), ms);
}
