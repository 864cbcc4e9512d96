#include "SaveAsFigure.h"

#include "Measure.h"
#include "TempProject.h"

#include "Manager/FileCopy.h"
#include "Manager/dbManager.h"
#include "Manager/fileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {
// Every file of `from` copied into the new folder `to`, each synced.
bool plainCopy(const QString& from, const QString& to)
{
    bool ok = QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        QString why;
        ok = it.fileInfo().isDir() ? QDir().mkpath(target) : FileCopy::copyFile(path, target, &why);
    }
    return ok && FileCopy::syncFolder(to);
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
    fileManager files;
    // The copy that is saved over, made once, not counted.
    bool ok = files.saveAsPrj(over) == fileManager::SUCCESS;
    const QList<QList<double>> m = inTurns(rounds, {
        [&]() {
            QDir(fresh).removeRecursively();
            return QList<double>{medianMs(1, [&]() { ok = files.saveAsPrj(fresh) == fileManager::SUCCESS && ok; })};
        },
        [&]() { return QList<double>{medianMs(1, [&]() { ok = files.saveAsPrj(over) == fileManager::SUCCESS && ok; })}; },
        [&]() {
            QDir(plain).removeRecursively();
            return QList<double>{medianMs(1, [&]() { ok = plainCopy(site.folder(), plain) && ok; })};
        },
    });
    if (!ok)
        throw BenchFailure(("the save as figure failed: " + files.refusal()).toStdString());
    const QString ms = QStringLiteral("ms");
    printFigure(QStringLiteral("Save As into a new folder vs a plain copy of the folder"), m.at(0).value(0),
                m.at(2).value(0), ms);
    printFigure(QStringLiteral("Save As over its earlier copy vs a plain copy of the folder"), m.at(1).value(0),
                m.at(2).value(0), ms);
}
