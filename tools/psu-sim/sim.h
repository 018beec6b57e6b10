#pragma once
// The running simulator: a pseudo-terminal whose far end a program opens as its serial port,
// the supply behind it, the faults that can be switched on, the received-line log and the
// control channel.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "supply.h"

struct SimOptions {
    std::string model = "SPE3103";
    Identity id;
    double load = 10;
    int latencyMs = 0;
    int dmmDelayMs = 0; // the multimeter's line goes out this much later than the line before it
    bool silent = false;
    int garbageEvery = 0; // 0: never
    long hangupAfter = 0; // 0: never
    std::string flood;    // sent over and over as fast as the terminal takes it; empty: off
    std::string eol = "\r\n";
    std::string logPath, linkPath, controlPath;
    pid_t parentPid = 0;
};

// "crlf", "lf", "cr", "lfcr" to the bytes; false for anything else.
bool ParseEol(const std::string &name, std::string &eol);

class Sim
{
public:
    explicit Sim(const SimOptions &opt);
    ~Sim();
    // Opens the terminal, the link, the log and the control channel; prints the terminal's path.
    bool Start(std::string &error);
    // Runs until a stop signal, the end of the parent process or a closed standard output.
    void Run(const volatile int &stop);

private:
    struct Reply {
        std::int64_t due;
        std::string bytes;
    };

    std::int64_t Now() const;
    bool ParentGone() const;
    void ReadTerminal();
    void TakeLines();
    void Received(const std::string &line);
    void QueueReply(const std::string &text, int extraDelayMs);
    void SendDue();
    void FloodMore();
    bool RepliesTaken();
    void HangUp();
    void ReadControl();
    bool Control(const std::string &line);
    void Cleanup();

    SimOptions opt_;
    Supply supply_;
    int master_ = -1, slave_ = -1, control_ = -1;
    FILE *log_ = nullptr;
    std::string slavePath_;
    std::string in_, controlIn_;
    std::string floodOut_; // flood lines not yet taken by the terminal
    char partner_ = 0;
    std::deque<Reply> out_;
    long lines_ = 0, replies_ = 0;
    bool hangupDue_ = false, writeBlocked_ = false;
    std::int64_t start_ = 0, nextUnlock_ = 0, hangupAt_ = 0, lastWrite_ = 0;
    pid_t startParent_ = 0;
};
