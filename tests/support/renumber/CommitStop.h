#ifndef COMMITSTOP_H
#define COMMITSTOP_H

// For the helper programs that stop inside SQLite's commit over a project's
// two database files: every write of SQLite's unix file layer passes a
// check first, and the first write into the second of the two files a
// commit writes stops the program there (it prints "between" and waits to
// be killed, as a crash or a power cut would end it).

#include <cstdio>
#include <dirent.h>
#include <cstring>
#include <dlfcn.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace CommitStop {

inline bool endsWith(const std::string& text, const char* tail)
{
    const size_t size = std::strlen(tail);
    return text.size() >= size && text.compare(text.size() - size, size, tail) == 0;
}

inline std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t size = ::readlink(link, target, sizeof(target) - 1);
    return size > 0 ? std::string(target, size_t(size)) : std::string();
}

inline bool isDatabase(const std::string& path)
{
    return endsWith(path, "/QovFireSystem.db") || endsWith(path, "/Log.db");
}

[[noreturn]] inline void stopHere()
{
    const char line[] = "between\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
    for (;;)
        ::pause();
}

// Whether the writes are watched now (the program arms it around its commit).
inline bool& armed()
{
    static bool value = false;
    return value;
}

// SQLite's own write calls, as its unix file layer had them.
struct Calls
{
    sqlite3_syscall_ptr pwrite = nullptr;
    sqlite3_syscall_ptr pwrite64 = nullptr;
    sqlite3_syscall_ptr write = nullptr;
};
inline Calls& real()
{
    static Calls calls;
    return calls;
}

// A file whose first write stops the program, whatever the commit wrote
// before (a path's tail; none by default).
inline const char*& stopAtFile()
{
    static const char* tail = nullptr;
    return tail;
}

// Writes before the commit (a new file's first page, pages spilled from
// the cache) pass: the stop is at the first write into Log.db once the
// commit's super-journal is beside the project database, that is once the
// project database is written and before the log is.
inline bool& stopInsideCommit()
{
    static bool value = false;
    return value;
}

inline bool superJournalBeside(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    DIR* dir = ::opendir(folder.c_str());
    bool found = false;
    while (dir && !found) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        found = std::strncmp(entry->d_name, "QovFireSystem.db-mj", 19) == 0;
    }
    if (dir)
        ::closedir(dir);
    return found;
}

inline void beforeWrite(int fd)
{
    static std::string first; // the database file the commit wrote first
    if (!armed())
        return;
    const std::string path = pathOf(fd);
    if (stopInsideCommit()) {
        if (endsWith(path, "/Log.db") && superJournalBeside(path))
            stopHere();
        return;
    }
    if (stopAtFile() && endsWith(path, stopAtFile()))
        stopHere();
    if (!isDatabase(path))
        return;
    if (first.empty())
        first = path;
    else if (path != first)
        stopHere();
}

inline ssize_t hookPwrite(int fd, const void* data, size_t size, off_t offset)
{
    beforeWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(real().pwrite)(fd, data, size, offset);
}

inline ssize_t hookPwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    beforeWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(real().pwrite64)(fd, data, size, offset);
}

inline ssize_t hookWrite(int fd, const void* data, size_t size)
{
    beforeWrite(fd);
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(real().write)(fd, data, size);
}

// The hooks go into the unix file layer of the SQLite library Qt's driver
// loaded (the program links none of its own).
inline bool hookWrites()
{
    using Find = sqlite3_vfs* (*)(const char*);
    void* library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    const auto find = reinterpret_cast<Find>(dlsym(library ? library : RTLD_DEFAULT, "sqlite3_vfs_find"));
    sqlite3_vfs* vfs = find ? find(nullptr) : nullptr;
    if (!vfs || vfs->iVersion < 3)
        return false;
    Calls& calls = real();
    calls.pwrite = vfs->xGetSystemCall(vfs, "pwrite");
    calls.pwrite64 = vfs->xGetSystemCall(vfs, "pwrite64");
    calls.write = vfs->xGetSystemCall(vfs, "write");
    bool hooked = false;
    if (calls.pwrite)
        hooked |= vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite)) == SQLITE_OK;
    if (calls.pwrite64)
        hooked |= vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite64)) == SQLITE_OK;
    if (calls.write)
        hooked |= vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&hookWrite)) == SQLITE_OK;
    return hooked;
}

} // namespace CommitStop

#endif // COMMITSTOP_H
