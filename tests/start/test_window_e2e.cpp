// End to end: the built program's main window as a window manager frames it (Xvfb and openbox),
// driven by X events: the wide layout at start and from the View menu, the place that one edge
// given on the command line leaves to the window manager, and a screen lower than the window.
#include "support/pump.h"
#include "support/xsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Waits for a condition that asks the X tools: at most every 100 ms, since each question starts
// processes, which a busy machine makes dear.
bool PollUntil(const std::function<bool()> &pred, int ms)
{
    QElapsedTimer asked;
    bool first = true;
    return PumpUntil(
        [&] {
            if (!first && asked.elapsed() < 100)
                return false;
            first = false;
            asked.start();
            return pred();
        },
        ms);
}

// The main window as the X server has it: its client area and whether it is mapped.
struct Client {
    int width = 0, height = 0;
    bool viewable = false;
};

std::optional<Client> MainClient(const QString &display)
{
    const QRegularExpression line(R"(^\s*(0x[0-9a-f]+) "JUX Controller": .*\s(\d+)x(\d+)\+)");
    for (const QString &l : RunTool(display, "xwininfo", {"-root", "-tree"}).split('\n')) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        const QString state = RunTool(display, "xwininfo", {"-id", m.captured(1)});
        return Client{m.captured(2).toInt(), m.captured(3).toInt(),
                      state.contains("Map State: IsViewable")};
    }
    return std::nullopt;
}

// Moves a window as the window manager is asked to by anyone: an X request.
bool MoveWindow(const QString &display, const QString &window, QPoint to)
{
    return RunXdotool(display, {"windowmove", "--sync", window, QString::number(to.x()),
                                QString::number(to.y())});
}

// The one main window's frame, when there is exactly one.
std::optional<WindowManagedDisplay::Frame> MainFrame(const WindowManagedDisplay &x)
{
    const auto frames = x.Frames();
    if (frames.size() != 1)
        return std::nullopt;
    return frames.front();
}

// Whether the main window's frame, status bar included, fills the work area's height.
bool FrameFitsWorkArea(const WindowManagedDisplay &x, const QRect &work)
{
    const auto f = MainFrame(x);
    return f && f->top >= work.top() && f->top + f->height <= work.bottom() + 1
           && f->height == work.height();
}

// The screen's work area by the window manager's word.
QRect WorkArea(const QString &display)
{
    const auto m = QRegularExpression(R"(= (-?\d+), (-?\d+), (\d+), (\d+))")
                       .match(RunTool(display, "xprop", {"-root", "_NET_WORKAREA"}));
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt())
                        : QRect();
}

std::string Describe(const WindowManagedDisplay &x)
{
    QStringList all;
    for (const auto &f : x.Frames())
        all << QStringLiteral("%1x%2 at %3,%4").arg(f.width).arg(f.height).arg(f.left).arg(f.top);
    const auto c = MainClient(x.name);
    all << (c ? QStringLiteral("client %1x%2%3")
                    .arg(c->width)
                    .arg(c->height)
                    .arg(c->viewable ? "" : " not mapped")
              : QStringLiteral("no main window"));
    return all.join("; ").toStdString();
}

class WindowEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    void Configure(const QByteArray &ini) { ASSERT_TRUE(WriteUserConfiguration(home.path(), ini)); }
    std::unique_ptr<ProgramCopy> Start(const WindowManagedDisplay &x, const QStringList &args = {})
    {
        return std::make_unique<ProgramCopy>(home.path(), args, x.name);
    }
    // Waits until the main window is mapped with a client area of that size; ms: what it waits
    // for, as XWait gives it.
    static bool WaitForClient(const WindowManagedDisplay &x, QSize size, int ms = XWait::ReactionMs)
    {
        return PollUntil(
            [&] {
                const auto c = MainClient(x.name);
                return c && c->viewable && QSize(c->width, c->height) == size;
            },
            BusyBoundMs(ms));
    }
    // Waits until the main window's frame of a copy just started has stood still for a while.
    static std::optional<WindowManagedDisplay::Frame> SettledFrame(const WindowManagedDisplay &x)
    {
        std::optional<WindowManagedDisplay::Frame> last;
        int same = 0;
        PollUntil(
            [&] {
                const auto f = MainFrame(x);
                same = f && last && !(*f < *last) && !(*last < *f) ? same + 1 : 0;
                last = f;
                return same >= 5;
            },
            BusyBoundMs(XWait::StartMs));
        return same >= 5 ? last : std::nullopt;
    }
    // Ends a copy and waits until its window has gone.
    static void End(std::unique_ptr<ProgramCopy> &p, const WindowManagedDisplay &x)
    {
        p.reset();
        ASSERT_TRUE(PollUntil([&] { return !MainClient(x.name); }, BusyBoundMs(XWait::ReactionMs)));
    }

    QTemporaryDir home;
};

// Saved wide, the window comes up wide and mapped at every start, also on a busy machine: two
// busy loops per core from the moment the window is about to be shown, while the window manager
// frames it and the program asks for the wide layout.
TEST_F(WindowEndToEnd, WideStartHoldsOnABusyMachine)
{
    Configure("[Program]\nWideWindow=1\n");
    WindowManagedDisplay x(home.path());
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        auto p = Start(x);
        ASSERT_FALSE(p->WaitFor("beacon: ready at .*").isEmpty()) << p->Trace();
        {
            const BusyMachine busy(2);
            ASSERT_TRUE(WaitForClient(x, {999, 580}, XWait::StartMs)) << Describe(x) << "\n"
                                                                      << p->Trace();
        }
        End(p, x);
    }
}

// A window that the user has moved goes wide from the View menu all the same, and stays where
// it was put.
TEST_F(WindowEndToEnd, WideWindowFromTheMenuAfterAMove)
{
    WindowManagedDisplay x(home.path());
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    auto p = Start(x);
    ASSERT_TRUE(WaitForClient(x, {520, 797}, XWait::StartMs)) << Describe(x);
    XInput in(x.name);
    ASSERT_TRUE(in.ActivateWindow("JUX Controller"));
    const QPoint places[] = {{100, 60}, {300, 120}, {40, 30}};
    for (const QPoint &to : places) {
        SCOPED_TRACE(QStringLiteral("moved to %1,%2").arg(to.x()).arg(to.y()).toStdString());
        ASSERT_TRUE(MoveWindow(x.name, in.Window(), to)); // back once the window has moved
        const auto moved = MainFrame(x);
        ASSERT_TRUE(moved) << Describe(x);
        ASSERT_TRUE(in.ActivateWindow("JUX Controller"));
        ASSERT_TRUE(in.Keys({"alt+w", "Down", "Return"})); // View > Wide Window
        ASSERT_TRUE(WaitForClient(x, {999, 580})) << Describe(x);
        const auto wide = MainFrame(x);
        ASSERT_TRUE(wide) << Describe(x);
        EXPECT_EQ(wide->left, moved->left);
        EXPECT_EQ(wide->top, moved->top);
        ASSERT_TRUE(in.Keys({"alt+w", "Return"})); // View > Narrow Window
        ASSERT_TRUE(WaitForClient(x, {520, 798})) << Describe(x);
    }
}

// On a screen lower than the window, the whole frame, title bar included, fits the work area.
TEST_F(WindowEndToEnd, FrameFitsALowScreen)
{
    WindowManagedDisplay x(home.path(), "1600x700x24");
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    const QRect work = WorkArea(x.name);
    ASSERT_TRUE(work.isValid());
    ASSERT_LT(work.height(), 797);
    auto p = Start(x);
    EXPECT_TRUE(PollUntil([&] { return FrameFitsWorkArea(x, work); }, BusyBoundMs(XWait::StartMs)))
        << Describe(x);
}

// The narrow layout chosen again from the View menu on a screen lower than it: fitted to the work
// area as at start, the whole frame with its status bar on the screen.
TEST_F(WindowEndToEnd, NarrowWindowFromTheMenuFitsALowScreen)
{
    WindowManagedDisplay x(home.path(), "1024x700x24");
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    const QRect work = WorkArea(x.name);
    ASSERT_TRUE(work.isValid());
    auto p = Start(x);
    ASSERT_TRUE(PollUntil([&] { return FrameFitsWorkArea(x, work); }, BusyBoundMs(XWait::StartMs)))
        << Describe(x);
    XInput in(x.name);
    ASSERT_TRUE(in.ActivateWindow("JUX Controller"));
    ASSERT_TRUE(in.Keys({"alt+w", "Down", "Return"})); // View > Wide Window
    ASSERT_TRUE(WaitForClient(x, {999, 580})) << Describe(x);
    ASSERT_TRUE(in.Keys({"alt+w", "Return"})); // View > Narrow Window
    EXPECT_TRUE(PollUntil(
        [&] {
            const auto c = MainClient(x.name);
            return c && c->width == 520 && FrameFitsWorkArea(x, work);
        },
        BusyBoundMs(XWait::ReactionMs)))
        << Describe(x);
}

// Both edges far off the screen: the window is moved back until a corner of its frame, title bar
// included, is on the work area, as far as the part kept within reach.
TEST_F(WindowEndToEnd, FrameFarOffTheScreenComesBackTitleBarIncluded)
{
    WindowManagedDisplay x(home.path());
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    const QRect work = WorkArea(x.name);
    ASSERT_TRUE(work.isValid());
    // The part of the frame that the placement keeps within reach.
    constexpr int Kept = 100;
    auto p = Start(x, {"/l", "5000", "/u", "5000"});
    const auto settled = SettledFrame(x);
    ASSERT_TRUE(settled) << Describe(x);
    EXPECT_EQ(settled->left, work.right() + 1 - Kept) << Describe(x);
    EXPECT_EQ(settled->top, work.bottom() + 1 - Kept) << Describe(x);
}

// One edge given on the command line: the other one is where the window manager puts the window
// at a start without either.
class OneEdgeEndToEnd : public WindowEndToEnd
{
protected:
    struct Row {
        QStringList args;
        std::optional<int> left, top; // none: where a start without either has it
    };
    void Check(std::initializer_list<Row> rows)
    {
        WindowManagedDisplay x(home.path());
        ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
        auto p = Start(x);
        const auto normal = SettledFrame(x);
        ASSERT_TRUE(normal) << Describe(x);
        End(p, x);
        for (const Row &r : rows) {
            SCOPED_TRACE(r.args.join(' ').toStdString());
            const int left = r.left.value_or(normal->left), top = r.top.value_or(normal->top);
            ASSERT_FALSE(left == normal->left && top == normal->top);
            p = Start(x, r.args);
            ASSERT_TRUE(PollUntil(
                [&] {
                    const auto f = MainFrame(x);
                    return f && f->left == left && f->top == top;
                },
                BusyBoundMs(XWait::StartMs)))
                << Describe(x);
            End(p, x);
        }
    }
};

TEST_F(OneEdgeEndToEnd, LeftEdge)
{
    Check({{{"/l", "200"}, 200, {}}, {{"/l", "-5"}, -5, {}}});
}

TEST_F(OneEdgeEndToEnd, UpperEdgeAndBoth)
{
    Check({{{"//upper=150"}, {}, 150}, {{"/l", "200", "/u", "150"}, 200, 150}});
}

} // namespace
