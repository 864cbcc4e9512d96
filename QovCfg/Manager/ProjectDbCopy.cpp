#include "ProjectDbCopy.h"

#include "COM/SystemError.h"
#include "Manager/FileCopy.h"
#include "Manager/ProjectDbCheck.h"
#include "Manager/SqliteLibrary.h"
#include "Manager/dbManager.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QObject>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <future>
#include <fcntl.h>
#include <unistd.h>

namespace {
// SQLite's primary result code for a full disk.
const char* const kSqliteFull = "13";

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qov_project_copy_%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

QString ProjectDbCopy::uri(const QString& file, const char* mode)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=%1").arg(QLatin1String(mode)));
    return url.toString(QUrl::FullyEncoded);
}

namespace {
// Pages read and written at a time.
const int kChunkPages = 64;

QString queryFailure(const QSqlError& error)
{
    return error.nativeErrorCode() == QLatin1String(kSqliteFull)
        ? SystemError::text(ENOSPC) + QStringLiteral(" (") + error.databaseText() + QLatin1Char(')')
        : error.text();
}

qint64 pragmaValue(QSqlQuery& query, const char* pragma)
{
    return query.exec(QLatin1String(pragma)) && query.next() ? query.value(0).toLongLong() : -1;
}

int writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : ENOSPC;
        data += put;
        size -= put;
    }
    return 0;
}

enum class Bytes { Copied, Failed, NotRollback };

// The committed database `in` has open, byte for byte into the empty file
// `out`, under a read transaction of `in` (its SHARED lock: no writer commits
// meanwhile, and a journal a cut writer left refuses the read). The bytes
// are read through SQLite's own handle of the file: a descriptor of this
// process's own, once closed, would drop the locks every connection of
// the process holds on the file. A file in WAL mode (its last commits not
// in the file) is left to VACUUM INTO.
Bytes copyCommitted(const QSqlDatabase& in, int out, QString* why)
{
    const auto fileControl = reinterpret_cast<decltype(&sqlite3_file_control)>(
        SqliteLibrary::symbol("sqlite3_file_control"));
    void* handle = SqliteLibrary::handle(in);
    if (!fileControl || !handle)
        return Bytes::NotRollback;
    QSqlQuery query(in);
    if (!query.exec(QStringLiteral("BEGIN")) || !query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
        || !query.next()) {
        *why = queryFailure(query.lastError());
        return Bytes::Failed;
    }
    Bytes result = Bytes::Failed;
    const qint64 pageSize = pragmaValue(query, "PRAGMA page_size");
    const qint64 pages = pragmaValue(query, "PRAGMA page_count");
    query.finish();
    sqlite3_file* file = nullptr;
    if (pageSize < 512 || pages < 0) {
        *why = queryFailure(query.lastError());
    } else if (fileControl(static_cast<sqlite3*>(handle), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
               || !file->pMethods) {
        result = Bytes::NotRollback;
    } else {
        QByteArray buffer(int(pageSize) * kChunkPages, Qt::Uninitialized);
        result = Bytes::Copied;
        // The first page alone first: its header says whether the file
        // holds every commit.
        for (qint64 page = 0, count = 1; page < pages && result == Bytes::Copied;
             page += count, count = kChunkPages) {
            const qint64 size = qMin<qint64>(count, pages - page) * pageSize;
            const int read = file->pMethods->xRead(file, buffer.data(), int(size), page * pageSize);
            if (read != SQLITE_OK) {
                *why = QObject::tr("the database could not be read whole (SQLite error %1)").arg(read);
                result = Bytes::Failed;
            } else if (page == 0 && (buffer.at(18) != 1 || buffer.at(19) != 1)) {
                // Bytes 18 and 19 of the header are 2 in WAL mode.
                result = Bytes::NotRollback;
            } else if (const int error = writeAll(out, buffer.constData(), size)) {
                *why = SystemError::text(error);
                result = Bytes::Failed;
            }
        }
    }
    query.exec(QStringLiteral("ROLLBACK"));
    return result;
}

// The database written whole by SQLite itself into the empty file `to`.
bool vacuumInto(const QSqlDatabase& in, const QString& to, QString* why)
{
    QSqlQuery query(in);
    query.prepare(QStringLiteral("VACUUM main INTO ?"));
    query.addBindValue(to);
    const bool copied = query.exec();
    if (!copied)
        *why = queryFailure(query.lastError());
    query.clear();
    return copied;
}
} // namespace

bool ProjectDbCopy::copy(const QString& from, const QString& to, QString* why)
{
    // Written into an empty file: made here as the program makes its files.
    if (!FileCopy::makeEmpty(to, why))
        return false;
    // Open until the copy is read back: closing a descriptor of a file drops
    // the locks of every connection this process has on it.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0) {
        *why = SystemError::text(errno);
        ::unlink(QFile::encodeName(to).constData());
        return false;
    }
    const QString name = uniqueConnectionName();
    bool copied = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(uri(from, "ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + dbManager::busyTimeoutOption());
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            const Bytes bytes = copyCommitted(db, out, why);
            if (bytes == Bytes::NotRollback)
                copied = ::ftruncate(out, 0) == 0 && vacuumInto(db, to, why);
            else
                copied = bytes == Bytes::Copied;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (copied) {
        // The copy read back by SQLite, every page, on a thread of its own
        // while the disk takes the copy: damage the source held (a page no
        // table reaches, a torn tree) fails the copy.
        std::future<QString> damage = std::async(std::launch::async, [to]() { return ProjectDbCheck::damage(to); });
        const int error = ::fsync(out) == 0 ? 0 : errno;
        const QString found = damage.get();
        copied = error == 0 && found.isEmpty();
        if (error)
            *why = SystemError::text(error);
        else if (!copied)
            *why = found;
    }
    ::close(out);
    if (!copied)
        ::unlink(QFile::encodeName(to).constData());
    return copied;
}
