#pragma once
// The parts of a test that drives the built program by X events: a private home, a simulated
// supply when the test makes one, a screen of its own with a window manager, the program copy,
// and the input to it. They end in the reverse order: the program before its screen and supply.
#include "support/psusim.h"
#include "support/xsession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class XProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    void TearDown() override
    {
        program.reset();
        x.reset();
        sim.reset();
    }

    // The screen and its window manager.
    void StartScreen()
    {
        x = std::make_unique<WindowManagedDisplay>(home.path());
        ASSERT_TRUE(x->managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    }
    // A simulated supply of this model and serial number.
    void StartSupply(const QString &model, const QString &serial)
    {
        sim = std::make_unique<PsuSim>(QStringList{"--model", model, "--serial", serial});
        ASSERT_TRUE(sim->Started()) << sim->Error().toStdString();
    }

    QTemporaryDir home;
    std::unique_ptr<PsuSim> sim;
    std::unique_ptr<WindowManagedDisplay> x;
    std::unique_ptr<ProgramCopy> program;
    std::unique_ptr<XInput> in;
};
