// The command queue's own rules: what a new command does to the ones that wait, the bounds, and
// the thread's take.
#include "link/cmdqueue.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Submitted = TCommandQueue::Submitted;

// One submission in a row of the table: the command's code and text, and the outcome Submit must
// report for it.
struct Given {
    TThreadCmd code;
    const char *text;
    Submitted result;
};

// Lists the waiting commands in queue order as numeric code, a colon and the text, joined by '|';
// setpoints "volt 1" then a query "*idn?" give "9:volt 1|3:*idn?", so a row can check both order
// and content.
std::string Waiting(const TCommandQueue &q)
{
    QStringList out;
    for (const TLinkCommand &c : q.Snapshot())
        out << QString::number(int(c.code)) + u':' + c.text;
    return out.join(u'|').toStdString();
}

TEST(CommandQueue, ANewCommandJoinsTheQueueOrTakesTheWaitingOneOfItsKind)
{
    // Each row is a name for the trace, the submissions in the order made, and the queue expected
    // after all of them.
    const struct {
        const char *name;
        std::vector<Given> given;
        std::string waiting;
    } rows[] = {
        {"every kind in the order given",
         {{tcCmdList, "func:res", Submitted::Queued},
          {tcSetpoints, "volt 1", Submitted::Queued},
          {tcSendQuery, "*idn?", Submitted::Queued},
          {tcMacro, "OUTP 1", Submitted::Queued},
          {tcMeasure, "", Submitted::Queued}},
         "8:func:res|9:volt 1|3:*idn?|7:OUTP 1|0:"},
        {"the latest setpoint line takes the waiting one's place",
         {{tcSetpoints, "volt 1", Submitted::Queued},
          {tcCmdList, "func:res", Submitted::Queued},
          {tcSetpoints, "volt 2", Submitted::Replaced}},
         "9:volt 2|8:func:res"},
        {"no other kind replaces one that waits",
         {{tcSendQuery, "a?", Submitted::Queued},
          {tcSendQuery, "a?", Submitted::Queued},
          {tcCmdList, "x", Submitted::Queued},
          {tcCmdList, "x", Submitted::Queued},
          {tcLogOn, "", Submitted::Queued},
          {tcLogOff, "", Submitted::Queued},
          {tcLogOn, "", Submitted::Queued}},
         "3:a?|3:a?|8:x|8:x|4:|5:|4:"},
        {"a measurement or filter restart right behind its like adds nothing",
         {{tcMeasure, "", Submitted::Queued},
          {tcMeasure, "", Submitted::Merged},
          {tcDmmFiltReset, "", Submitted::Queued},
          {tcDmmFiltReset, "", Submitted::Merged},
          {tcMeasure, "", Submitted::Queued}},
         "0:|11:|0:"},
        {"idle and none are what the thread does without commands",
         {{tcIdle, "", Submitted::Merged}, {tcNone, "", Submitted::Merged}},
         ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh queue for each row, so no row's commands are still waiting in the next.
        TCommandQueue q;
        for (const Given &g : r.given)
            EXPECT_EQ(q.Submit(g.code, QString::fromUtf8(g.text)), g.result) << g.text;
        EXPECT_EQ(Waiting(q), r.waiting);
        // The count Waiting reports must agree with the snapshot's length after every row.
        EXPECT_EQ(q.Waiting(), int(q.Snapshot().size()));
    }
}

// Lists and all other commands have their bounds; a setpoint line is never refused, since at most
// one waits.
TEST(CommandQueue, BeyondItsBoundACommandIsRefused)
{
    TCommandQueue q;
    // Fills the list bound first; these lists also count toward the total bound filled next.
    for (int i = 0; i < TCommandQueue::MaxWaitingLists; ++i)
        ASSERT_EQ(q.Submit(tcCmdList, QString::number(i)), Submitted::Queued);
    EXPECT_EQ(q.Submit(tcCmdList, "one too many"), Submitted::Refused);
    // Queries top the total up to MaxWaiting, so the last query and the macro both meet a full
    // queue.
    while (q.Waiting() < TCommandQueue::MaxWaiting)
        ASSERT_EQ(q.Submit(tcSendQuery, "q?"), Submitted::Queued);
    EXPECT_EQ(q.Submit(tcSendQuery, "q?"), Submitted::Refused);
    EXPECT_EQ(q.Submit(tcMacro, "m"), Submitted::Refused);
    // A setpoint line is taken past the total bound, and a second one replaces it, so the total
    // ends at MaxWaiting + 1.
    EXPECT_EQ(q.Submit(tcSetpoints, "volt 1"), Submitted::Queued);
    EXPECT_EQ(q.Submit(tcSetpoints, "volt 2"), Submitted::Replaced);
    EXPECT_EQ(q.Waiting(), TCommandQueue::MaxWaiting + 1);

    TThreadCmd code = tcNone;
    QString text;
    // Take hands out the oldest command first: the first list submitted, text "0".
    ASSERT_TRUE(q.Take(code, text));
    EXPECT_EQ(code, tcCmdList);
    EXPECT_EQ(text, "0");
    // One taken from MaxWaiting + 1 leaves MaxWaiting waiting, so even with a list slot free the
    // total refuses it.
    EXPECT_EQ(q.Submit(tcCmdList, "room again"), Submitted::Refused); // the total is still full
    q.Clear();
    EXPECT_EQ(q.Waiting(), 0);
    // Take reports false on an empty queue, and after Clear the queue accepts commands again.
    EXPECT_FALSE(q.Take(code, text));
    EXPECT_EQ(q.Submit(tcCmdList, "after the end"), Submitted::Queued);
}

} // namespace
