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

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {
// SQLite's own write calls, as its unix file layer had them.
sqlite3_syscall_ptr g_pwrite = nullptr;
sqlite3_syscall_ptr g_pwrite64 = nullptr;
sqlite3_syscall_ptr g_write = nullptr;
bool g_armed = false;
std::string g_first; // the database file the commit wrote first

bool endsWith(const std::string& text, const char* tail)
{
    const size_t size = std::strlen(tail);
    return text.size() >= size && text.compare(text.size() - size, size, tail) == 0;
}

// Stops before the first write into the second database file.
void beforeWrite(int fd)
{
    if (!g_armed)
        return;
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t size = ::readlink(link, target, sizeof(target) - 1);
    if (size <= 0)
        return;
    const std::string path(target, size_t(size));
    if (!endsWith(path, "/QovFireSystem.db") && !endsWith(path, "/Log.db"))
        return;
    if (g_first.empty()) {
        g_first = path;
        return;
    }
    if (path == g_first)
        return;
    const char line[] = "between\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
    for (;;)
        ::pause();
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

// Puts the hooks into the unix file layer of the SQLite library that Qt's
// driver loaded (the program links none of its own).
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
        if (args.value(4) == QLatin1String("stop") && !hookWrites()) {
            QTextStream(stderr) << "the database's writes could not be watched\n";
            return 1;
        }
        // The edit action's transaction, with the renumber inside it.
        DbTransaction::Scope action(QSqlDatabase::database(dbManager::projectConnection()));
        dbManager::WriteResult result = action.isOpen() ? site.reName(from, info) : dbManager::refusalOf(action);
        g_armed = true;
        if (result && !action.commit())
            result = dbManager::refusalOf(action);
        g_armed = false;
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
