// main() of an area's test executable: runs the test file named by the first
// argument (the file's name without its folder and extension), with the
// remaining arguments for QtTest. Without a known name it lists the files.

#include "QovTestCase.h"

#include <cstdio>
#include <cstring>

namespace {

QByteArray caseName(const char* file)
{
    QByteArray name(file);
    name = name.mid(name.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

int listCases(const char* program)
{
    std::fprintf(stderr, "usage: %s <test> [QtTest arguments]\ntests:\n", program);
    for (const QovTestCase::Entry& entry : QovTestCase::entries())
        std::fprintf(stderr, "  %s\n", caseName(entry.file).constData());
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return listCases(argv[0]);
    for (const QovTestCase::Entry& entry : QovTestCase::entries()) {
        if (caseName(entry.file) != argv[1])
            continue;
        // QtTest sees the program and its own arguments only.
        argv[1] = argv[0];
        return entry.main(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "no test named %s\n", argv[1]);
    return listCases(argv[0]);
}
