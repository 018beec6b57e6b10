#pragma once
// Recording tests: a private documents folder, fixed start time and time format, the
// communication window for the log lines, and helpers that fill the buffer and read the file.
#include "app/commonvars.h"
#include "link/vcomm.h"
#include "record/readingqueue.h"
#include "record/recorder.h"
#include "support/pump.h"
#include "support/recorderprobe.h"
#include "support/sharedstate.h"
#include "support/windowaccess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Closes the warning boxes that show up meanwhile (also inside a nested event loop) and keeps
// their texts.
class BoxCatcher
{
public:
    BoxCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The writer's warning box is modeless, so look beyond the active modal widget.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                texts << box->text();
                captions << box->windowTitle();
                box->accept();
            }
        });
        m_timer.start(5);
    }
    QStringList texts;
    QStringList captions;

private:
    QTimer m_timer;
};

// A FIFO in place of a measurement file: a writer waits in its open until Start() lets a thread
// drain it; the thread collects what every writer sends. At its end it lets a waiting writer
// finish first.
class FifoReader
{
public:
    explicit FifoReader(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    ~FifoReader()
    {
        Start();
        PumpUntil([] { return !Rec().Batch.SaveBusy; }, 15000);
        m_stop = true;
        // A knock at the FIFO ends the thread's wait in its open.
        while (!m_done) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::yield();
        }
        m_thread.join();
    }
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    bool Made() const { return m_made; }
    void Start()
    {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Drain(); });
    }
    // A writer may have closed its end while the thread has not read all it sent: waits, without
    // serving events (nothing the program does meanwhile adds to the data), until the data
    // collected so far satisfies done.
    bool WaitForData(const std::function<bool(const QByteArray &)> &done,
                     std::chrono::milliseconds limit = std::chrono::seconds(15)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_grown.wait_for(lock, limit, [&] { return done(m_data); });
    }

private:
    void Drain()
    {
        while (!m_stop) {
            const int fd = ::open(m_path.constData(), O_RDONLY);
            if (fd < 0)
                break;
            char buf[65536];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_data.append(buf, n);
                }
                m_grown.notify_all();
            }
            ::close(fd);
        }
        m_done = true;
    }

    QByteArray m_path;
    bool m_made = false;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_grown;
    QByteArray m_data;
};

// No record of an earlier test waits in the buffer or is kept for a later hand-off. Call it while
// no measurement writer runs.
inline void ForgetEarlierRecords()
{
    TRecorderState &s = Rec();
    s.MeasIdx = -1;
    s.Batch.SaveLastIdx = -1;
    s.Batch.SaveKeptFrom = 0;
    s.Batch.SaveSegments.clear();
    s.EndedConnections.clear();
    s.NotStoredRecords = 0;
    s.NotStoredTotal = 0;
    s.NotStoredFile.clear();
    s.IdentifiedSource.reset();
    s.DroppingReadings = false;
    s.NextRetryTick = 0;
    s.EndTold = 0;
    LinkReadings().Clear();
}

// A number for each reading a test hands to the sampling step, never the same twice in a test
// program.
inline std::uint64_t NextReadingNo()
{
    static std::uint64_t n = 1000000;
    return ++n;
}

class RecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(docs.isValid());
        DocsDir = docs.path() + "/";
        AppStartTime = 45366.25; // 2024-03-15 06:00:00, long ago
        ResetSharedState();
        ForgetEarlierRecords();
        DmmPresent = false;
        Rec().Batch.SaveBusy = false;
        MainCaption = QStringLiteral("JUX Controller");
        IdnText = QStringLiteral("OWON,SPE3103,24371986,FV:V5.2.0");
        ModelText = QStringLiteral("SPE3103");
        SerialText = QStringLiteral("24371986");
        SetMeasFileLocale(QLocale(QStringLiteral("de_DE")));
        comm = std::make_unique<Tpsucomf>();
        psucomf = comm.get();
    }
    void TearDown() override
    {
        EXPECT_TRUE(WritersSettled());
        psucomf = nullptr;
        comm.reset();
        ResetMeasFileLocale();
        DmmPresent = false;
    }

    // A writer's end is served on the main thread: its log lines, its deletion and the hand-off
    // after it. They run here, on this test's records and folder, not in the next test's.
    static bool WritersSettled()
    {
        do {
            if (!Recorder().WaitForMeasurementWriter(10000))
                return false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (Rec().Batch.SaveBusy);
        return true;
    }

    // Appends n records numbered from seq on (the number is the voltage; one second apart).
    void Fill(int n, int seq = 0)
    {
        for (int i = 0; i < n; ++i, ++seq) {
            TMeasRecord &r = Rec().MeasBuf[size_t(++Rec().MeasIdx)];
            r = TMeasRecord();
            r.time = 45366.5 + seq / 86400.0;
            r.volt = seq;
            r.curr = 0.25;
            r.status = 0x41;
            r.dmm = 1.5;
            std::strcpy(r.unit, "mV");
        }
    }
    void WaitForWriter()
    {
        ASSERT_TRUE(PumpUntil([] { return !Rec().Batch.SaveBusy; }, 15000));
    }
    bool LogHas(const QString &text, int ms = 3000)
    {
        return PumpUntil([&] { return CommForm(*comm)->LogMemo->toPlainText().contains(text); },
                         ms);
    }
    QString Folder() const { return DocsDir + "Measured"; }
    QString File() const { return Folder() + "/2024-03-15_06-00-00_000.txt"; }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The voltages (record numbers) of the record lines, in their order.
    static QList<int> NumbersIn(const QByteArray &text)
    {
        QList<int> out;
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (!line.startsWith('#') && f.size() >= 4)
                out << int(f[1].toDouble());
        }
        return out;
    }
    static QList<int> Numbers(const QString &path) { return NumbersIn(Read(path)); }
    // The record numbers that came through the FIFO, once count whole records are there (or
    // what came when they do not).
    static QList<int> NumbersFrom(const FifoReader &fifo, int count)
    {
        QList<int> out;
        fifo.WaitForData([&](const QByteArray &data) {
            out = NumbersIn(data);
            return out.size() >= count && data.endsWith('\n');
        });
        return out;
    }
    static QList<int> Range(int from, int to)
    {
        QList<int> out;
        for (int i = from; i < to; ++i)
            out << i;
        return out;
    }

    QTemporaryDir docs;
    std::unique_ptr<Tpsucomf> comm;
};
