// poll_floor: what the measurement poll costs on the wire alone, the floor that bench/poll_cpu.sh
// sets the communication thread's CPU against.
//   poll_floor PORT
// Opens PORT as the program does (raw, 115200 baud, 8N2), then does nothing but the poll: every
// time more than 80 ms have passed since the previous poll began it writes "MEAS:ALL:INFO?" and
// reads the reply line, waiting at most 1000 ms for it. Runs until SIGTERM or SIGINT.
//
// Plain POSIX calls, on purpose: one write, a wait for the reply, its read and the sleep to the
// next poll are what any way of talking to the supply pays per poll. Anything the program adds
// on top (its serial class, its hand-over to the main thread, its log) is what the ratio shows.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr long PollGapNs = 81'000'000; // more than 80 ms, on a millisecond clock
constexpr int ReplyTimeoutMs = 1000;
const char Query[] = "MEAS:ALL:INFO?\n";

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int)
{
    Stop = 1;
}

bool OpenRaw(const char *path, int &fd)
{
    fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD | CSTOPB;
    ::cfsetspeed(&t, B115200);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Reads until the reply's line end; false on a time-out or an error.
bool ReadReply(int fd)
{
    char buf[512];
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ReplyTimeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        if (std::memchr(buf, '\n', size_t(n)) != nullptr)
            return true;
    }
}

void AddNs(timespec &t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        ++t.tv_sec;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: poll_floor PORT\n");
        return 2;
    }
    int fd = -1;
    if (!OpenRaw(argv[1], fd)) {
        std::fprintf(stderr, "poll_floor: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    long polls = 0, timeouts = 0;
    while (!Stop) {
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        if (::write(fd, Query, sizeof Query - 1) != ssize_t(sizeof Query - 1))
            break;
        ++polls;
        if (!ReadReply(fd))
            ++timeouts;
        AddNs(next, PollGapNs);
        while (!Stop
               && ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
    std::fprintf(stderr, "poll_floor: %ld polls, %ld without a reply\n", polls, timeouts);
    return 0;
}
