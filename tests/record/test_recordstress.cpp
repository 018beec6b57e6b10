// The graph and the recording while another thread does what the link thread does: adds graph
// samples under the graph's lock as fast as it can. Meanwhile the main thread redraws the graph
// and hands the measurement buffer on again the moment each writer is done. Built with JUX_TSAN,
// ThreadSanitizer reports a sample read without the lock, or a writer's result
// (SaveKeptFrom) written after SaveBusy has handed it back. Run it in a process of its
// own, as CTest does: after a child process has been started in the same process (the end-to-end
// tests start the simulated supply), the sanitizer also reports races that are not there.
#include "graphprobe.h"
#include "recordfixture.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace {

class RecordStress : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        ClearGraphHistory();
        GraphPaused = false;
        graph = std::make_unique<TNgrafF>();
        graph->resize(300, 120);
        graph->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(graph.get()));
    }
    void TearDown() override
    {
        graph.reset();
        ClearGraphHistory();
        RecordTest::TearDown();
    }

    std::unique_ptr<TNgrafF> graph;
};

// Stands in for the link thread's graph samples until stopped.
class SampleThread
{
public:
    SampleThread()
        : m_thread([this] {
              TGraphSample s;
              for (int i = 0; !m_stop; ++i) {
                  s.time = 45366.5 + i / 86400.0;
                  s.volt = i % 50;
                  s.curr = s.power = s.res = s.dmm = 1.0;
                  PushGraphSample(s);
              }
          })
    {}
    ~SampleThread()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(RecordStress, RedrawsAndHandOffsWhileTheLinkThreadAddsSamples)
{
    constexpr int Rounds = 100;
    int seq = 0;
    {
        SampleThread link;
        for (int round = 0; round < Rounds; ++round) {
            Fill(3, seq);
            seq += 3;
            // The moment the last writer cleared SaveBusy, before its end has been served here.
            ASSERT_EQ(Recorder().StartSaveLog(), THandOff::Started);
            QCoreApplication::processEvents();
            if (round % 50 == 49)
                ClearGraphHistory(); // the front panel's clear
            do
                graph->Redraw();
            while (Rec().Batch.SaveBusy);
        }
    }
    WaitForWriter();
    EXPECT_EQ(Numbers(File()), Range(0, seq));
    EXPECT_GT(GraphPixels(*graph).Drawn(QRect(0, 0, 300, 120)), 0);
}

} // namespace
