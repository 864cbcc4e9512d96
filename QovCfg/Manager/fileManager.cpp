#include "fileManager.h"

#include "COM/AppDir.h"
#include "Manager/ProjectDbCheck.h"

#include <QDebug>
#include <QDir>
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
// Suffix of a file copied by Save As until it replaces the older one.
const char* const kCopySuffix = ".saving";
// The files a Save As is putting in place, one name a line relative to the
// folder: written once every copy is whole, removed once all are in place.
// A Save As cut off between its renames is completed by the next open.
const char* const kSavingList = ".QovCfg.saving";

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
        if (!QFile::copy(from, to)) {
            qDebug() << "newPrj copy file" << from << to;
            return FILE_COPYFAIL;
        }
        // A read-only template must not make the project read-only.
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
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

fileManager::errorCode fileManager::saveAsPrj(const QString& path)
{
    if (m_strPrjPath.isEmpty() || !QFileInfo(m_strPrjPath).isDir())
        return DIR_NOTEXIST;
    // Copying into the project itself would delete files while they are read,
    // and copying into a sub-folder would never end.
    if (path.isEmpty() || isSameOrInside(path, m_strPrjPath))
        return FILE_COPYFAIL;
    // A project another program holds is never replaced; while the copies
    // replace the files, this program holds the target's lock. A folder
    // without a lock file was never opened as a project: it gets none, so
    // that a failed copy leaves it exactly as it was.
    m_heldBy = ProjectLock::Owner();
    ProjectLock targetLock;
    if (ProjectLock::hasLockFile(path) && !targetLock.take(path, &m_heldBy))
        return PRJ_HELD;

    // Everything is copied beside its target first; only when every copy is
    // whole do the copies replace the older files, by renames that need no space.
    QList<QPair<QString, QString>> files;
    QStringList madeFolders;
    bool ok = listCopies(m_strPrjPath, path, files, madeFolders);
    QStringList copies;
    for (int i = 0; ok && i < files.size(); ++i) {
        const QString copy = files.at(i).second + QLatin1String(kCopySuffix);
        QFile::remove(copy);
        ok = QFile::copy(files.at(i).first, copy);
        if (ok)
            copies << copy;
        else
            qDebug() << "saveAsPrj copy failed" << files.at(i).first << copy;
    }
    // From here on the copies replace the files as one: a cut-off is
    // completed by the next open (finishSaveAs), never left half done.
    const QString list = path + QLatin1Char('/') + QLatin1String(kSavingList);
    if (ok) {
        QSaveFile record(list);
        QByteArray names;
        for (const auto& file : qAsConst(files))
            names += QFile::encodeName(file.second.mid(path.size() + 1)) + '\n';
        ok = record.open(QIODevice::WriteOnly) && record.write(names) == names.size() && record.commit();
    }
    for (int i = 0; ok && i < files.size(); ++i) {
        ok = ::rename(QFile::encodeName(copies.at(i)).constData(),
                      QFile::encodeName(files.at(i).second).constData()) == 0;
        if (!ok) {
            // The list stays: the next open puts the rest in place.
            qDebug() << "saveAsPrj rename failed" << copies.at(i) << files.at(i).second;
            return FILE_COPYFAIL;
        }
    }
    if (ok) {
        QFile::remove(list);
        return SUCCESS;
    }
    QFile::remove(list);
    for (const QString& copy : qAsConst(copies))
        QFile::remove(copy);
    for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
        QDir().rmdir(*it);
    return FILE_COPYFAIL;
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
        // The lock belongs to the folder, not to the project's content.
        if (entry.fileName() == ProjectLock::fileName() || entry.fileName() == QLatin1String(kSavingList))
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

QString fileManager::finishSaveAs(const QString& folder)
{
    const QString list = folder + QLatin1Char('/') + QLatin1String(kSavingList);
    QFile record(list);
    if (!QFileInfo(list).isFile() || QFileInfo(list).isSymLink() || !record.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> names = record.readAll().split('\n');
    record.close();
    const QString base = QDir::cleanPath(folder);
    int placed = 0;
    for (const QByteArray& name : names) {
        const QString file = QDir::cleanPath(base + QLatin1Char('/') + QFile::decodeName(name));
        // Only names inside the folder; a copy already put in place is done.
        if (name.isEmpty() || !file.startsWith(base + QLatin1Char('/')))
            continue;
        const QString copy = file + QLatin1String(kCopySuffix);
        const QFileInfo info(copy);
        if (!info.isFile() || info.isSymLink())
            continue;
        if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) != 0) {
            return QObject::tr("A Save As into %1 was cut off, and its copy %2 cannot be put in place: %3")
                .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(copy),
                     QString::fromLocal8Bit(std::strerror(errno)));
        }
        ++placed;
    }
    QFile::remove(list);
    return QObject::tr("A Save As into %1 was cut off; it is completed now (%2 file(s) put in place).")
        .arg(QDir::toNativeSeparators(folder))
        .arg(placed);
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
        if (!QFile::copy(source, dest)) {
            qDebug() << "copyDir QFile::copy failed" << source << dest;
            return FILE_COPYFAIL;
        }
    }
    return SUCCESS;
}
