#ifndef PROJECTFILES_H
#define PROJECTFILES_H

#include <QRegularExpression>
#include <QString>

// The files a project folder holds beside its .prj file, by name.
namespace ProjectFiles {
constexpr const char* Database = "QovFireSystem.db";
constexpr const char* LogDatabase = "Log.db";
constexpr const char* SystemSettings = "SysSet.xml";

// True for one of the two databases or a file SQLite keeps beside one (its
// journal, WAL, shared memory, a super-journal "-mj" and 9 hex digits);
// anything else of a similar name ("QovFireSystem.db-backup") is a user's.
inline bool isDatabaseOrSqliteFile(const QString& name)
{
    static const QRegularExpression sqlite(QStringLiteral("^(%1|%2)(-journal|-wal|-shm|-mj[0-9A-Fa-f]{9})?$")
                                               .arg(QRegularExpression::escape(QLatin1String(Database)),
                                                    QRegularExpression::escape(QLatin1String(LogDatabase))));
    return sqlite.match(name).hasMatch();
}
} // namespace ProjectFiles

#endif // PROJECTFILES_H
