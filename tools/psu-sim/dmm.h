#pragma once
// The multimeter of the SPM models: its function, the range of each function (automatic or
// fixed), a reading, and the line it answers to "CONF:ALL?", e.g. "VOLT:DC,+0.0006V,AUTO,2V".
#include <optional>
#include <string>

class Dmm
{
public:
    enum Func { VoltDc, VoltAc, CurrDc, CurrAc, Res, Cap, Diode, Cont, FuncCount };

    Dmm() { Reset(); }
    void Reset();

    Func Function() const { return func_; }
    void SetFunction(Func f) { func_ = f; }
    // Fixes the range of f: a full-scale value (the smallest range that holds it), MAX or MIN.
    bool SetRange(Func f, const std::string &arg);
    void SetAuto(Func f, bool on) { auto_[f] = on; }
    bool Auto(Func f) const { return auto_[f]; }
    bool Null(Func f) const { return null_[f]; }
    void SetNull(Func f, bool on) { null_[f] = on; }
    // The reading of the present function in its base unit (V, A, ohm, F); none: the default.
    void SetValue(std::optional<double> v) { value_[func_] = v; }

    // The range in use for f ("2V", "200k Ohm") when the reading is supplyVolt on VOLT:DC.
    std::string RangeText(Func f, double supplyVolt) const;
    std::string Line(double supplyVolt) const;

    static const char *Name(Func f);
    // Command prefix of f in long form with its short form in capitals ("VOLTage:DC").
    static const char *Mnemonic(Func f);
    static bool HasRanges(Func f) { return f < Diode; }

private:
    double Reading(Func f, double supplyVolt) const;
    int RangeIndex(Func f, double reading) const;

    Func func_ = VoltDc;
    bool auto_[FuncCount];
    bool null_[FuncCount];
    int range_[FuncCount];
    std::optional<double> value_[FuncCount];
};
