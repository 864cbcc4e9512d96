// Holds the write lock of a database file from a process of its own, the way
// a second program on the same project would.
//
//   qov_lockholder <driver> <file> [password]
//
// Prints "locked" once it holds an exclusive lock and keeps it until its
// standard input is closed. Only the named driver is loaded, so the keyed
// driver and Qt's stock driver never share this process either.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: qov_lockholder <driver> <file> [password]\n";
        return 2;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(args.at(1));
        db.setDatabaseName(args.at(2));
        db.setPassword(args.value(3));
        QSqlQuery query(db);
        if (!db.open() || !query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            QTextStream(stderr) << db.lastError().text() << ' ' << query.lastError().text() << '\n';
            return 1;
        }
        std::fputs("locked\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        query.exec(QStringLiteral("ROLLBACK"));
    }
    return 0;
}
