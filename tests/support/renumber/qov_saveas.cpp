// A second program whose Save As is cut off: it copies the project in
// <project folder> into <target folder> as the program does (replacing
// another project there without asking) and stops at <stop>, prints
// "between" and waits there to be killed (SIGKILL), as a crash or a power
// cut would end it:
//   copy    once the first file other than a database is copied whole,
//           before the next one is;
//   commit  inside SQLite's commit of the databases, once one of the two
//           target files is written and before the other one is;
//   rename  at the first rename that puts something built in place (the
//           folder built beside a new target; over a project, the first
//           file after the databases were committed).
// Without a stop it prints "saved <code> <refusal>".
//
//   qov_saveas <project's .prj file> <target folder> [copy|commit|rename]

#include "Manager/fileManager.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool g_armed = false;
const char* g_stop = "";
std::string g_target;

bool is(const char* stop)
{
    return g_armed && std::strcmp(g_stop, stop) == 0;
}

bool endsWith(const std::string& text, const char* tail)
{
    const size_t size = std::strlen(tail);
    return text.size() >= size && text.compare(text.size() - size, size, tail) == 0;
}

[[noreturn]] void stopHere()
{
    const char line[] = "between\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
    for (;;)
        ::pause();
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t size = ::readlink(link, target, sizeof(target) - 1);
    return size > 0 ? std::string(target, size_t(size)) : std::string();
}

bool isFolder(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

bool isDatabase(const std::string& path)
{
    return endsWith(path, "/QovFireSystem.db") || endsWith(path, "/Log.db");
}

// "commit": stops before the first write into the second database file.
sqlite3_syscall_ptr g_pwrite = nullptr;
sqlite3_syscall_ptr g_pwrite64 = nullptr;
sqlite3_syscall_ptr g_write = nullptr;
std::string g_first;

void beforeWrite(int fd)
{
    if (!is("commit"))
        return;
    const std::string path = pathOf(fd);
    if (!isDatabase(path))
        return;
    if (g_first.empty())
        g_first = path;
    else if (path != g_first)
        stopHere();
}

ssize_t hookPwrite(int fd, const void* data, size_t size, off_t offset)
{
    beforeWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(g_pwrite)(fd, data, size, offset);
}

ssize_t hookPwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    beforeWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(g_pwrite64)(fd, data, size, offset);
}

ssize_t hookWrite(int fd, const void* data, size_t size)
{
    beforeWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(g_write)(fd, data, size);
}

// The hooks go into the unix file layer of the SQLite library Qt's driver
// loaded (the program links none of its own).
bool hookWrites()
{
    using Find = sqlite3_vfs* (*)(const char*);
    void* library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    const auto find = reinterpret_cast<Find>(dlsym(library ? library : RTLD_DEFAULT, "sqlite3_vfs_find"));
    sqlite3_vfs* vfs = find ? find(nullptr) : nullptr;
    if (!vfs || vfs->iVersion < 3)
        return false;
    g_pwrite = vfs->xGetSystemCall(vfs, "pwrite");
    g_pwrite64 = vfs->xGetSystemCall(vfs, "pwrite64");
    g_write = vfs->xGetSystemCall(vfs, "write");
    bool hooked = false;
    if (g_pwrite)
        hooked |= vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite)) == SQLITE_OK;
    if (g_pwrite64)
        hooked |= vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite64)) == SQLITE_OK;
    if (g_write)
        hooked |= vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&hookWrite)) == SQLITE_OK;
    return hooked;
}
} // namespace

// The program's renames and syncs come here first (the program exports these).
extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (is("rename") && std::strstr(from, ".unfinished-save-as-"))
        stopHere();
    return real(from, to);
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
        QTextStream(stderr) << "usage: qov_saveas <project's .prj file> <target folder> [copy|commit|rename]\n";
        return 2;
    }
    static QByteArray stop = args.value(3).toLatin1();
    g_stop = stop.constData();
    if (fileManager::openPrj(args.at(1)) != fileManager::SUCCESS) {
        QTextStream(stderr) << "the project does not open\n";
        return 1;
    }
    if (!stop.isEmpty() && !hookWrites()) {
        QTextStream(stderr) << "the database's writes could not be watched\n";
        return 1;
    }
    fileManager files;
    g_armed = true;
    const fileManager::errorCode result = files.saveAsPrj(args.at(2), [](const QString&) { return true; });
    g_armed = false;
    std::printf("saved %d %s\n", int(result), qPrintable(files.refusal()));
    return 0;
}
