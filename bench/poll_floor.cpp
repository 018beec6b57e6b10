// poll_floor: what the measurement poll costs on the wire alone, the floor that bench/poll_cpu.sh
// sets the communication thread's CPU against.
//   poll_floor PORT
// Opens PORT as the program does (raw, 115200 baud, 8N2), then does nothing but the poll: every
// time more than 80 ms have passed since the previous poll began it writes "MEAS:ALL:INFO?" and
// reads the reply line, waiting at most 1000 ms for it, and reads the reading's numbers out of
// it. Runs until SIGTERM or SIGINT.
//
// Plain POSIX calls, on purpose: one write, a wait for the reply, its read, the numbers taken from
// it and the sleep to the next poll are what any way of talking to the supply pays per poll.
// Anything the program adds on top (its serial class, its hand-over to the main thread, its log)
// is what the ratio shows.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// Reads until the reply's line end, into line (ending in a NUL); false on a time-out or an error.
bool ReadReply(int fd, char (&line)[512])
{
    size_t got = 0;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ReplyTimeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        if (got == sizeof line - 1)
            got = 0; // a line this long is no reply: keep only its end
        const ssize_t n = ::read(fd, line + got, sizeof line - 1 - got);
        if (n <= 0)
            return false;
        const bool end = std::memchr(line + got, '\n', size_t(n)) != nullptr;
        got += size_t(n);
        line[got] = '\0';
        if (end)
            return true;
    }
}

// What a reply "V,A,W,OVP,OCP,OTP,MODE" tells: every client takes these out of each reply.
struct Reading {
    double volt = 0, curr = 0, power = 0;
    int alarms = 0;
    long mode = 0;
};

Reading ParseReply(const char *s)
{
    Reading r;
    char *end = nullptr;
    double *numbers[] = {&r.volt, &r.curr, &r.power};
    for (double *v : numbers) {
        *v = std::strtod(s, &end);
        s = *end == ',' ? end + 1 : end;
    }
    for (int bit = 0; bit < 3; ++bit) {
        if (std::strncmp(s, "ON,", 3) == 0)
            r.alarms |= 1 << bit;
        const char *comma = std::strchr(s, ',');
        s = comma ? comma + 1 : s + std::strlen(s);
    }
    r.mode = std::strtol(s, nullptr, 10);
    return r;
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
    char line[512];
    volatile double sum = 0; // the numbers are used, so that their reading is not left out
    while (!Stop) {
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        if (::write(fd, Query, sizeof Query - 1) != ssize_t(sizeof Query - 1))
            break;
        ++polls;
        if (ReadReply(fd, line)) {
            const Reading r = ParseReply(line);
            sum = sum + r.volt + r.curr + r.power + r.alarms + double(r.mode);
        } else {
            ++timeouts;
        }
        AddNs(next, PollGapNs);
        while (!Stop
               && ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
    std::fprintf(stderr, "poll_floor: %ld polls, %ld without a reply\n", polls, timeouts);
    return 0;
}
