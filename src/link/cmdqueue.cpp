/*
 * Holds the operator's commands between the communication window and its thread. Submit, under the
 * lock, applies each code's merge rule and the bounds, then wakes the link. Take pops the oldest
 * command, and its empty check needs no lock because m_count follows the deque's size. Lists are
 * counted twice: m_waitingLists until Take, and m_listsOpen until ListDone, whose reading number
 * lets ListAheadOfReadings cover a list until a newer reading exists.
 */
#include "link/cmdqueue.h"

#include "link/linkvars.h"

#include <QMutexLocker>

TCommandQueue LinkCommands;

// How a new command meets the ones that wait. Only a setpoint line stands for state (the latest
// one is what the supply must have); every other command is something the operator did, and
// each is sent.
TCommandQueue::Merge TCommandQueue::MergeOf(TThreadCmd code)
{
    switch (code) {
    case tcSetpoints: return Merge::ReplaceWaiting;
    case tcMeasure:
    case tcDmmFiltReset: return Merge::SameAtTail;
    case tcSendText:
    case tcReadReply:
    case tcSendQuery:
    case tcLogOn:
    case tcLogOff:
    case tcMacro:
    case tcCmdList: return Merge::Never;
    case tcNone:
    case tcIdle: return Merge::NotQueued; // what the thread does when nothing waits
    }
    return Merge::NotQueued;
}

TCommandQueue::Submitted TCommandQueue::Submit(TThreadCmd code, const QString &text)
{
    const Merge merge = MergeOf(code);
    // Idle and none are never stored; the caller is told they merged.
    if (merge == Merge::NotQueued)
        return Submitted::Merged;
    {
        QMutexLocker lock(&m_lock);
        if (merge == Merge::ReplaceWaiting) {
            // A waiting setpoint line keeps its place in the queue and gets only the new text.
            for (TLinkCommand &c : m_waiting) {
                if (c.code == code) {
                    c.text = text;
                    return Submitted::Replaced;
                }
            }
        } else if (merge == Merge::SameAtTail && !m_waiting.empty()
                   && m_waiting.back().code == code) {
            return Submitted::Merged;
        }
        // A setpoint line is never refused: at most one waits.
        if (merge != Merge::ReplaceWaiting && int(m_waiting.size()) >= MaxWaiting)
            return Submitted::Refused;
        if (code == tcCmdList) {
            if (m_waitingLists >= MaxWaitingLists)
                return Submitted::Refused;
            ++m_waitingLists;
            m_listsOpen.fetch_add(1);
        }
        m_waiting.push_back({code, text});
        // Stored after the push with release, so Take's acquire load sees a non-zero count only
        // once the entry is there.
        m_count.store(int(m_waiting.size()), std::memory_order_release);
    }
    WakeLink();
    return Submitted::Queued;
}

void TCommandQueue::Clear()
{
    QMutexLocker lock(&m_lock);
    m_waiting.clear();
    // A list already taken is not subtracted here; it stays open until its ListDone.
    m_listsOpen.fetch_sub(m_waitingLists);
    m_waitingLists = 0;
    m_listDoneAtReading = -1;
    m_count.store(0, std::memory_order_release);
}

bool TCommandQueue::Take(TThreadCmd &code, QString &text)
{
    if (m_count.load(std::memory_order_acquire) == 0)
        return false;
    QMutexLocker lock(&m_lock);
    if (m_waiting.empty())
        return false;
    TLinkCommand &next = m_waiting.front();
    code = next.code;
    text = std::move(next.text);
    if (code == tcCmdList)
        --m_waitingLists;
    m_waiting.pop_front();
    m_count.store(int(m_waiting.size()), std::memory_order_release);
    return true;
}

void TCommandQueue::ListDone()
{
    // For example, done at reading 41: ListAheadOfReadings stays true until PsuReadingNo reaches
    // 42.
    m_listDoneAtReading = std::int64_t(PsuReadingNo.load());
    if (m_listsOpen.load() > 0)
        m_listsOpen.fetch_sub(1);
}

bool TCommandQueue::ListAheadOfReadings() const
{
    return m_listsOpen.load() > 0 || std::int64_t(PsuReadingNo.load()) <= m_listDoneAtReading;
}

std::vector<TLinkCommand> TCommandQueue::Snapshot() const
{
    QMutexLocker lock(&m_lock);
    return {m_waiting.begin(), m_waiting.end()};
}
