// Runs a test in a network namespace of its own, with only its loopback up:
// the panel tests bind the panels' fixed UDP ports, and in a namespace of
// their own several of them (and other build trees' tests) run side by side
// instead of taking turns on the machine's ports.
//
//   qov_privatenet <program> [arguments...]
//
// Where no namespace can be made (no privilege for it), the test runs in the
// machine's namespace and takes the machine-wide ports lock as before.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool loopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP | IFF_RUNNING;
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return up;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qov_privatenet <program> [arguments...]\n");
        return 2;
    }
    if (::unshare(CLONE_NEWNET) == 0) {
        if (!loopbackUp()) {
            std::fprintf(stderr, "qov_privatenet: the loopback of the new network namespace stays down: %s\n",
                         std::strerror(errno));
            return 1;
        }
    } else {
        std::fprintf(stderr, "qov_privatenet: no network namespace of its own (%s); the test shares the "
                             "machine's UDP ports and waits for their lock\n",
                     std::strerror(errno));
    }
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "qov_privatenet: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
