#include "ProjectDbCopy.h"

#include "COM/SystemError.h"
#include "Manager/FileCopy.h"
#include "Manager/dbManager.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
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

// What VACUUM INTO wrote, on disk.
int syncFile(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}
} // namespace

QString ProjectDbCopy::uri(const QString& file, const char* mode)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=%1").arg(QLatin1String(mode)));
    return url.toString(QUrl::FullyEncoded);
}

bool ProjectDbCopy::copy(const QString& from, const QString& to, QString* why)
{
    // VACUUM INTO writes into an empty file: made here as the program makes its files.
    if (!FileCopy::makeEmpty(to, why))
        return false;
    const QString name = uniqueConnectionName();
    bool copied = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(uri(from, "ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + dbManager::busyTimeoutOption());
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("VACUUM main INTO ?"));
            query.addBindValue(to);
            copied = query.exec();
            if (!copied) {
                const QSqlError error = query.lastError();
                *why = error.nativeErrorCode() == QLatin1String(kSqliteFull)
                    ? SystemError::text(ENOSPC) + QStringLiteral(" (") + error.databaseText() + QLatin1Char(')')
                    : error.text();
            }
            query.clear();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (copied) {
        const int error = syncFile(to);
        copied = error == 0;
        if (!copied)
            *why = SystemError::text(error);
    }
    if (!copied)
        ::unlink(QFile::encodeName(to).constData());
    return copied;
}
