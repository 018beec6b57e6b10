#pragma once
// The shared state back to the values a new run of the program starts with. A test program runs
// many tests in one process: what an earlier test's supply, reading, requests, command line or
// configuration left behind is not there for the next. Window handles, folders, the sample and
// record buffers, the colour scheme, the link's timing and the measurement writer's flag are
// each fixture's own business, and stay as they are. Call it while no link thread runs.
#include "app/commonvars.h"
#include "panel/configrules.h"

inline void ResetSharedState()
{
    // The device description.
    for (SharedText *text : {&IdnText, &ModelText, &SerialText, &FirmwareText})
        text->set({});
    LastConnectErrorDesc.set({});
    MaxVolt = MaxAmp = MaxPower = VoltLimit = CurrLimit = 0;
    DmmPresent = true;
    LastConnectError = 0;

    // The published reading, the setpoints and the requests.
    PsuVolt = PsuCurr = PsuCurrFilt = DmmValue = DmmFilt = EnergyWh = ChargeAh = PowerPeak = 0;
    DmmFunction = 0;
    DmmRange = 0;
    DmmAuto = false;
    PsuStatusWord = 0;
    ProgramSeconds = 0;
    VoltSetpoint = CurrSetpoint = 0;
    OutputRequest = false;
    OutputCmd = 0;
    ProgramRunning = false;
    for (SharedText *text : {&DmmUnit, &DmmRaw, &MacroCmdText, &MacroReply, &DmmMathUnit})
        text->set({});

    // The settings, the configuration's among them.
    SaveMeasEvery = 0;
    GraphAddMs = 10;
    UseFiltCurr = DmmUseFilt = false;
    NtcMode = 0;
    NtcA = NtcB = NtcC = 0;
    DmmZero = DmmMathAdd = 0;
    DmmMathMul = 1;
    DmmMathOn = false;
    AutoFix = true;
    DirForSN = false;
    MonoFontName.clear();
    LinuxLockPort = ResetOnConnect = false;
    for (SharedText &command : InitStrs)
        command.set({});
    MacroCaption.fill({});
    MacroCmd.fill({});
    DmmSetFunc = DmmSetRange = -1;
    DmmSetAuto = false;
    Wide = false;
    EnableComm = true;
    DefaultWatt = -1.0;
    DisplaysFontSize = 32;

    // The flags between the threads, and the main window's own.
    Connected = DisplayBusy = GraphPaused = GraphDrawing = MeasPaused = false;
    TitleOption.clear();
    FirstShowDone = false;
    SetpointLock = false;
}
