#pragma once
// A communication window with a stand-in main window that records what the window posts to it.
#include "app/commonvars.h"
#include "link/cmdqueue.h"
#include "link/linkvars.h"
#include "link/vcomm.h"
#include "support/linkcommands.h"
#include "support/sharedstate.h"
#include "support/windowaccess.h"

#include <QMutexLocker>
#include <QObject>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class VcommTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LinkCommands.Clear();
        PendingLog.clear();
        ResetSharedState();
        int secs = 0;
        TakeProgramSeconds(secs);
        TakeTotalsReset();
        // The sink is made and hMainWnd set before Tpsucomf is constructed, so messages posted to
        // the main window from then on land in mainGot.
        m_mainSink =
            new MessageSink(&m_mainWindow, [this](const WinMsg &m) { mainGot.push_back(m); });
        hMainWnd = m_mainSink->handle();
        w = std::make_unique<Tpsucomf>();
        psucomf = w.get();
    }

    void TearDown() override
    {
        // Cleared before the window is destroyed, so the global never points at a freed window.
        psucomf = nullptr;
        w.reset();
        hMainWnd = 0;
        Connected = false;
        MeasPaused = false;
        LinkCommands.Clear();
    }

    // What waits for the thread, oldest first: "name text" entries joined by "|".
    static std::string Queue()
    {
        QStringList out;
        for (const TLinkCommand &c : LinkCommands.Snapshot())
            out << (Name(c.code) + QLatin1Char(' ') + c.text).trimmed();
        return out.join(u'|').toStdString();
    }
    static QString Name(TThreadCmd code)
    {
        switch (code) {
        case tcNone: return QStringLiteral("none");
        case tcMeasure: return QStringLiteral("measure");
        case tcSendText: return QStringLiteral("text");
        case tcReadReply: return QStringLiteral("read");
        case tcSendQuery: return QStringLiteral("query");
        case tcLogOn: return QStringLiteral("log-on");
        case tcLogOff: return QStringLiteral("log-off");
        case tcMacro: return QStringLiteral("macro");
        case tcCmdList: return QStringLiteral("list");
        case tcSetpoints: return QStringLiteral("setpoints");
        case tcDmmFiltReset: return QStringLiteral("filter-restart");
        case tcIdle: return QStringLiteral("idle");
        }
        // Any code outside the switch is shown as its number.
        return QString::number(int(code));
    }

    void Request(CommRequest code, LParam lParam = 0)
    {
        SendMessage(hCommWnd, WM_COMM_REQUEST, code, lParam);
    }

    // Main-window notifications with this code, after the posted messages have been delivered.
    std::vector<WinMsg> MainGot(MainNotify code)
    {
        QCoreApplication::processEvents();
        std::vector<WinMsg> found;
        for (const WinMsg &m : mainGot)
            if (m.msg == WM_MAIN_NOTIFY && m.code<MainNotify>() == code)
                found.push_back(m);
        return found;
    }

    QStringList LogLines() const
    {
        const QTextDocument *doc = CommForm(*w)->LogMemo->document();
        // Splitting an empty text would give one empty line, so an empty log yields an empty list
        // instead.
        return doc->isEmpty() ? QStringList() : doc->toPlainText().split(QChar(u'\n'));
    }

    std::vector<WinMsg> mainGot;
    std::unique_ptr<Tpsucomf> w;

private:
    QObject m_mainWindow;
    MessageSink *m_mainSink = nullptr;
};
