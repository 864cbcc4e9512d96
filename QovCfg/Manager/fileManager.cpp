#include "fileManager.h"

#include "COM/AppDir.h"
#include "Manager/ProjectDbCheck.h"
#include "Manager/ProjectSession.h"
#include "Manager/SaveAsRecord.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString fileManager::m_strPrjPath;

namespace {
const char* const kDbFile = "QovFireSystem.db";
const char* const kLogDbFile = "Log.db";
const char* const kSysSetFile = "SysSet.xml";
const char* const kCsvFolder = "csvconfig";
const char* const kLastPrjFile = "lastProject.prj";

// Characters a project name may not hold: the name becomes a folder name and
// the dialogs refuse the same set.
const QString& forbiddenNameChars()
{
    static const QString chars = QStringLiteral("`~!@$%^&*|{}:;\"',?/\\");
    return chars;
}

// Absolute path with every symbolic link of its existing part resolved, so
// that two spellings of one folder compare equal even when the tail does not
// exist yet.
QString resolvedPath(const QString& path)
{
    QString head = QDir::cleanPath(QDir(path).absolutePath());
    QString tail;
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        tail = head.mid(slash) + tail;
        head = head.left(slash);
    }
    const QString canonical = QFileInfo(head.isEmpty() ? QStringLiteral("/") : head).canonicalFilePath();
    const QString base = canonical.isEmpty() ? head : canonical;
    return QDir::cleanPath(base + tail);
}

bool isSameOrInside(const QString& path, const QString& folder)
{
    const QString p = resolvedPath(path);
    const QString f = resolvedPath(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}
}

bool fileManager::isValidPrjName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (forbiddenNameChars().contains(c) || c.isNull())
            return false;
    }
    return true;
}

fileManager::errorCode fileManager::newPrj(const QString& name, const QString& note)
{
    Q_UNUSED(note)
    if (!isValidPrjName(name))
        return DIR_MKFAIL;

    const QString folder = AppDir::filePath(QStringLiteral("Projects/") + name);
    if (QFileInfo::exists(folder))
        return DIR_EXIST;
    // Hidden, beside its place, so that the rename is one step on one disk.
    const QString building = AppDir::filePath(QStringLiteral("Projects/.") + name + QStringLiteral(".new"));
    QDir(building).removeRecursively(); // left by an attempt that was cut off
    if (!QDir().mkdir(building))
        return DIR_MKFAIL;

    errorCode result = fillPrj(building, name);
    if (result == SUCCESS && !QDir().rename(building, folder)) {
        qDebug() << "newPrj rename" << building << folder;
        result = DIR_MKFAIL;
    }
    if (result != SUCCESS) {
        QDir(building).removeRecursively();
        return result;
    }
    m_strPrjPath = folder;
    return SUCCESS;
}

fileManager::errorCode fileManager::fillPrj(const QString& folder, const QString& name)
{
    const QString templates = AppDir::path();
    for (const char* file : {kDbFile, kLogDbFile, kSysSetFile}) {
        const QString from = templates + QLatin1Char('/') + QLatin1String(file);
        const QString to = folder + QLatin1Char('/') + QLatin1String(file);
        // Made 0666 less the umask, whatever the template's mode: a folder
        // a group shares is written by the whole group.
        QString why;
        if (!SaveAsRecord::copyFile(from, to, &why)) {
            qDebug() << "newPrj copy file" << from << to << why;
            return FILE_COPYFAIL;
        }
    }

    const QString csvFrom = templates + QLatin1Char('/') + QLatin1String(kCsvFolder);
    const QString csvTo = folder + QLatin1Char('/') + QLatin1String(kCsvFolder);
    if (copyDir(csvFrom, csvTo, false) != SUCCESS) {
        qDebug() << "newPrj copy dir" << csvFrom << csvTo;
        return FILE_COPYFAIL;
    }

    QFile marker(folder + QLatin1Char('/') + name + QStringLiteral(".prj"));
    if (!marker.open(QIODevice::ReadWrite))
        return FILE_CREATEFAIL;
    const QByteArray text = QStringLiteral("%1,NQovLumoxCfg_V1.0,1").arg(name).toUtf8();
    const bool written = marker.write(text) == text.size();
    // The data must reach the disk: a full disk may only say so at close.
    const bool flushed = marker.flush();
    marker.close();
    if (!written || !flushed || marker.error() != QFileDevice::NoError)
        return FILE_CREATEFAIL;
    return SUCCESS;
}

fileManager::errorCode fileManager::openPrj(const QString& name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : name.left(slash);
    if (folder.isEmpty()
        || !QFileInfo(folder + QLatin1Char('/') + QLatin1String(kDbFile)).isFile()
        || !QFileInfo(folder + QLatin1Char('/') + QLatin1String(kSysSetFile)).isFile())
        return FILE_COPYFAIL;
    // A damaged project database is refused before anything is written into it.
    if (!ProjectDbCheck::isUsable(folder + QLatin1Char('/') + QLatin1String(kDbFile)))
        return FILE_OPENFAIL;
    m_strPrjPath = folder;
    return SUCCESS;
}

QString fileManager::targetRefusal(const QString& path)
{
    const QString target = resolvedPath(path);
    const QString shown = QDir::toNativeSeparators(path);
    // The program folder holds the templates every new project starts from,
    // and what the program itself needs beside them: never a copy's place.
    const QString app = resolvedPath(AppDir::path());
    bool program = target == app || target == resolvedPath(AppDir::filePath(QStringLiteral("Projects")));
    for (const char* needed : {kCsvFolder, "devico", "log", "Panel_Simulator"})
        program = program || isSameOrInside(target, AppDir::filePath(QLatin1String(needed)));
    if (program)
        return QObject::tr("%1 is the program's folder or a folder the program needs; Save As never writes "
                           "there: nothing was copied.")
            .arg(shown);
    // A folder of other files would have those of the same name replaced.
    if (!QFileInfo(target).isDir() || QFileInfo(target + QLatin1Char('/') + QLatin1String(kDbFile)).isFile()
        || SaveAsRecord::isPending(target))
        return QString();
    QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if ((info.isDir() && !info.isSymLink()) || info.fileName() == ProjectLock::fileName()
            || SaveAsRecord::isWorkName(info.fileName()))
            continue;
        return QObject::tr("%1 holds files but no project; Save As copies a project only into an empty folder "
                           "or over a project: nothing was copied.")
            .arg(shown);
    }
    return QString();
}

fileManager::errorCode fileManager::saveAsPrj(const QString& path)
{
    m_heldBy = ProjectLock::Owner();
    m_refusal.clear();
    if (m_strPrjPath.isEmpty() || !QFileInfo(m_strPrjPath).isDir())
        return DIR_NOTEXIST;
    // Copying into the project itself would delete files while they are read,
    // and copying into a sub-folder would never end.
    if (path.isEmpty() || isSameOrInside(path, m_strPrjPath))
        return FILE_COPYFAIL;
    m_refusal = targetRefusal(path);
    if (!m_refusal.isEmpty())
        return TARGET_REFUSED;

    // The target is held as a writer for as long as this writes it, and a
    // Save As cut off there is completed (or refuses this one) first.
    const QString target = QDir::cleanPath(path);
    QStringList madeFolders;
    if (!QFileInfo(target).isDir()) {
        if (!QDir().mkdir(target)) {
            qDebug() << "mkdir failed" << target;
            return FILE_COPYFAIL;
        }
        madeFolders << target;
    }
    const bool hadLockFile = ProjectLock::hasLockFile(target);
    ProjectLock targetLock;
    QString completed;
    if (!ProjectSession::claimFolder(target, targetLock, &m_heldBy, &completed)) {
        if (!madeFolders.isEmpty())
            QDir().rmdir(target);
        return PRJ_HELD;
    }
    // What this Save As made goes again when it fails; nothing else.
    auto undo = [&](const QStringList& copies) {
        for (const QString& copy : copies)
            QFile::remove(copy);
        if (!hadLockFile)
            QFile::remove(target + QLatin1Char('/') + ProjectLock::fileName());
        targetLock.release();
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
            QDir().rmdir(*it);
        return FILE_COPYFAIL;
    };

    // Everything is copied beside its target first; only when every copy is
    // whole do the copies replace the older files, by renames that need no space.
    QList<QPair<QString, QString>> files;
    if (!listCopies(m_strPrjPath, target, files, madeFolders))
        return undo({});
    SaveAsRecord record(target);
    QStringList copies;
    QStringList relatives;
    for (const auto& file : qAsConst(files)) {
        const QString relative = file.second.mid(target.size() + 1);
        const QString copy = record.copyOf(relative);
        QString why;
        if (!SaveAsRecord::copyFile(file.first, copy, &why)) {
            qDebug() << "saveAsPrj copy failed" << file.first << copy << why;
            return undo(copies);
        }
        copies << copy;
        relatives << relative;
    }
    // From here on the copies replace the files as one: a cut-off is
    // completed by whatever comes to write the folder next.
    QString why;
    if (!record.write(relatives, &why)) {
        qDebug() << "saveAsPrj record failed" << why;
        return undo(copies);
    }
    for (int i = 0; i < files.size(); ++i) {
        if (::rename(QFile::encodeName(copies.at(i)).constData(), QFile::encodeName(files.at(i).second).constData())
            != 0) {
            // The record stays: the next claim of the folder puts the rest in place.
            qDebug() << "saveAsPrj rename failed" << copies.at(i) << files.at(i).second;
            return FILE_COPYFAIL;
        }
    }
    record.remove();
    return SUCCESS;
}

bool fileManager::listCopies(const QString& from, const QString& to, QList<QPair<QString, QString>>& files,
                             QStringList& madeFolders)
{
    if (!QFileInfo(to).isDir()) {
        if (!QDir().mkdir(to)) {
            qDebug() << "mkdir failed" << to;
            return false;
        }
        madeFolders << to;
    }
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // The lock belongs to the folder, not to the project's content; the
        // copies and records of a Save As are never content either.
        if (entry.fileName() == ProjectLock::fileName() || SaveAsRecord::isWorkName(entry.fileName()))
            continue;
        const QString dest = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!listCopies(entry.filePath(), dest, files, madeFolders))
                return false;
        } else {
            files.append(qMakePair(entry.filePath(), dest));
        }
    }
    return true;
}

fileManager::errorCode fileManager::closePrj()
{
    return SUCCESS;
}

namespace {
fileManager::errorCode readLastPrj(QString& record)
{
    QFile file(AppDir::filePath(QLatin1String(kLastPrjFile)));
    if (!file.open(QIODevice::ReadWrite))
        return fileManager::FILE_OPENFAIL;
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    record = QString::fromUtf8(bytes);
    return fileManager::SUCCESS;
}
} // namespace

fileManager::errorCode fileManager::getLastPrjName(QString& name)
{
    QString record;
    const errorCode result = readLastPrj(record);
    if (result == SUCCESS)
        name = record.mid(record.lastIndexOf(QLatin1Char('/')) + 1);
    return result;
}

QString fileManager::getLastPrjFolder()
{
    QString record;
    if (readLastPrj(record) != SUCCESS || record.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(record))
        return QDir::cleanPath(record);
    return AppDir::filePath(QStringLiteral("Projects/") + record);
}

fileManager::errorCode fileManager::setLastPrjName(const QString& folder)
{
    QSaveFile file(AppDir::filePath(QLatin1String(kLastPrjFile)));
    if (!file.open(QIODevice::WriteOnly))
        return FILE_OPENFAIL;
    file.write(folder.toUtf8());
    if (!file.commit())
        return FILE_OPENFAIL;
    return SUCCESS;
}

QString fileManager::getPrjPath()
{
    return m_strPrjPath;
}

fileManager::errorCode fileManager::copyDir(const QString& from, const QString& to, bool coverFileIfExist)
{
    QDir target(to);
    if (!target.exists() && !QDir().mkdir(to)) {
        qDebug() << "mkdir failed" << to;
        return DIR_MKFAIL;
    }

    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString source = entry.filePath();
        const QString dest = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (copyDir(source, dest, coverFileIfExist) != SUCCESS) {
                qDebug() << "copyDir failed" << source << dest
                         << (coverFileIfExist ? "true" : "false");
                return FILE_COPYFAIL;
            }
            continue;
        }
        if (coverFileIfExist && QFileInfo::exists(dest))
            QFile::remove(dest);
        QString why;
        if (!SaveAsRecord::copyFile(source, dest, &why)) {
            qDebug() << "copyDir copy failed" << source << dest << why;
            return FILE_COPYFAIL;
        }
    }
    return SUCCESS;
}
