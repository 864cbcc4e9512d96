// A second program writing a project database all along, as another tool on
// the same file would: every 2 ms it takes the write lock, changes one row
// and commits (without waiting for the disk), waiting at most 50 ms for the
// lock each time.
//
//   qov_steadywriter <file>
//
// Prints "writing" after its first commit and keeps on until its standard
// input is closed; then prints "<commits> <refusals>" and, when one was
// refused, the first refusal's error on the next line. It writes the table
// QovSteadyWriter (made when missing, before the first commit).

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: qov_steadywriter <file>\n", stderr);
        return 2;
    }
    int commits = 0;
    int refusals = 0;
    QString firstRefusal;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=50"));
        QSqlQuery query(db);
        // No wait for the disk: its commits hold the lock for microseconds,
        // so that a reader is never starved by it.
        if (!db.open() || !query.exec(QStringLiteral("PRAGMA synchronous = OFF"))
            || !query.exec(QStringLiteral("create table if not exists QovSteadyWriter (id integer primary key, n integer)"))
            || !query.exec(QStringLiteral("insert or ignore into QovSteadyWriter values (1, 0)"))) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text() + QLatin1Char(' ') + query.lastError().text()));
            return 1;
        }
        const auto write = [&]() {
            QString error;
            if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                error = query.lastError().text();
            else if (!query.exec(QStringLiteral("update QovSteadyWriter set n = n + 1 where id = 1"))
                     || !query.exec(QStringLiteral("COMMIT"))) {
                error = query.lastError().text();
                query.exec(QStringLiteral("ROLLBACK"));
            }
            if (error.isEmpty()) {
                ++commits;
            } else if (refusals++ == 0) {
                firstRefusal = error;
            }
        };
        write();
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, write);
        pace.start(2);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&]() {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                app.quit();
        });
        app.exec();
        query.clear();
        db.close();
    }
    std::printf("%d %d\n%s\n", commits, refusals, qPrintable(firstRefusal));
    return 0;
}
