// A second program that renumbers a controller as the program does: the
// project's owner lock, its database with its Log.db, the renumber inside
// the transaction of one edit action, then the commit.
//
//   qov_renumber <project folder> <from> <to> [stop]
//
// Prints "renumbered" when the commit is stored, "refused <reason>" when it
// is not. With "stop" it stops inside the commit, once one of the two
// database files has been written and before the other one is: it prints
// "between" and waits there to be killed (SIGKILL), as a crash or a power
// cut would end it.

#include "COM/ProjectLock.h"
#include "Manager/DbTransaction.h"
#include "Manager/dbManager.h"
#include "Manager/project.h"

#include "CommitStop.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: qov_renumber <project folder> <from> <to> [stop]\n";
        return 2;
    }
    const QString folder = args.at(1);
    const int from = args.at(2).toInt();
    const int to = args.at(3).toInt();
    ProjectLock lock;
    ProjectLock::Owner owner;
    if (!lock.take(folder, &owner)) {
        std::printf("refused the project is held\n");
        return 3;
    }
    int code = 0;
    {
        project site;
        if (!site.loadDb(folder + QStringLiteral("/QovFireSystem.db"), dbManager::projectConnection())) {
            QTextStream(stderr) << "the project's database does not open\n";
            return 1;
        }
        site.initData(0, 0);
        PanelInfo info = site.m_mapData.value(QString::number(from)).value<PanelInfo>();
        info.id = to;
        if (args.value(4) == QLatin1String("stop") && !CommitStop::hookWrites()) {
            QTextStream(stderr) << "the database's writes could not be watched\n";
            return 1;
        }
        // The edit action's transaction, with the renumber inside it.
        DbTransaction::Scope action(QSqlDatabase::database(dbManager::projectConnection()));
        dbManager::WriteResult result = action.isOpen() ? site.reName(from, info) : dbManager::refusalOf(action);
        CommitStop::armed() = true;
        if (result && !action.commit())
            result = dbManager::refusalOf(action);
        CommitStop::armed() = false;
        if (result) {
            std::printf("renumbered\n");
        } else {
            std::printf("refused %s\n", qPrintable(result.told()));
            code = 4;
        }
        std::fflush(stdout);
    }
    dbManager::releaseDB(dbManager::projectConnection());
    return code;
}
