// A second program whose Save As is cut off: it copies the project in
// <project folder> into <target folder> as the program does (replacing
// another project there without asking) and stops at <stop>, prints
// "between" and waits there to be killed (SIGKILL), as a crash or a power
// cut would end it:
//   made      at the rename of the build's first mark into it, the build
//             folder made under its private name;
//   copy      once the first file other than a database is copied whole,
//             before the next one is;
//   database  at the first write into the copy's QovFireSystem.db;
//   dbsync    at the sync of the copy's QovFireSystem.db, once written;
//   log       at the first write into the copy's Log.db;
//   logsync   at the sync of the copy's Log.db, once written;
//   mark      at the rename of the mark that says the copy is whole;
//   switch    at the exchange of the build and the target;
//   switched  right after the exchange;
//   halfway   between the two renames that stand in for the exchange
//             (the target renamed aside, the build not yet in its place);
//   move      at the second entry moved from the replaced folder into the
//             copy switched in, the first moved;
//   remove    inside the removal of the project replaced, part of it gone;
//   tidy      at the removal of the mark from the target;
//   out       at the rename that puts QovFireSystem.db out of a build
//             inside an empty folder (what sorts before it is out);
//   prj       at the rename that puts the .prj in place (a build inside an
//             empty folder);
//   gone      at the removal of the emptied build's folder inside an empty
//             folder, its mark removed;
//   judged    at the look whether it may write the place (or its parent),
//             once it judged the place a new folder, an empty one or a
//             project;
//   arriving  never: right before each rmdir of a replaced folder going,
//             a file "late-<pid>-<n>" (holding its name) is written into
//             it, and "log-<pid>" written again (holding <n>), as a program
//             whose working folder it is writes on.
// With "noexchange" (or at halfway) the exchange is refused as a
// filesystem that cannot exchange refuses it (EINVAL): the two renames
// stand in for it. With "hold" it waits at the stop for a line on its
// standard input instead, and goes on. Without a stop (or held) it prints
// "saved <code> <refusal>", and "notes <notes>" when there are any. With
// "cancel" the user stops the first wait for another program's database
// that is said. Each Replace question is answered yes and printed as
// "asked <project>"; with "no", it is answered no. With "onelink" only
// the first hard link is made: the others fail as on a disk without them.
//
//   qov_saveas <project's .prj file> <target folder> [stop] [noexchange] [hold] [cancel] [no] [onelink]

#include "CommitStop.h"
#include "Manager/ForeignWait.h"
#include "Manager/fileManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>

using CommitStop::endsWith;
using CommitStop::isDatabase;
using CommitStop::pathOf;
using CommitStop::stopHere;

namespace {
const char* g_stop = "";
bool g_noExchange = false;
bool g_oneLink = false;
std::string g_target;
std::string g_parent;
bool g_hold = false;
bool g_switched = false;
int g_markRenames = 0;

bool is(const char* stop)
{
    return CommitStop::armed() && std::strcmp(g_stop, stop) == 0;
}

bool contains(const char* text, const char* part)
{
    return text && std::strstr(text, part) != nullptr;
}

// Killed here, or held until the test writes a line.
void stop()
{
    if (!g_hold)
        stopHere();
    const char line[] = "between\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
    }
}

bool isFolder(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

// The program's renames, removals and syncs come here first (the program
// exports these).
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    if (flags & RENAME_EXCHANGE) {
        if (is("switch"))
            stop();
        if (g_noExchange) {
            errno = EINVAL;
            return -1;
        }
        const int result = real(fromDir, from, toDir, to, flags);
        g_switched = result == 0;
        if (g_switched && is("switched"))
            stop();
        return result;
    }
    if (is("prj") && endsWith(to, ".prj"))
        stop();
    if (is("out") && contains(from, "/.QovCfg.build-") && endsWith(from, "/QovFireSystem.db"))
        stop();
    static int moved = 0;
    if (g_switched && is("move") && ++moved == 2)
        stop();
    const int result = real(fromDir, from, toDir, to, flags);
    if (result == 0 && contains(from, ".QovCfg-build-") && !contains(to, ".QovCfg-"))
        g_switched = true;
    return result;
}

// A build's mark put in place: the first time once the build is made, the
// second once it is whole.
static void markPut(const char* to)
{
    if (endsWith(to, "/.QovCfg.build-mark")) {
        ++g_markRenames;
        if ((g_markRenames == 1 && is("made")) || (g_markRenames == 2 && is("mark")))
            stop();
    }
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
    markPut(to);
    return real(fromDir, from, toDir, to);
}

extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    markPut(to);
    if (contains(from, ".QovCfg-build-") && !contains(to, ".QovCfg.build-mark")) {
        if (is("halfway"))
            stop();
        g_switched = true;
    }
    return real(from, to);
}

extern "C" int unlinkat(int dir, const char* path, int flags)
{
    using Unlink = int (*)(int, const char*, int);
    static const auto real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlinkat"));
    static int removed = 0;
    // A file written beside its place (name.new) is no removal of the
    // replaced folder's.
    if (g_switched && is("remove") && !endsWith(path, ".new") && ++removed == 3)
        stop();
    return real(dir, path, flags);
}

extern "C" int unlink(const char* path)
{
    using Unlink = int (*)(const char*);
    static const auto real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    if (is("tidy") && g_switched && endsWith(path, "/.QovCfg.build-mark"))
        stop();
    return real(path);
}

extern "C" int rmdir(const char* path)
{
    using Remove = int (*)(const char*);
    static const auto real = reinterpret_cast<Remove>(dlsym(RTLD_NEXT, "rmdir"));
    if (is("gone") && contains(path, "/.QovCfg.gone-"))
        stop();
    static int arrived = 0;
    if (is("arriving") && contains(path, ".QovCfg-gone-")) {
        const std::string n = std::to_string(++arrived);
        const std::string name = "late-" + std::to_string(::getpid()) + '-' + n;
        for (const auto& file : {std::make_pair(name, name), std::make_pair("log-" + std::to_string(::getpid()), n)}) {
            const int fd = ::open((std::string(path) + '/' + file.first).c_str(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd >= 0) {
                (void)!::write(fd, file.second.data(), file.second.size());
                ::close(fd);
            }
        }
    }
    return real(path);
}

extern "C" int access(const char* path, int mode)
{
    using Access = int (*)(const char*, int);
    static const auto real = reinterpret_cast<Access>(dlsym(RTLD_NEXT, "access"));
    static bool judged = false;
    if (is("judged") && !judged && (mode & W_OK) && (g_target == path || g_parent == path)) {
        judged = true;
        stop();
    }
    return real(path, mode);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    using Link = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "linkat"));
    static int links = 0;
    if (g_oneLink && ++links > 1) {
        errno = EPERM;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

// The copy of a database is written by the program itself (or by SQLite,
// whose own writes are watched through its file layer).
extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (is("database") || is("log"))
        CommitStop::beforeWrite(fd);
    return real(fd, data, size);
}

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    if (CommitStop::armed()) {
        const std::string path = pathOf(fd);
        if ((is("dbsync") && endsWith(path, "/QovFireSystem.db")) || (is("logsync") && endsWith(path, "/Log.db")))
            stop();
    }
    const int result = real(fd);
    if (is("copy")) {
        const std::string path = pathOf(fd);
        static int copied = 0;
        // A file copied whole is synced once; databases, the mark and folders are not counted.
        if (!isDatabase(path) && path.find("QovCfg.build-mark") == std::string::npos && !isFolder(fd) && ++copied == 2)
            stop();
    }
    return result;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr)
            << "usage: qov_saveas <project's .prj file> <target folder> [stop] [noexchange] [hold] [cancel] [no] [onelink]\n";
        return 2;
    }
    static QByteArray stop = args.value(3).toLatin1();
    g_stop = stop.constData();
    g_noExchange = stop == "halfway" || args.contains(QStringLiteral("noexchange"));
    g_hold = args.contains(QStringLiteral("hold"));
    g_oneLink = args.contains(QStringLiteral("onelink"));
    g_target = QFile::encodeName(args.at(2)).toStdString();
    g_parent = QFile::encodeName(QFileInfo(args.at(2)).path()).toStdString();
    const bool yes = !args.contains(QStringLiteral("no"));
    if (fileManager::openPrj(args.at(1)) != fileManager::SUCCESS) {
        QTextStream(stderr) << "the project does not open\n";
        return 1;
    }
    if (stop == "database")
        CommitStop::stopAtFile() = "/QovFireSystem.db";
    else if (stop == "log")
        CommitStop::stopAtFile() = "/Log.db";
    if ((stop == "database" || stop == "log") && !CommitStop::hookWrites()) {
        QTextStream(stderr) << "the database's writes could not be watched\n";
        return 1;
    }
    fileManager files;
    std::unique_ptr<ForeignWait> cancel;
    if (args.contains(QStringLiteral("cancel")))
        cancel.reset(new ForeignWait([](const QString&, bool) { return false; }, nullptr));
    CommitStop::armed() = true;
    const fileManager::errorCode result = files.saveAsPrj(args.at(2), [yes](const QString& other) {
        std::printf("asked %s\n", qPrintable(other));
        return yes;
    });
    CommitStop::armed() = false;
    std::printf("saved %d %s\n", int(result), qPrintable(files.refusal()));
    if (!files.notes().isEmpty())
        std::printf("notes %s\n", qPrintable(files.notes()));
    return 0;
}
