#pragma once
// The main window and the communication window with a configuration folder of their own; the
// communication window's requests go to a recorder.
#include "curvefixture.h"
#include "link/vcomm.h"
#include "panel/configrules.h"
#include "support/windowaccess.h"

#include <QDir>
#include <QFile>

class ConfigTest : public CurveTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cfgHome.isValid());
        CfgDir = cfgHome.path() + "/config/brindlow/JUX-PSU/";
        DmmAuto = false;
        psucomf = new Tpsucomf();
        CurveTest::SetUp();
        JUXfrontF = w.get();
        m_notes = std::make_unique<NotifyWatcher>(*w);
    }
    void TearDown() override
    {
        m_notes.reset();
        JUXfrontF = nullptr;
        CurveTest::TearDown();
        delete psucomf;
        psucomf = nullptr;
        // What a configuration may have set, back to the program's start values.
        ResetSharedState();
    }

    QString ConfigPath() const { return CfgDir + "JUX-PSU.ini"; }
    void WriteConfig(const QByteArray &bytes) const
    {
        QDir().mkpath(CfgDir);
        QFile f(ConfigPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray ConfigText() const
    {
        QFile f(ConfigPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString Status() const { return ui->frontstb->currentMessage(); }
    Ui::Tpsucomf *CommUi() const { return CommForm(*psucomf); }
    // The main window's notifications with this code posted so far (not yet handled included).
    int Posted(MainNotify code) const { return m_notes->Count(code); }

private:
    std::unique_ptr<NotifyWatcher> m_notes;
    QTemporaryDir cfgHome;
};
