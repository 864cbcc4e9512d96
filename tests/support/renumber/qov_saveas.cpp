// A second program whose Save As is cut off: it copies the project in
// <project folder> into <target folder> as the program does (replacing
// another project there without asking) and stops at <stop>, prints
// "between" and waits there to be killed (SIGKILL), as a crash or a power
// cut would end it:
//   copy    once the first file other than a database is copied whole,
//           before the next one is;
//   own     once a database file with other names got a file of its own,
//           before the commit;
//   commit  inside SQLite's commit of the databases over their files, once
//           the project database is written and before the log is;
//   log     at the first write into a file named Log.db, whatever the
//           databases' journal mode;
//   rename  at the first rename that puts a built file in place (after
//           the databases were committed);
//   prj     at the rename that puts the .prj in place;
//   drop    at the removal of the .prj name of the project replaced;
//   tidy    at the removal of the commit's mark, once everything is in place.
// Without a stop it prints "saved <code> <refusal>".
//
//   qov_saveas <project's .prj file> <target folder> [copy|own|commit|log|rename|prj|drop|tidy]

#include "CommitStop.h"
#include "Manager/fileManager.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

using CommitStop::endsWith;
using CommitStop::isDatabase;
using CommitStop::pathOf;
using CommitStop::stopHere;

namespace {
const char* g_stop = "";

bool is(const char* stop)
{
    return CommitStop::armed() && std::strcmp(g_stop, stop) == 0;
}

bool isFolder(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

// The program's renames and syncs come here first (the program exports these).
extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const bool fromBuild = std::strstr(from, "/.QovCfg.save-as/") && !std::strstr(to, "/.QovCfg.save-as/");
    // A database renamed out of the build is one given a file of its own.
    if (fromBuild && isDatabase(to)) {
        const int result = real(from, to);
        if (is("own"))
            stopHere();
        return result;
    }
    if (fromBuild && (is("rename") || (is("prj") && endsWith(to, ".prj"))))
        stopHere();
    return real(from, to);
}

extern "C" int unlink(const char* path)
{
    using Unlink = int (*)(const char*);
    static const auto real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    if ((is("drop") && endsWith(path, ".prj")) || (is("tidy") && endsWith(path, "/.QovCfg.save-as/commit.db")))
        stopHere();
    return real(path);
}

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    const int result = real(fd);
    if (is("copy")) {
        const std::string path = pathOf(fd);
        static int copied = 0;
        // A file copied whole is synced once; databases and folders are SQLite's and the end's.
        if (!isDatabase(path) && path.find("-journal") == std::string::npos && path.find("-mj") == std::string::npos
            && !isFolder(fd) && ++copied == 2)
            stopHere();
    }
    return result;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: qov_saveas <project's .prj file> <target folder> [copy|own|commit|log|rename|prj|drop|tidy]\n";
        return 2;
    }
    static QByteArray stop = args.value(3).toLatin1();
    g_stop = stop.constData();
    if (fileManager::openPrj(args.at(1)) != fileManager::SUCCESS) {
        QTextStream(stderr) << "the project does not open\n";
        return 1;
    }
    if (stop == "log")
        CommitStop::stopAtFile() = "/Log.db";
    CommitStop::stopInsideCommit() = stop == "commit";
    if ((stop == "commit" || stop == "log") && !CommitStop::hookWrites()) {
        QTextStream(stderr) << "the database's writes could not be watched\n";
        return 1;
    }
    fileManager files;
    CommitStop::armed() = true;
    const fileManager::errorCode result = files.saveAsPrj(args.at(2), [](const QString&) { return true; });
    CommitStop::armed() = false;
    std::printf("saved %d %s\n", int(result), qPrintable(files.refusal()));
    return 0;
}
