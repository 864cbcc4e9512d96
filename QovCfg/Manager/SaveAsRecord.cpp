#include "SaveAsRecord.h"

#include "Manager/FileCopy.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kDbFile = "QovFireSystem.db";
const char* const kLogDbFile = "Log.db";

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool lstatOf(const QString& path, struct stat* info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

bool isPlainFolder(const QString& path)
{
    struct stat info;
    return lstatOf(path, &info) && S_ISDIR(info.st_mode);
}

// The place of a built file among the renames: the databases after the
// other files, the .prj last, so that the name comes with a whole project.
int rank(const QString& relative)
{
    if (relative.endsWith(QLatin1String(".prj")) && !relative.contains(QLatin1Char('/')))
        return 3;
    if (relative == QLatin1String(kDbFile))
        return 2;
    return relative == QLatin1String(kLogDbFile) ? 1 : 0;
}

// The parent folders of `relative` under `target`, made where missing; one
// that is a link or no folder is refused.
bool makeParents(const QString& target, const QString& relative, QString* why)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString dir = target;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        dir += QLatin1Char('/') + parts.at(i);
        struct stat info;
        if (!lstatOf(dir, &info)) {
            if (::mkdir(QFile::encodeName(dir).constData(), 0777) != 0) {
                *why = QDir::toNativeSeparators(dir) + QStringLiteral(": ") + errnoText(errno);
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            *why = QObject::tr("%1 is no folder (or a link): nothing is written through it")
                       .arg(QDir::toNativeSeparators(dir));
            return false;
        }
    }
    return true;
}
} // namespace

QString SaveAsRecord::folderName()
{
    return QStringLiteral(".QovCfg.save-as");
}

SaveAsRecord::SaveAsRecord(const QString& target) : m_target(target)
{
}

QString SaveAsRecord::path() const
{
    return m_target + QLatin1Char('/') + folderName();
}

QByteArray SaveAsRecord::stamp(const QString& dbFile)
{
    QFile file(dbFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray header = file.read(100);
    // The file change counter and the schema cookie.
    return header.size() < 100 ? header.toHex() : (header.mid(24, 4) + header.mid(40, 4)).toHex();
}

bool SaveAsRecord::begin(QString* why)
{
    if (::mkdir(QFile::encodeName(path()).constData(), 0777) == 0)
        return true;
    *why = QDir::toNativeSeparators(path()) + QStringLiteral(": ") + errnoText(errno);
    return false;
}

bool SaveAsRecord::seal(bool wholeDatabases, const QStringList& drop, QString* why)
{
    QByteArray text = wholeDatabases ? QByteArray("whole\n")
                                     : "commit " + stamp(m_target + QLatin1Char('/') + QLatin1String(kDbFile)) + '\n';
    for (const QString& name : drop)
        text += "drop " + name.toUtf8() + '\n';
    // Every folder of the build on disk first, then the state in one rename.
    QDirIterator it(path(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        FileCopy::syncFolder(it.next());
    const QString part = path() + QStringLiteral("/state.new");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()
        || ::fsync(file.handle()) != 0) {
        *why = QDir::toNativeSeparators(part) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    file.close();
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path() + QStringLiteral("/state")).constData())
        != 0) {
        *why = errnoText(errno);
        return false;
    }
    FileCopy::syncFolder(path());
    return true;
}

SaveAsRecord::State SaveAsRecord::readState(QStringList* drop) const
{
    QFile file(path() + QStringLiteral("/state"));
    struct stat info;
    if (!lstatOf(file.fileName(), &info) || !S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly))
        return State::Unsealed;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("drop "))
            *drop << QString::fromUtf8(line.mid(5));
    }
    const QByteArray head = lines.value(0);
    if (head == "whole")
        return State::Whole;
    if (!head.startsWith("commit "))
        return State::Unsealed;
    return head.mid(7) == stamp(m_target + QLatin1Char('/') + QLatin1String(kDbFile)) ? State::NotCommitted
                                                                                        : State::Committed;
}

bool SaveAsRecord::finish(QString* why)
{
    QStringList drop;
    const bool whole = readState(&drop) == State::Whole;
    QStringList built;
    QDirIterator it(path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = it.next().mid(path().size() + 1);
        if (relative != QLatin1String("state") && relative != QLatin1String("state.new"))
            built << relative;
    }
    std::stable_sort(built.begin(), built.end(), [](const QString& a, const QString& b) { return rank(a) < rank(b); });
    for (const QString& relative : qAsConst(built)) {
        const QString to = m_target + QLatin1Char('/') + relative;
        if (!makeParents(m_target, relative, why))
            return false;
        // A database built whole replaces the old file: what its journals
        // held belongs to that file, and goes with it.
        if (whole && rank(relative) > 0 && rank(relative) < 3) {
            for (const char* tail : {"-journal", "-wal", "-shm"})
                ::unlink(QFile::encodeName(to + QLatin1String(tail)).constData());
        }
        if (::rename(QFile::encodeName(path() + QLatin1Char('/') + relative).constData(),
                     QFile::encodeName(to).constData())
            != 0) {
            *why = QDir::toNativeSeparators(to) + QStringLiteral(": ") + errnoText(errno);
            return false;
        }
    }
    // One project in the folder, named once.
    for (const QString& name : qAsConst(drop)) {
        struct stat info;
        const QString file = m_target + QLatin1Char('/') + name;
        if (!name.contains(QLatin1Char('/')) && lstatOf(file, &info) && S_ISREG(info.st_mode)
            && ::unlink(QFile::encodeName(file).constData()) != 0) {
            *why = QDir::toNativeSeparators(file) + QStringLiteral(": ") + errnoText(errno);
            return false;
        }
    }
    FileCopy::syncFolder(m_target);
    ::unlink(QFile::encodeName(path() + QStringLiteral("/state")).constData());
    discard();
    return true;
}

void SaveAsRecord::discard()
{
    // Only what a Save As built there: the record is a plain folder.
    if (isPlainFolder(path()))
        QDir(path()).removeRecursively();
    FileCopy::syncFolder(m_target);
}

QString SaveAsRecord::settle(const QString& folder)
{
    SaveAsRecord record(folder);
    struct stat info;
    if (!lstatOf(record.path(), &info))
        return QString();
    const QString shown = QDir::toNativeSeparators(folder);
    if (!S_ISDIR(info.st_mode))
        return QObject::tr("%1 holds %2, which is no record of this program's Save As: it is left as it is.")
            .arg(shown, folderName());
    QStringList drop;
    const State state = record.readState(&drop);
    if (state == State::Unsealed || state == State::NotCommitted) {
        record.discard();
        return QObject::tr("A Save As into %1 was cut off before it had written the project: what it had copied "
                           "there is removed, and the folder holds what it held before.")
            .arg(shown);
    }
    QString why;
    if (!record.finish(&why)) {
        qWarning().noquote() << "a cut-off Save As into" << folder << "could not be finished:" << why;
        return QObject::tr("A Save As into %1 was cut off after it had written the databases, and the rest of its "
                           "files could not be put in place: %2. They are kept in %3; Save As into the folder again "
                           "to make the project whole.")
            .arg(shown, why, QDir::toNativeSeparators(record.path()));
    }
    return QObject::tr("A Save As into %1 was cut off after it had written the databases: the rest of its files "
                       "are put in place now, and the folder holds the project it saved.")
        .arg(shown);
}
