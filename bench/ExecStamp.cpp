// qov_bench_exec: stamps the monotonic clock into QOV_BENCH_EXEC_NS and
// becomes the program its arguments name. The clock of what it runs starts
// at that program's own exec, as a user's launcher starts it; nothing of the
// benchmark's large parent (its fork, its libraries) is counted.

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qov_bench_exec program [arguments]\n");
        return 127;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char value[32];
    std::snprintf(value, sizeof value, "%lld", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    setenv("QOV_BENCH_EXEC_NS", value, 1);
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
