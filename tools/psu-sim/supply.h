#pragma once
// The simulated power supply: its settings, a resistive load, and the SCPI commands it answers
// the way real units do: one reply line per query, nothing for a set command, "ERR" for an
// unknown command or a bad value. Commands are case-insensitive, in short or long form, and
// several may be joined by ";" in one line.
#include <optional>
#include <string>
#include <vector>

#include "dmm.h"

struct ModelInfo {
    std::string name;
    double maxVolt;
    double maxAmp;
    double maxPower;
    bool dmm;
};

// The row of the model table; a name outside it gets 30 V, 10 A, 300 W and no multimeter.
ModelInfo LookUpModel(const std::string &name);

struct Identity {
    std::string maker = "OWON";
    std::string serial = "24371986";
    std::string firmware = "FV:V5.2.0";
};

class Supply
{
public:
    Supply(const ModelInfo &model, const Identity &id);

    // One received line (without its line end); the reply lines it causes.
    std::vector<std::string> Handle(const std::string &line);
    // Which of the lines of the last Handle is the multimeter's ("CONF:ALL?"); -1 when none.
    int DmmLineIndex() const { return dmmLine_; }

    void Reset();
    void SetLoad(double ohms) { load_ = ohms; }
    // Trip states shown in the measurement reply; any of them makes the mode 3 (fault).
    void SetTrip(bool ovp, bool ocp, bool otp);
    // Replaces the measurement line or the multimeter line verbatim; none: simulated again.
    void SetMeasReply(std::optional<std::string> text) { measReply_ = std::move(text); }
    void SetDmmReply(std::optional<std::string> text) { dmmReply_ = std::move(text); }
    // Answers every multimeter set command (function, range) with "ERR" and ignores it.
    void SetDmmRefusal(bool on) { dmmRefuse_ = on; }
    // Each "MEAS:ALL:INFO?" answered from now on gives its number (1, 2, ...) as the voltage, so
    // that a reader can tell every reading from every other.
    void SetNumbered(bool on)
    {
        numbered_ = on;
        measNo_ = 0;
    }
    Dmm &Meter() { return dmm_; }
    bool Remote() const { return remote_; }

    // Output voltage, current and mode as the load makes them.
    void Measure(double &volt, double &amp, int &mode) const;
    std::string MeasInfo();

private:
    bool Command(const std::string &cmd, std::vector<std::string> &replies);
    bool SupplyCommand(const std::vector<std::string> &nodes, bool query, const std::string &arg,
                       std::vector<std::string> &replies);
    bool MeasureCommand(const std::vector<std::string> &nodes, std::vector<std::string> &replies);
    bool DmmCommand(const std::vector<std::string> &nodes, bool query, const std::string &arg,
                    std::vector<std::string> &replies);
    bool SetLevel(double &level, const std::string &arg, double max);

    ModelInfo model_;
    Identity id_;
    Dmm dmm_;
    double voltSet_ = 0, currSet_ = 0, voltLimit_ = 0, currLimit_ = 0;
    double load_ = 10;
    bool output_ = false, remote_ = false, dmmRefuse_ = false;
    bool ovp_ = false, ocp_ = false, otp_ = false;
    std::optional<std::string> measReply_, dmmReply_;
    int dmmLine_ = -1;
    bool numbered_ = false;
    long measNo_ = 0;
};

// Numbers as the supply writes them: "%.3f" in the C locale.
std::string Fixed3(double v);
