// A second program whose Save As is cut off: it copies the project in
// <project folder> into <target folder> as the program does and stops once
// the first copy replaced its file, before the next one does. It prints
// "between" and waits there to be killed (SIGKILL).
//
//   qov_saveas <project's .prj file> <target folder>

#include "Manager/fileManager.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {
bool g_armed = false;
}

// The program's renames come here first (the program exports this one).
extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const size_t size = std::strlen(from);
    const bool copy = size > 7 && std::strcmp(from + size - 7, ".saving") == 0;
    if (g_armed && copy) {
        static int placed = 0;
        if (++placed == 2) {
            const char line[] = "between\n";
            (void)!::write(STDOUT_FILENO, line, sizeof(line) - 1);
            for (;;)
                ::pause();
        }
    }
    return real(from, to);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: qov_saveas <project's .prj file> <target folder>\n";
        return 2;
    }
    if (fileManager::openPrj(args.at(1)) != fileManager::SUCCESS) {
        QTextStream(stderr) << "the project does not open\n";
        return 1;
    }
    fileManager files;
    g_armed = true;
    const fileManager::errorCode result = files.saveAsPrj(args.at(2));
    std::printf("saved %d\n", int(result));
    return 0;
}
