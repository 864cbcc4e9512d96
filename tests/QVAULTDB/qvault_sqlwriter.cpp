// Writes a small table holding a canary text through a given Qt SQL driver.
// Tests run it as a child process so that the stock SQLite driver and the
// keyed driver never share one process.
//
//   qvault_sqlwriter <driver> <file> <password> <table> <canary>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        QTextStream(stderr) << "usage: qvault_sqlwriter <driver> <file> <password> <table> <canary>\n";
        return 2;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(args.at(1));
        db.setDatabaseName(args.at(2));
        db.setPassword(args.at(3));
        QSqlQuery q(db);
        const bool ok = db.open()
            && q.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, note TEXT)").arg(args.at(4)))
            && q.prepare(QStringLiteral("INSERT INTO %1 (note) VALUES (?)").arg(args.at(4)))
            && (q.addBindValue(args.at(5)), q.exec());
        if (!ok) {
            QTextStream(stderr) << db.lastError().text() << ' ' << q.lastError().text() << '\n';
            return 1;
        }
    }
    return 0;
}
