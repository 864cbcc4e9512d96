// A second program on a project folder, built from the program's own core:
// it opens the project as the program does, its owner lock first, then its
// database.
//
//   qov_projectholder <project folder>
//   qov_projectholder --new <program folder> <name>
//
// The second form is another program started from the same program folder
// making a project with New project: its folder from the templates, then as
// above, and the shared last-project record names it.
// Prints "open <pid>" once it holds the project and keeps it until its
// standard input is closed (or it is killed). When another program holds the
// project it prints "held <pid> <since>" with what the lock file names and
// exits with 3.

#include "COM/AppDir.h"
#include "COM/ProjectLock.h"
#include "Manager/dbManager.h"
#include "Manager/project.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: qov_projectholder <project folder>\n";
        return 2;
    }
    QString folder = args.at(1);
    const bool makeNew = folder == QLatin1String("--new") && args.size() == 4;
    if (makeNew) {
        AppDir::setPath(args.at(2));
        fileManager files;
        if (files.newPrj(args.at(3), QString()) != fileManager::SUCCESS) {
            QTextStream(stderr) << "the project cannot be made\n";
            return 1;
        }
        folder = fileManager::getPrjPath();
    }
    ProjectLock lock;
    ProjectLock::Owner owner;
    if (!lock.take(folder, &owner)) {
        std::printf("held %lld %s\n", static_cast<long long>(owner.pid),
                    qPrintable(owner.since.toString(Qt::ISODate)));
        return owner.error.isEmpty() ? 3 : 1;
    }
    {
        project site;
        if (!site.loadDb(folder + QStringLiteral("/QovFireSystem.db"), dbManager::projectConnection())) {
            QTextStream(stderr) << "the project's database does not open\n";
            return 1;
        }
        if (makeNew && fileManager::setLastPrjName(folder) != fileManager::SUCCESS) {
            QTextStream(stderr) << "the last project cannot be recorded\n";
            return 1;
        }
        std::printf("open %lld\n", static_cast<long long>(::getpid()));
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
    }
    dbManager::releaseDB(dbManager::projectConnection());
    return 0;
}
