/*
 * Runs a simulated power supply behind a pseudo-terminal: Start opens the terminal, an optional
 * symlink, log and control FIFO, then prints the device path, and Run polls the terminal and FIFO
 * until told to stop. Bytes from the program are cut into lines by TakeLines, answered by
 * Supply::Handle, and queued in out_ with due times that SendDue writes in order, while FloodMore
 * fills the gaps between whole replies with flood lines. A pending hang-up waits until the replies
 * are read, then closes the terminal. Control lines change the options and the supply while
 * running. Cleanup, also run by the destructor, removes what Start made.
 */
#include "sim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Cap on buffered text with no line end: TakeLines hands over the first 64 KiB as one line, and
// ReadControl discards a control buffer that grows past it.
constexpr size_t kMaxLine = size_t{64} * 1024;

// Accepts only a whole, non-negative decimal that fits in a long; "", "12x" and "-3" fail, and
// errno is cleared first so an overflow's ERANGE is seen.
bool ParseLong(const std::string &s, long &v)
{
    char *end = nullptr;
    errno = 0;
    v = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && *end == '\0' && errno == 0 && v >= 0;
}

// The whole string must parse; negatives fail, and so does NaN, because the comparison with zero
// is false for it.
bool ParseDouble(const std::string &s, double &v)
{
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0' && v >= 0;
}

} // namespace

bool ParseEol(const std::string &name, std::string &eol)
{
    static const std::map<std::string, std::string> eols = {
        {"crlf", "\r\n"}, {"lf", "\n"}, {"cr", "\r"}, {"lfcr", "\n\r"}};
    const auto it = eols.find(name);
    if (it == eols.end())
        return false;
    eol = it->second;
    return true;
}

// The parent at construction is kept so that ParentGone can tell a reparented process from a live
// parent; an unknown model name still builds a supply with the default limits.
Sim::Sim(const SimOptions &opt)
    : opt_(opt), supply_(LookUpModel(opt.model), opt.id), start_(Now()), startParent_(getppid())
{
    supply_.SetLoad(opt.load);
}

Sim::~Sim()
{
    Cleanup();
}

// Steady-clock milliseconds, unaffected by changes to the wall clock; every due time, deadline and
// log stamp is compared against this.
std::int64_t Sim::Now() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Sim::Start(std::string &error)
{
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // Raw from the start: no echo of our own replies, no CR/LF translation.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    // CLOCAL ignores modem-control lines and CREAD enables the receiver, so the raw terminal still
    // accepts input.
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slave_, TCSANOW, &tio);
    // The master is non-blocking: reads and writes in the loop return EAGAIN instead of stalling
    // it, and poll decides when to try again.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The path stays empty when ttyname fails; it is also what Cleanup compares the link's target
    // against.
    slavePath_ = ttyname(slave_) ? ttyname(slave_) : "";
    if (!opt_.linkPath.empty()) {
        struct stat st {};
        // Only an existing symlink is replaced; a regular file at that path makes symlink fail
        // with EEXIST and Start report an error.
        if (lstat(opt_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(opt_.linkPath.c_str());
        if (symlink(slavePath_.c_str(), opt_.linkPath.c_str()) != 0) {
            error = "cannot create the link " + opt_.linkPath + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!opt_.logPath.empty() && !(log_ = std::fopen(opt_.logPath.c_str(), "w"))) {
        error = "cannot write the log " + opt_.logPath + ": " + std::strerror(errno);
        return false;
    }
    if (!opt_.controlPath.empty()) {
        // A leftover FIFO or file at the path is removed first, because mkfifo fails with EEXIST
        // on an existing name.
        unlink(opt_.controlPath.c_str());
        // Opened for reading and writing, so the channel never sees end of file when a writer
        // closes it, and a writer's open never waits for us.
        if (mkfifo(opt_.controlPath.c_str(), 0600) != 0
            || (control_ = open(opt_.controlPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
            error = "cannot create the control channel " + opt_.controlPath + ": "
                    + std::strerror(errno);
            return false;
        }
    }
    // The path line on standard output is how the caller learns the device to open; a failed flush
    // makes Start fail.
    std::printf("%s\n", slavePath_.c_str());
    return std::fflush(stdout) == 0;
}

// The link is removed only while it still points at this terminal, so a link since taken over by
// another simulator stays. Descriptors are reset to -1, so running this again after HangUp or
// Cleanup closes nothing twice.
void Sim::Cleanup()
{
    if (!opt_.linkPath.empty()) {
        char target[PATH_MAX];
        // readlink does not terminate the buffer, so its result length n bounds the compared
        // string.
        const ssize_t n = readlink(opt_.linkPath.c_str(), target, sizeof target - 1);
        if (n > 0 && slavePath_ == std::string(target, size_t(n)))
            unlink(opt_.linkPath.c_str());
    }
    if (control_ >= 0) {
        close(control_);
        unlink(opt_.controlPath.c_str());
        control_ = -1;
    }
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
    master_ = slave_ = -1;
    if (log_)
        std::fclose(log_);
    log_ = nullptr;
}

// A parentPid of 0 or less means no watch. If this process started under the watched parent and
// now has another one, that parent has died. Otherwise signal 0 probes it, and only ESRCH counts
// as gone; EPERM still means alive.
bool Sim::ParentGone() const
{
    if (opt_.parentPid <= 0)
        return false;
    if (startParent_ == opt_.parentPid && getppid() != opt_.parentPid)
        return true;
    return kill(opt_.parentPid, 0) != 0 && errno == ESRCH;
}

void Sim::Run(const volatile int &stop)
{
    while (!stop && !ParentGone()) {
        const std::int64_t now = Now();
        // The timeout is 10 ms while a hang-up is pending, otherwise 100 ms, shortened to the wait
        // for the first reply unless writes are blocked. A reply due in 35 ms gives 35; an overdue
        // one gives 0.
        int timeout = hangupDue_ ? 10 : 100;
        if (!out_.empty() && !writeBlocked_)
            timeout =
                int(std::max<std::int64_t>(0, std::min<std::int64_t>(100, out_.front().due - now)));
        pollfd fds[2];
        nfds_t n = 0;
        // Slots in fds depend on which descriptors are open; -1 means not polled, as after HangUp,
        // when only the control channel remains.
        const int terminalAt = master_ >= 0 ? int(n) : -1;
        const bool flooding = !opt_.flood.empty() || !floodOut_.empty();
        if (master_ >= 0)
            fds[n++] = {master_, short(POLLIN | (writeBlocked_ || flooding ? POLLOUT : 0)), 0};
        const int controlAt = control_ >= 0 ? int(n) : -1;
        if (control_ >= 0)
            fds[n++] = {control_, POLLIN, 0};
        // A signal ends poll with EINTR; the pass continues, and the next loop test sees stop.
        if (poll(fds, n, timeout) < 0 && errno != EINTR)
            break;
        if (terminalAt >= 0 && (fds[terminalAt].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadTerminal();
        if (controlAt >= 0 && (fds[controlAt].revents & POLLIN))
            ReadControl();
        SendDue();
        FloodMore();
        // A requested hang-up waits until every queued reply is written and RepliesTaken reports
        // it read or the one-second grace has passed.
        if (hangupDue_ && out_.empty() && RepliesTaken())
            HangUp();
        // A client that died without closing leaves the terminal marked exclusive; the next one
        // must still get in.
        if (slave_ >= 0 && Now() >= nextUnlock_) {
            // Clearing exclusive mode every 200 ms lets a new client open the terminal even after
            // one died holding it.
            ioctl(slave_, TIOCNXCL);
            nextUnlock_ = Now() + 200;
        }
        if (std::ferror(stdout))
            break;
    }
}

void Sim::ReadTerminal()
{
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
        in_.append(buf, size_t(n));
        TakeLines();
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // Nobody on the other side: wait instead of polling a descriptor that stays ready.
        usleep(50 * 1000);
    }
}

// CR, LF, CR LF and LF CR each end one line, as on the program's side.
void Sim::TakeLines()
{
    for (;;) {
        // partner_ holds the other line-end byte when a line end was the last byte of a read;
        // dropping it here keeps "V?\r" then "\nX" from giving an extra empty line.
        if (partner_ != 0 && !in_.empty()) {
            if (in_.front() == partner_)
                in_.erase(0, 1);
            partner_ = 0;
        }
        const size_t end = in_.find_first_of("\r\n");
        if (end == std::string::npos) {
            // Without a line end, text is delivered in 64 KiB pieces once that much has piled up,
            // so in_ cannot grow without bound.
            if (in_.size() >= kMaxLine) {
                Received(in_.substr(0, kMaxLine));
                in_.erase(0, kMaxLine);
                continue;
            }
            return;
        }
        // Only the opposite byte joins a pair: "\r\n" is one line end, but "\r\r" is two and
        // yields an empty line.
        const char other = in_[end] == '\r' ? '\n' : '\r';
        const std::string line = in_.substr(0, end);
        in_.erase(0, end + 1);
        if (in_.empty())
            partner_ = other;
        else if (in_.front() == other)
            in_.erase(0, 1);
        Received(line);
        if (master_ < 0)
            return;
    }
}

void Sim::Received(const std::string &line)
{
    // Once a hang-up is decided, further lines are dropped without being logged or counted.
    if (hangupDue_)
        return;
    if (log_) {
        std::fprintf(log_, "%lld\t%s\n", static_cast<long long>(Now() - start_), line.c_str());
        std::fflush(log_);
    }
    ++lines_;
    const std::vector<std::string> replies = supply_.Handle(line);
    for (size_t i = 0; i < replies.size(); ++i)
        QueueReply(replies[i], int(i) == supply_.DmmLineIndex() ? opt_.dmmDelayMs : 0);
    // Every line counts, empty ones too; with hangupAfter 3, the third line's replies are still
    // queued before the hang-up.
    if (opt_.hangupAfter > 0 && lines_ >= opt_.hangupAfter)
        hangupDue_ = true;
}

// Replies go out in order: one that is held back holds back those after it too, as on a real
// line.
void Sim::QueueReply(const std::string &text, int extraDelayMs)
{
    // Silent mode drops replies before they are counted, so garbageEvery counts only replies that
    // go out.
    if (opt_.silent)
        return;
    ++replies_;
    std::string bytes = text;
    // Every Nth reply is swapped for garbage text: with 3, replies 3, 6 and 9 are replaced.
    if (opt_.garbageEvery > 0 && replies_ % opt_.garbageEvery == 0)
        bytes = "?#%&@!~*" + std::to_string(replies_) + "^$";
    std::int64_t due = Now() + opt_.latencyMs;
    if (extraDelayMs > 0)
        due = std::max(due, out_.empty() ? 0 : out_.back().due) + extraDelayMs;
    out_.push_back({due, bytes + opt_.eol});
}

void Sim::SendDue()
{
    // Cleared on every pass and set again only when a write is refused, so Run asks for POLLOUT
    // only while bytes are really stuck.
    writeBlocked_ = false;
    if (!floodOut_.empty())
        return; // a flood line is half written; replies go out between whole lines
    const std::int64_t now = Now();
    // Replies leave strictly in queue order; a partial write keeps the rest at the front, and a
    // hard write error drops that reply.
    while (master_ >= 0 && !out_.empty() && out_.front().due <= now) {
        std::string &bytes = out_.front().bytes;
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            writeBlocked_ = true;
            return;
        }
        lastWrite_ = now;
        if (n < 0 || size_t(n) == bytes.size())
            out_.pop_front();
        else
            bytes.erase(0, size_t(n));
    }
}

// One write of flood lines per pass of the loop; a reply that is due (or half written) goes out
// first, so that lines never mix. The terminal's own buffer decides how fast they go.
void Sim::FloodMore()
{
    if (master_ < 0)
        return;
    // A new flood batch starts only when no reply is due, so due replies get the gap between
    // batches.
    const bool replyDue = !out_.empty() && out_.front().due <= Now();
    if (floodOut_.empty() && !opt_.flood.empty() && !replyDue) {
        const std::string line = opt_.flood + opt_.eol;
        // Whole copies of the line are added until there are at least 4096 bytes: "X" with CRLF is
        // 3 bytes, so 1366 copies make 4098.
        while (floodOut_.size() < 4096)
            floodOut_ += line;
    }
    if (floodOut_.empty())
        return;
    const ssize_t n = write(master_, floodOut_.data(), floodOut_.size());
    if (n > 0)
        floodOut_.erase(0, size_t(n));
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
        floodOut_.clear();
}

// A hang-up discards what the program has not read yet; the replies that were due before it
// are left a second to be read.
bool Sim::RepliesTaken()
{
    int waiting = 0;
    // The first call arms a one-second deadline; past it, or with the terminal already closed, the
    // hang-up goes ahead anyway.
    if (hangupAt_ == 0)
        hangupAt_ = Now() + 1000;
    if (Now() >= hangupAt_ || slave_ < 0)
        return true;
    // The terminal hands written bytes on to the reader's queue a moment after the write.
    return Now() - lastWrite_ >= 20 && (ioctl(slave_, FIONREAD, &waiting) != 0 || waiting == 0);
}

// As a pulled cable: the program's end of the terminal hangs up and the device path vanishes.
void Sim::HangUp()
{
    hangupDue_ = false;
    out_.clear();
    floodOut_.clear();
    // The flood text is cleared too, so flooding does not resume.
    opt_.flood.clear();
    if (!opt_.linkPath.empty())
        unlink(opt_.linkPath.c_str());
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
    master_ = slave_ = -1;
}

void Sim::ReadControl()
{
    char buf[1024];
    const ssize_t n = read(control_, buf, sizeof buf);
    // The FIFO is held open for writing, so a zero read means nothing to read, not end of file.
    if (n <= 0)
        return;
    controlIn_.append(buf, size_t(n));
    size_t end;
    while ((end = controlIn_.find('\n')) != std::string::npos) {
        std::string line = controlIn_.substr(0, end);
        controlIn_.erase(0, end + 1);
        // Lines end with LF; a trailing CR is dropped, and blank lines get no answer. Every other
        // line is echoed back as "ok <line>" or "bad <line>".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::printf("%s %s\n", Control(line) ? "ok" : "bad", line.c_str());
        std::fflush(stdout);
    }
    // A partial line longer than kMaxLine is discarded, together with what came before it.
    if (controlIn_.size() > kMaxLine)
        controlIn_.clear();
}

bool Sim::Control(const std::string &line)
{
    // The first space splits the command from its argument, which is kept verbatim, inner spaces
    // included; "flood" with no argument turns flooding off.
    const size_t gap = line.find(' ');
    const std::string cmd = line.substr(0, gap);
    const std::string arg = gap == std::string::npos ? std::string() : line.substr(gap + 1);
    long n = 0;
    double v = 0;
    if (cmd == "load" && ParseDouble(arg, v))
        supply_.SetLoad(v);
    else if (cmd == "latency" && ParseLong(arg, n) && n <= INT_MAX)
        opt_.latencyMs = int(n);
    else if (cmd == "dmmdelay" && ParseLong(arg, n) && n <= INT_MAX)
        opt_.dmmDelayMs = int(n);
    else if (cmd == "silent" && (arg == "0" || arg == "1"))
        opt_.silent = arg == "1";
    else if (cmd == "garbage" && ParseLong(arg, n) && n <= INT_MAX)
        opt_.garbageEvery = int(n);
    else if (cmd == "hangup" && arg.empty())
        hangupDue_ = true;
    else if (cmd == "flood")
        opt_.flood = arg;
    else if (cmd == "eol")
        return ParseEol(arg, opt_.eol);
    else if (cmd == "measreply")
        supply_.SetMeasReply(arg.empty() ? std::nullopt : std::optional<std::string>(arg));
    else if (cmd == "dmmreply")
        supply_.SetDmmReply(arg.empty() ? std::nullopt : std::optional<std::string>(arg));
    else if (cmd == "dmmrefuse" && (arg == "0" || arg == "1"))
        supply_.SetDmmRefusal(arg == "1");
    else if (cmd == "numbered" && (arg == "0" || arg == "1"))
        supply_.SetNumbered(arg == "1");
    else if (cmd == "dmmvalue" && arg == "default")
        supply_.Meter().SetValue(std::nullopt);
    else if (cmd == "dmmvalue" && !arg.empty()) {
        // Unlike other numbers here, a multimeter value may be negative; only trailing text is
        // rejected.
        char *end = nullptr;
        v = std::strtod(arg.c_str(), &end);
        if (*end != '\0')
            return false;
        supply_.Meter().SetValue(v);
    } else if (cmd == "trip") {
        // An unknown word fails before SetTrip, so nothing changes; an empty argument or "none"
        // clears every trip.
        bool ovp = false, ocp = false, otp = false;
        std::istringstream words(arg);
        std::string w;
        while (words >> w) {
            if (w == "ovp")
                ovp = true;
            else if (w == "ocp")
                ocp = true;
            else if (w == "otp")
                otp = true;
            else if (w != "none")
                return false;
        }
        supply_.SetTrip(ovp, ocp, otp);
    } else {
        return false;
    }
    return true;
}
