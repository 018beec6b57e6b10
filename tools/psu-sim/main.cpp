// psu-sim: a simulated laboratory power supply on a pseudo-terminal, for tests and for trying the
// program without hardware. See kHelp.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim.h"

namespace {

const char kHelp[] = R"(Usage: psu-sim [options]
A simulated power supply on a pseudo-terminal. The first line on standard output is the path of
the terminal to open as the serial port (any speed). Replies end with CR LF; set commands get no
reply; an unknown command or a bad value gets "ERR". Commands are case-insensitive, short or long
form (SYST:REM, SYSTem:REMote), several may be joined by ";".

  --model NAME        model in the identification (default SPE3103); SPM models have the
                      multimeter ("CONF:ALL?" and the FUNC/RANG commands); a name outside the
                      table gets 30 V, 10 A, 300 W and no multimeter
  --maker TEXT        maker in the identification (default OWON)
  --serial TEXT       serial number (default 24371986)
  --firmware TEXT     firmware text (default FV:V5.2.0)
  --load OHMS         resistive load, 0 a short circuit (default 10): V = min(Vset, Iset*R)
  --latency MS        delay of every reply
  --dmm-delay MS      the multimeter's line ("CONF:ALL?") goes out MS later than the reply
                      before it (a slow meter or link); the replies after it wait behind it
  --silent            read and log everything, never answer
  --garbage N         every Nth reply is replaced by garbage
  --hangup-after N    after the Nth received line (and its replies) close the terminal, as a
                      pulled cable does: the program's port hangs up and the --link vanishes
  --flood TEXT        keep sending TEXT as a line, unasked, as fast as the terminal takes it
                      (a babbling device); replies to commands go out between its lines
  --eol crlf|lf|cr|lfcr   line end of the replies (default crlf)
  --log FILE          every received line as "<ms since start><TAB><line>", flushed at once
  --link PATH         also make PATH a symbolic link to the terminal
  --control PATH      create PATH as a FIFO for control commands (below); removed at exit
  --parent-pid PID    exit when process PID ends
  --help              this text

Control commands, one per line written to the --control FIFO (echo "load 5" > PATH); each is
acknowledged on standard output with "ok <command>" or "bad <command>" once it is in force:
  load OHMS           change the load
  latency MS          change the reply delay
  dmmdelay MS         change the delay of the multimeter's line (0: none)
  silent 0|1          stop or resume answering
  garbage N           every Nth reply garbage (0: off)
  hangup              close the terminal now (after the replies already due)
  trip ovp|ocp|otp... show these trip states "ON" and report mode 3 (fault); "trip none" clears
  dmmvalue X|default  multimeter reading of the present function in V, A, ohm or F
  measreply [TEXT]    answer "MEAS:ALL:INFO?" with TEXT verbatim; no text: simulate again
  dmmreply [TEXT]     answer "CONF:ALL?" with TEXT verbatim; no text: simulate again
  dmmrefuse 0|1       answer the multimeter's set commands (function, range) with "ERR" and
                      keep its settings
  numbered 0|1        the voltage of each "MEAS:ALL:INFO?" reply from now on is its number (1,
                      2, ...), so that every reading can be told from every other
  flood [TEXT]        keep sending TEXT as a line, as --flood does; no text: stop
  eol crlf|lf|cr|lfcr change the line end of the replies

Ends on SIGTERM, SIGINT or SIGHUP, when the --parent-pid process ends, or when standard output
is closed.
)";

// Set to 1 by OnSignal and handed to sim.Run; it is the only way the handled signals reach the run
// loop.
volatile int gStop = 0;

void OnSignal(int)
{
    gStop = 1;
}

// True only for non-empty decimal text with nothing after the digits, within long's range and not
// negative: "12" passes, while "", "12x" and "-1" fail; v is written even when it fails.
bool ToLong(const char *s, long &v)
{
    char *end = nullptr;
    errno = 0;
    v = std::strtol(s, &end, 10);
    return *s != '\0' && *end == '\0' && errno == 0 && v >= 0;
}

// As ToLong for a decimal or exponent number: "1e3" passes, "-2" and "5 ohm" fail.
bool ToDouble(const char *s, double &v)
{
    char *end = nullptr;
    v = std::strtod(s, &end);
    return *s != '\0' && *end == '\0' && v >= 0;
}

// Takes one option and its value; false with a message for anything it does not know.
bool TakeOption(const std::string &name, const char *value, SimOptions &o, std::string &err)
{
    // In the latency, dmm-delay, garbage and parent-pid branches the comma operator first sets ok
    // from the parse and bound, then stores int(n) or pid_t(n) whatever ok is; a false ok still
    // ends the run because ParseArgs then fails.
    long n = 0;
    // Text options (model, maker, serial, firmware, flood, log, link, control) take any value, an
    // empty one included, and leave ok true.
    bool ok = true;
    // clang-format off
    if (name == "--model") o.model = value;
    else if (name == "--maker") o.id.maker = value;
    else if (name == "--serial") o.id.serial = value;
    else if (name == "--firmware") o.id.firmware = value;
    else if (name == "--load") ok = ToDouble(value, o.load);
    else if (name == "--latency") ok = ToLong(value, n) && n <= 600000, o.latencyMs = int(n);
    else if (name == "--dmm-delay") ok = ToLong(value, n) && n <= 600000, o.dmmDelayMs = int(n);
    else if (name == "--garbage") ok = ToLong(value, n) && n <= 1000000, o.garbageEvery = int(n);
    else if (name == "--hangup-after") ok = ToLong(value, o.hangupAfter);
    else if (name == "--flood") o.flood = value;
    else if (name == "--eol") ok = ParseEol(value, o.eol);
    else if (name == "--log") o.logPath = value;
    else if (name == "--link") o.linkPath = value;
    else if (name == "--control") o.controlPath = value;
    else if (name == "--parent-pid") ok = ToLong(value, n) && n > 0, o.parentPid = pid_t(n);
    else {
        // An unknown name returns here, so err never calls it a bad value.
        err = "unknown option " + name;
        return false;
    }
    // clang-format on
    if (!ok)
        err = "bad value for " + name + ": " + value;
    // --latency 700000 fails its 600000 bound just as "abc" fails to parse, and both give "bad
    // value for --latency: ...".
    return ok;
}

// Options come as "--name value" or "--name=value"; --silent alone takes no value, so "--silent=1"
// is reported as an unknown option.
bool ParseArgs(int argc, char **argv, SimOptions &o, std::string &err)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--silent") {
            o.silent = true;
            continue;
        }
        // Split at the first '=': "--flood=a=b" floods "a=b", the value pointing into argv itself.
        const size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            if (!TakeOption(arg.substr(0, eq), argv[i] + eq + 1, o, err))
                return false;
            continue;
        }
        // A last argument with no value after it: "psu-sim --load" gives "missing value for
        // --load", "psu-sim foo" gives "unknown option foo".
        if (i + 1 >= argc) {
            err = arg.rfind("--", 0) == 0 ? "missing value for " + arg : "unknown option " + arg;
            return false;
        }
        if (!TakeOption(arg, argv[i + 1], o, err))
            return false;
        // Steps over the value just taken.
        ++i;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Help is looked for before parsing, so it prints even among options that would not parse, and
    // even where it stands as another option's value.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    SimOptions opt;
    std::string err;
    if (!ParseArgs(argc, argv, opt, err)) {
        std::fprintf(stderr, "psu-sim: %s (try --help)\n", err.c_str());
        // Exit 2 for bad arguments, 1 when the simulator cannot start, 0 after a normal end.
        return 2;
    }
    // sa_flags stays zero, without SA_RESTART, so a blocking call interrupted by one of these
    // signals returns EINTR rather than resuming.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // With SIGPIPE ignored, a write to a closed standard output or to a pipe whose reader has gone
    // fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    Sim sim(opt);
    // Start fills err itself when it fails; Run is reached only after it succeeded.
    if (!sim.Start(err)) {
        std::fprintf(stderr, "psu-sim: %s\n", err.c_str());
        return 1;
    }
    // Blocks until the simulator stops; from here the exit code is always 0.
    sim.Run(gStop);
    return 0;
}
