// Latency of one setpoint: from the Enter key in the main window's voltage field to the setpoint
// line arriving at the simulated supply, with the whole program in this process (real windows,
// real communication thread, real serial port on the simulator's terminal). Each iteration types
// a new voltage, presses Enter and waits for its line in the simulator's receive log, which the
// simulator writes as each line arrives. Reports the median and the 99th percentile.
#include "benchmain.h"

#include "app/commonvars.h"
#include "panel/jxfront.h"
#include "start/dralto.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

QTemporaryDir *SimDir = nullptr;
QFile *SimLog = nullptr;

void PumpFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Keeps the main thread's events running (the communication thread fetches its commands through
// it) and looks at the simulator's log after every pass, until the line has come.
bool WaitForSimLine(const QByteArray &line, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QByteArray seen;
    while (t.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents);
        seen += SimLog->readAll();
        if (seen.contains('\t' + line + '\n'))
            return true;
        QThread::usleep(100);
    }
    return false;
}

void TypeAndEnter(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

void PressEnter(QLineEdit *edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(edit, &press);
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_SetpointEnterToWire(benchmark::State &state)
{
    QLineEdit *volted = FrontForm(*JUXfrontF)->volted;
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) {
        // A different voltage each time, so each line is told apart in the log.
        const double volt = 1.0 + 0.1 * (k++ % 250);
        TypeAndEnter(volted, QString::asprintf("%.1f", volt));
        const QByteArray line =
            QString::asprintf("volt %.3f;curr %.3f;output 0", volt, double(CurrSetpoint)).toUtf8();
        QElapsedTimer t;
        t.start();
        PressEnter(volted);
        if (!WaitForSimLine(line, 2000)) {
            state.SkipWithError("setpoint line did not arrive");
            break;
        }
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(elapsed / 1000.0);
        ms.push_back(elapsed);
        // The operator's next Enter comes at some point of the poll cycle, the message loop
        // running meanwhile as it does between key presses.
        PumpFor(k * 37 % 80);
    }
    if (!ms.empty()) {
        state.counters["median_ms"] = Percentile(ms, 0.5);
        state.counters["p99_ms"] = Percentile(ms, 0.99);
        state.counters["max_ms"] = Percentile(ms, 1.0);
    }
}
BENCHMARK(BM_SetpointEnterToWire)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// psu-sim on its terminal, logging every received line; returns the port to open.
QString StartSim(QProcess &sim)
{
    SimDir = new QTemporaryDir;
    const QString link = SimDir->filePath("tty");
    const QString log = SimDir->filePath("log");
    sim.start(PSUSIM_PATH, {"--model", "SPE3103", "--link", link, "--log", log, "--parent-pid",
                            QString::number(QCoreApplication::applicationPid())});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
        return {};
    sim.readLine();
    SimLog = new QFile(log);
    for (int i = 0; i < 100 && !SimLog->open(QIODevice::ReadOnly); ++i)
        QThread::msleep(10);
    return link;
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    QProcess sim;
    const QString port = StartSim(sim);
    if (port.isEmpty() || !SimLog->isOpen()) {
        std::fprintf(stderr, "psu-sim did not start\n");
        return 1;
    }
    InitModules();
    SetCommandLine({"//address=" + port, "/c"});
    CreateAndStart();
    JUXfrontF->show();
    QElapsedTimer t;
    t.start();
    while (!JUXfrontF->windowTitle().startsWith("JUX Controller:") && t.elapsed() < 10000)
        PumpFor(10);
    if (!Connected) {
        std::fprintf(stderr, "no connection to psu-sim\n");
        return 1;
    }
    PumpFor(300);
    SimLog->readAll();
    RunBenchmarks(argc, argv);
    // Marked as ended first, so that the window closes without asking whether to (nobody answers
    // offscreen).
    SetConnectionState(*JUXfrontF, TConnectionState::Disconnected);
    JUXfrontF->close();
    PumpFor(300);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
