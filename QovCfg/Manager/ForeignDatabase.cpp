/*
 * Recognises SQLite databases and their companion files, and holds a transaction open on a
 * database to keep other programs from changing it. take() opens a connection of its own, and
 * lock() repeats tryLock() with a ForeignWait step between tries until the lock is had, the time
 * is up, the user stops it or an error other than busy comes. On success holdFiles() registers the
 * files with HeldFiles, which isDatabase() asks before it opens a file. release() ends the
 * transaction, closes the connection and only then lets the files go.
 */
#include "ForeignDatabase.h"

#include "Manager/ForeignWait.h"
#include "Manager/HeldFiles.h"
#include "Manager/SqliteLibrary.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The terminating zero belongs to SQLite's 16-byte header, so sizeof takes in all 16 bytes.
const char kHeader[] = "SQLite format 3";

const int kSqliteBusy = 5;

bool isBusy(const QSqlError& error)
{
    // Extended codes keep the primary code in the low byte: 261 (busy during recovery) & 0xff is
    // 5.
    return (error.nativeErrorCode().toInt() & 0xff) == kSqliteBusy;
}

// True when SQLite opened `db` read-only (this user may not write the file).
bool isReadOnly(const QSqlDatabase& db)
{
    using DbReadonly = int (*)(void*, const char*);
    const auto readonly = reinterpret_cast<DbReadonly>(SqliteLibrary::symbol("sqlite3_db_readonly"));
    void* handle = SqliteLibrary::handle(db);
    return readonly && handle && readonly(handle, "main") == 1;
}

// One try at the lock: the write lock, or where the file is read-only here,
// a read transaction (its SHARED lock).
QSqlError tryLock(QSqlDatabase& db, bool readOnly)
{
    QSqlQuery query(db);
    if (!readOnly)
        return query.exec(QStringLiteral("BEGIN IMMEDIATE")) ? QSqlError() : query.lastError();
    if (!query.exec(QStringLiteral("BEGIN")))
        return query.lastError();
    // A plain BEGIN takes no lock; the first read does, hence this query.
    if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && query.next())
        return QSqlError();
    const QSqlError error = query.lastError();
    query.finish();
    // A transaction left open would make the next try's BEGIN fail, as SQLite does not nest them.
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return error;
}

ForeignDatabase::Result lock(QSqlDatabase& db, const QString& path, int waitMs, bool cancellable, QString* failure)
{
    const bool readOnly = isReadOnly(db);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QSqlError error = tryLock(db, readOnly);
        if (!error.isValid())
            return ForeignDatabase::Taken;
        if (!isBusy(error)) {
            *failure = error.databaseText();
            return ForeignDatabase::Failed;
        }
        // Checked after a try, so a `waitMs` of 0 still makes one.
        if (waited.elapsed() >= waitMs)
            return ForeignDatabase::Busy;
        if (!ForeignWait::step(path, int(waited.elapsed()), cancellable))
            return ForeignDatabase::Cancelled;
    }
}
} // namespace

const char* const ForeignDatabase::Companions[3] = {"-journal", "-wal", "-shm"};

bool ForeignDatabase::isDatabase(int dir, const char* name, const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return false;
    // Closing any descriptor of a file drops the process's POSIX locks on it, SQLite's among them,
    // so a held file is judged without being opened.
    if (const HeldFiles::Kind held = HeldFiles::kindOf(info))
        return held == HeldFiles::Database;
    // SQLite's pages are a power of two and at least 512 bytes, so a size of 1000 is ruled out
    // here, and an empty file too.
    if (info.st_size < 512 || info.st_size % 512 != 0)
        return false;
    const int fd = HeldFiles::open(dir, name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        // Held meanwhile under that name: known as it is held.
        struct stat now;
        return errno == EBUSY && ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0
            && HeldFiles::kindOf(now) == HeldFiles::Database;
    }
    char head[sizeof(kHeader)];
    const bool is = ::read(fd, head, sizeof(head)) == ssize_t(sizeof(head))
        && std::memcmp(head, kHeader, sizeof(kHeader)) == 0;
    ::close(fd);
    return is;
}

bool ForeignDatabase::isCompanion(int dir, const QByteArray& name, QByteArray* base)
{
    for (const char* companion : Companions) {
        if (!name.endsWith(companion))
            continue;
        // "a.db-wal" gives "a.db"; a bare "-wal" gives an empty name, which is refused below.
        const QByteArray db = name.left(name.size() - int(std::strlen(companion)));
        struct stat info;
        if (!db.isEmpty() && ::fstatat(dir, db.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && isDatabase(dir, db.constData(), info)) {
            if (base)
                *base = db;
            return true;
        }
    }
    return false;
}

ForeignDatabase::Result ForeignDatabase::take(const QString& path, int waitMs, bool cancellable)
{
    release();
    static QAtomicInt serial;
    // Qt's connection names are shared by the whole process, so each take gets its own.
    m_connection = QStringLiteral("qovcfg-foreign-%1").arg(serial.fetchAndAddRelaxed(1));
    m_path = path;
    m_failure.clear();
    Result result = Failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        // Tried again in steps here, never inside SQLite: the thread's event
        // loop runs between the tries.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
        // Full encoding keeps a "?" or "#" in a file name from ending the path in the URI; mode=rw
        // opens without creating.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
        result = db.open() ? lock(db, path, waitMs, cancellable, &m_failure) : Failed;
        m_writes = result == Taken && !isReadOnly(db);
        if (result == Taken)
            holdFiles();
        if (result == Failed && m_failure.isEmpty())
            m_failure = db.lastError().databaseText();
        ForeignWait::over();
    }
    // release() leaves m_failure alone, so the caller can still read the reason.
    if (result != Taken)
        release();
    return result;
}

void ForeignDatabase::holdFiles()
{
    const QByteArray path = QFile::encodeName(m_path);
    struct stat info;
    if (::lstat(path.constData(), &info) == 0) {
        HeldFiles::hold(info, HeldFiles::Database);
        // The stat record is kept, not the path, so release() names the same files after they have
        // moved.
        m_files.push_back(info);
    }
    for (const char* companion : Companions) {
        if (::lstat(QByteArray(path + companion).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            HeldFiles::hold(info, HeldFiles::Companion);
            m_files.push_back(info);
        }
    }
}

void ForeignDatabase::release()
{
    if (m_connection.isEmpty())
        return;
    {
        // Looked up without opening it; the block ends this handle before removeDatabase(), which
        // needs the connection out of use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            // Nothing was written: the transaction ends as it began.
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
    // SQLite's descriptors are closed: nothing is held any more.
    for (const struct stat& file : m_files)
        HeldFiles::letGo(file);
    m_files.clear();
    m_connection.clear();
    m_path.clear();
    m_writes = false;
}
