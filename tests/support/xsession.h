#pragma once
// The built program as a person meets it: started as a process of its own, on a virtual X screen
// managed by a real window manager (Xvfb and openbox), and driven by X events (xdotool), so that
// frames, focus, popups and compound widgets behave as they do at the bench.
//
//   WindowManagedDisplay x(home);                       // Xvfb + openbox, both end with it
//   ASSERT_TRUE(x.managed);
//   ProgramCopy p(home, {"//address=" + sim.Path(), "/c"}, x.name);
//   ASSERT_FALSE(p.WaitFor("beacon: ready at .*").isEmpty());
//   XInput in(x.name);
//   ASSERT_TRUE(in.ActivateWindow("JUX Controller"));
//   in.Keys({"alt+v"}); in.Type("4.5"); in.Keys({"Return"});
//
// ProgramCopy reads the program's stderr, where JUX_TEST_TRACE_PLACEMENT (set here) has it report
// its placement; a test waits for such a line, never for a fixed time.
//
// Every wait is bounded by what it waits for (XWait below), so that a test whose awaited event
// never comes fails within seconds, not at the suite's time-out.
#include "support/childprocess.h"
#include "support/pump.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

// How long what a test waits for takes at most on a quiet machine. The functions here that take
// a bound take one of these and make room for a busy machine themselves (BusyBoundMs); a test that
// waits with PumpUntil gives BusyBoundMs of one of them.
namespace XWait {
// An X tool's request (xdotool, xwininfo, xprop), a --sync one included.
constexpr int ToolMs = 5000;
// Xvfb or openbox ready to take windows.
constexpr int ScreenMs = 10000;
// A copy started until its window is shown, its beacon is up and it has placed itself.
constexpr int StartMs = 15000;
// A copy started with a connection until it has identified the supply.
constexpr int IdentifyMs = 20000;
// A copy's answer to a key, a click, another copy or the supply: a command on the wire, a line on
// its stderr, its window framed or resized.
constexpr int ReactionMs = 5000;
// A copy's end after SIGTERM.
constexpr int EndMs = 5000;
} // namespace XWait

// Writes the configuration file that a ProgramCopy with this HOME reads at its start.
inline bool WriteUserConfiguration(const QString &home, const QByteArray &text)
{
    const QString folder = home + "/config/brindlow/JUX-PSU";
    QFile f(folder + "/JUX-PSU.ini");
    return QDir().mkpath(folder) && f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

class ProgramCopy
{
public:
    // home: the copy's HOME, with config, Documents and runtime (owner only) folders in it.
    // display: an X display to run on; none: offscreen. "/n" is added unless connect is asked.
    ProgramCopy(const QString &home, const QStringList &args, const QString &display = {},
                const QStringList &extraEnv = {})
    {
        for (const char *d : {"runtime", "config", "Documents"})
            QDir(home).mkpath(d);
        QFile::setPermissions(home + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
        env.insert("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        env.insert("JUX_TEST_TRACE_PLACEMENT", "1");
        for (const QString &kv : extraEnv) {
            const qsizetype eq = kv.indexOf('=');
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        proc.SetEnvironment(env);
        proc.SetStdout(ChildProcess::Output::Discard);
        QStringList passed = args;
        const bool asConfigured = passed.removeAll(AsConfigured) > 0;
        const bool connects = asConfigured || args.contains("/c") || args.contains("//connect");
        if (!proc.Start(QStringLiteral(DRALTO_PATH),
                        connects ? passed : QStringList{"/n"} + passed))
            lines << proc.Error();
    }
    // Among the arguments (not passed on): no "/n" either, the copy connects as its
    // configuration says (automatically, with ConnectAutomatically=1).
    static inline const QString AsConfigured = QStringLiteral("<as configured>");
    ~ProgramCopy() { proc.Stop(BusyBoundMs(XWait::EndMs)); }
    ProgramCopy(const ProgramCopy &) = delete;
    ProgramCopy &operator=(const ProgramCopy &) = delete;

    // Waits for a line of stderr that matches pattern whole; its captures, or none. A copy that
    // has ended writes no more: the wait ends with it.
    QStringList WaitFor(const QString &pattern, int ms = XWait::StartMs)
    {
        const QRegularExpression re("^" + pattern + "$");
        QStringList caps;
        PumpUntil(
            [&] {
                const bool ended = !proc.Running();
                if (ended)
                    proc.WaitForExit(BusyBoundMs(XWait::ToolMs)); // its last lines read off
                Read();
                for (const QString &l : lines)
                    if (const auto m = re.match(l); m.hasMatch()) {
                        caps = m.capturedTexts();
                        return true;
                    }
                if (ended)
                    lines << QStringLiteral("(the copy has ended)");
                return ended;
            },
            BusyBoundMs(ms));
        return caps;
    }
    bool Saw(const QString &prefix)
    {
        Read();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString &l) { return l.startsWith(prefix); });
    }
    void Read()
    {
        const QByteArray all = proc.StdErr();
        QByteArray fresh = all.mid(consumed);
        consumed = all.size();
        buffer += fresh;
        while (buffer.contains('\n')) {
            const qsizetype n = buffer.indexOf('\n');
            lines << QString::fromUtf8(buffer.left(n));
            buffer.remove(0, n + 1);
        }
    }
    std::string Trace()
    {
        Read();
        return lines.join("\n").toStdString();
    }

    ChildProcess proc;
    QStringList lines;
    QByteArray buffer;

private:
    qsizetype consumed = 0; // of the captured stderr, the bytes already in lines or buffer
};

// A virtual screen of its own on a display number that the X server picks free, with openbox
// managing its windows; both end with the object.
class WindowManagedDisplay
{
public:
    explicit WindowManagedDisplay(const QString &home, const QString &screen = "1600x1000x24")
    {
        QDir(home).mkpath("cache");
        server.SetStderr(ChildProcess::Output::Discard);
        manager.SetStdout(ChildProcess::Output::Discard);
        manager.SetStderr(ChildProcess::Output::Discard);
        if (!server.Start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"})
            || !PumpUntil([&] { return server.StdOut().contains('\n') || !server.Running(); },
                          BusyBoundMs(XWait::ScreenMs))
            || !server.StdOut().contains('\n'))
            return;
        name = ":" + QString::fromLatin1(server.StdOut()).section('\n', 0, 0).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        manager.SetEnvironment(env);
        // It frames no window that is shown before it has started fully, and runs the command
        // only then.
        const QString started = home + "/wm-started";
        QFile::remove(started);
        managed = manager.Start("openbox", {"--sm-disable", "--startup", "touch " + started})
                  && PumpUntil([&] { return QFile::exists(started) || !manager.Running(); },
                               BusyBoundMs(XWait::ScreenMs))
                  && QFile::exists(started);
    }
    ~WindowManagedDisplay()
    {
        HoldManager(false);
        manager.Stop();
        server.Stop();
    }
    WindowManagedDisplay(const WindowManagedDisplay &) = delete;
    WindowManagedDisplay &operator=(const WindowManagedDisplay &) = delete;

    // A held window manager frames no window until it goes on.
    void HoldManager(bool hold) { manager.Signal(hold ? SIGSTOP : SIGCONT); }
    // For a failure's message: whether the window manager still runs.
    bool ManagerRunning() { return manager.Running(); }

    struct Frame {
        int left, top, width, height; // the frame's outer edges, by the window manager's word
        bool operator<(const Frame &o) const
        {
            return std::tie(left, top, width, height) < std::tie(o.left, o.top, o.width, o.height);
        }
    };
    // The frames of the mapped top-level windows whose title is title.
    std::vector<Frame> Frames(const QString &title = "JUX Controller") const
    {
        std::vector<Frame> frames;
        const QRegularExpression line(
            R"(^\s*(0x[0-9a-f]+) ")" + QRegularExpression::escape(title)
            + R"(": .*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)$)");
        const QRegularExpression extents(R"(= (\d+), (\d+), (\d+), (\d+))");
        for (const QString &l : RunTool(name, "xwininfo", {"-root", "-tree"}).split('\n')) {
            const auto m = line.match(l);
            if (!m.hasMatch())
                continue;
            const auto e =
                extents.match(RunTool(name, "xprop", {"-id", m.captured(1), "_NET_FRAME_EXTENTS"}));
            if (!e.hasMatch())
                continue;
            const int l_ = e.captured(1).toInt(), r = e.captured(2).toInt();
            const int t = e.captured(3).toInt(), b = e.captured(4).toInt();
            frames.push_back({m.captured(6).toInt() - l_, m.captured(7).toInt() - t,
                              m.captured(2).toInt() + l_ + r, m.captured(3).toInt() + t + b});
        }
        return frames;
    }
    // The top-left corner of each main window's frame.
    std::set<std::pair<int, int>> MainFrames() const
    {
        std::set<std::pair<int, int>> corners;
        for (const Frame &f : Frames())
            corners.insert({f.left, f.top});
        return corners;
    }

    QString name;
    bool managed = false;

private:
    ChildProcess server, manager;
};

// One xdotool request on a display; true when it ran and succeeded.
inline bool RunXdotool(const QString &display, const QStringList &args)
{
    ChildProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.SetEnvironment(env);
    p.SetStdout(ChildProcess::Output::Discard);
    p.SetStderr(ChildProcess::Output::Discard);
    return p.Start("xdotool", args) && p.WaitForExit(BusyBoundMs(XWait::ToolMs)) && p.Succeeded();
}

// Keys and clicks as X events, with xdotool, on one display. They go where a person's go: to the
// window and widget that has the focus.
class XInput
{
public:
    explicit XInput(QString display) : display_(std::move(display)) {}

    // Waits for a visible window whose title matches (a regular expression), raises it and gives
    // it the keyboard focus; false when none came. ms: what the window waits for, a copy's start
    // (XWait::StartMs) or its identification of the supply (XWait::IdentifyMs), say.
    bool ActivateWindow(const QString &title, int ms = XWait::StartMs)
    {
        QString id;
        PumpUntil(
            [&] {
                id = RunTool(display_, "xdotool",
                             {"search", "--onlyvisible", "--name", "^" + title + "$"})
                         .split('\n')
                         .value(0)
                         .trimmed();
                return !id.isEmpty();
            },
            BusyBoundMs(ms));
        if (id.isEmpty())
            return false;
        window_ = id;
        return Run({"windowactivate", "--sync", id});
    }
    // Key names as xdotool knows them ("alt+v", "Return", "KP_Enter", "Tab", "Right").
    bool Keys(const QStringList &keys) { return Run(QStringList{"key", "--delay", "30"} + keys); }
    bool Type(const QString &text) { return Run({"type", "--delay", "30", text}); }
    // A click at a point of the active window (its client area's coordinates).
    bool ClickAt(int x, int y, int button = 1)
    {
        return !window_.isEmpty()
               && Run({"mousemove", "--window", window_, QString::number(x), QString::number(y),
                       "click", QString::number(button)});
    }
    bool DoubleClickAt(int x, int y)
    {
        return !window_.isEmpty()
               && Run({"mousemove", "--window", window_, QString::number(x), QString::number(y),
                       "click", "--repeat", "2", "--delay", "80", "1"});
    }
    QString Window() const { return window_; }

private:
    bool Run(const QStringList &args) { return RunXdotool(display_, args); }

    QString display_;
    QString window_;
};

// Every processor kept busy several times over while it lives, as on a loaded machine.
class BusyMachine
{
public:
    explicit BusyMachine(unsigned perCore = 3)
    {
        for (unsigned i = 0; i < perCore * std::max(1u, std::thread::hardware_concurrency()); ++i)
            loops.emplace_back([this] {
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyMachine()
    {
        stop = true;
        for (std::thread &t : loops)
            t.join();
    }
    BusyMachine(const BusyMachine &) = delete;
    BusyMachine &operator=(const BusyMachine &) = delete;

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> loops;
};
