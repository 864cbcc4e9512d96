// A second program whose Save As is cut off: it copies the project in
// <project folder> into <target folder> as the program does and stops at
// <stop>, prints "between" and waits there to be killed (SIGKILL):
//   db      (the default) once the first copy replaced its file, before the
//           next one (the database) does;
//   database  before the database's copy replaces it;
//   record  once every copy is whole, before the record that names them is
//           put in place (a Save As killed while copying);
//   end     once every copy is in place, before the record is removed.
//
//   qov_saveas <project's .prj file> <target folder> [db|database|record|end]

#include "Manager/fileManager.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {
bool g_armed = false;
const char* g_stop = "db";

bool endsWith(const char* text, const char* tail)
{
    const size_t size = std::strlen(text);
    const size_t tailSize = std::strlen(tail);
    return size >= tailSize && std::strcmp(text + size - tailSize, tail) == 0;
}

[[noreturn]] void stopHere()
{
    const char line[] = "between\n";
    (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
    for (;;)
        ::pause();
}
} // namespace

// The program's renames and removals come here first (the program exports these).
extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (g_armed && std::strcmp(g_stop, "record") == 0 && endsWith(to, "/.QovCfg.saving"))
        stopHere();
    const char* slash = std::strrchr(from, '/');
    if (g_armed && std::strcmp(g_stop, "database") == 0 && endsWith(from, ".saving") && slash
        && std::strncmp(slash + 1, "QovFireSystem.db.", 17) == 0)
        stopHere();
    if (g_armed && std::strcmp(g_stop, "db") == 0 && endsWith(from, ".saving")) {
        static int placed = 0;
        if (++placed == 2)
            stopHere();
    }
    return real(from, to);
}

extern "C" int unlink(const char* path)
{
    using Unlink = int (*)(const char*);
    static const auto real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    if (g_armed && std::strcmp(g_stop, "end") == 0 && endsWith(path, "/.QovCfg.saving"))
        stopHere();
    return real(path);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: qov_saveas <project's .prj file> <target folder> [db|database|record|end]\n";
        return 2;
    }
    static QByteArray stop = args.value(3, QStringLiteral("db")).toLatin1();
    g_stop = stop.constData();
    if (fileManager::openPrj(args.at(1)) != fileManager::SUCCESS) {
        QTextStream(stderr) << "the project does not open\n";
        return 1;
    }
    fileManager files;
    g_armed = true;
    const fileManager::errorCode result = files.saveAsPrj(args.at(2));
    std::printf("saved %d %s\n", int(result), qPrintable(files.refusal()));
    return 0;
}
