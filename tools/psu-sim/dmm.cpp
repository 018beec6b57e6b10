/*
 * Simulates the multimeter's range choice and the line it reports. Each function maps to a static
 * table of ranges ordered by rising full scale. SetRange fixes an index in that table and turns
 * automatic off; in automatic, RangeIndex takes the first range whose full scale holds the
 * reading. Line and RangeText both go through Reading, so a value set for a function, or else its
 * default, decides the range. Line then scales that value into the range's unit and decimals, or
 * writes "OL" past full scale.
 */
#include "dmm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// One range: full scale in the base unit, its label, and how a reading in it is written.
struct Range {
    // Full scale in the base unit; a reading whose magnitude is above it is written as "OL".
    double full;
    const char *label;
    // Divisor from the base unit to unit: 1e-3 turns 0.0012 V into 1.2 mV.
    double scale;
    const char *unit;
    int decimals;
};

// A view of one static table; it owns nothing and count is its length.
struct RangeList {
    const Range *items;
    int count;
};

// Every table rises in full scale, which the first-fit searches in SetRange and RangeIndex depend
// on; the last entry is the widest.
const Range kVoltDc[] = {{0.2, "200mV", 1e-3, "mV", 2},
                         {2, "2V", 1, "V", 4},
                         {20, "20V", 1, "V", 3},
                         {200, "200V", 1, "V", 2},
                         {1000, "1000V", 1, "V", 1}};
const Range kVoltAc[] = {{0.2, "200mV", 1e-3, "mV", 2},
                         {2, "2V", 1, "V", 4},
                         {20, "20V", 1, "V", 3},
                         {200, "200V", 1, "V", 2},
                         {750, "750V", 1, "V", 1}};
// Shared by CurrDc and CurrAc, though each keeps its own range index and automatic flag.
const Range kCurr[] = {
    {0.002, "2mA", 1e-3, "mA", 4}, {0.2, "200mA", 1e-3, "mA", 3}, {10, "10A", 1, "A", 3}};
const Range kRes[] = {{200, "200 Ohm", 1, "Ohm", 2},    {2e3, "2k Ohm", 1e3, "KOhm", 4},
                      {2e4, "20k Ohm", 1e3, "KOhm", 3}, {2e5, "200k Ohm", 1e3, "KOhm", 2},
                      {2e6, "2M Ohm", 1e6, "MOhm", 4},  {2e7, "20M Ohm", 1e6, "MOhm", 3},
                      {1e8, "100M Ohm", 1e6, "MOhm", 2}};
const Range kCap[] = {{2e-9, "2nF", 1e-9, "nF", 3},   {2e-8, "20nF", 1e-9, "nF", 2},
                      {2e-7, "200nF", 1e-9, "nF", 1}, {2e-6, "2uF", 1e-6, "uF", 3},
                      {2e-5, "20uF", 1e-6, "uF", 2},  {2e-4, "200uF", 1e-6, "uF", 1},
                      {2e-3, "2mF", 1e-3, "mF", 3}};
// One range each, so the range index for Diode and Cont is always 0.
const Range kDiode[] = {{2, "2V", 1, "V", 4}};
const Range kCont[] = {{200, "200 Ohm", 1, "Ohm", 2}};

// N comes from the array's type, so count always equals the table's length.
template <int N>
RangeList List(const Range (&r)[N])
{
    return {r, N};
}

RangeList Ranges(Dmm::Func f)
{
    switch (f) {
    case Dmm::VoltDc: return List(kVoltDc);
    case Dmm::VoltAc: return List(kVoltAc);
    case Dmm::CurrDc:
    case Dmm::CurrAc: return List(kCurr);
    case Dmm::Res: return List(kRes);
    case Dmm::Cap: return List(kCap);
    case Dmm::Diode: return List(kDiode);
    // Cont, and any other value such as FuncCount, gets the continuity table.
    default: return List(kCont);
    }
}

// What the meter reads with nothing set: plausible values for a bench with the supply attached.
double DefaultReading(Dmm::Func f, double supplyVolt)
{
    switch (f) {
    // Follows the supply's output so the meter seems wired to it; the other functions read fixed
    // values.
    case Dmm::VoltDc: return supplyVolt;
    case Dmm::VoltAc: return 0.0012;
    case Dmm::CurrDc:
    case Dmm::CurrAc: return 0.012345;
    case Dmm::Res: return 10000;
    case Dmm::Cap: return 1e-6;
    case Dmm::Diode: return 0.5432;
    default: return 0.35;
    }
}

} // namespace

void Dmm::Reset()
{
    func_ = VoltDc;
    for (int f = 0; f < FuncCount; ++f) {
        auto_[f] = true;
        null_[f] = false;
        // The widest range is stored, so SetAuto(f, false) without SetRange fixes the widest
        // range.
        range_[f] = Ranges(Func(f)).count - 1;
        value_[f].reset();
    }
}

const char *Dmm::Name(Func f)
{
    static const char *const names[] = {"VOLT:DC", "VOLT:AC", "CURR:DC", "CURR:AC",
                                        "RES",     "CAP",     "DIOD",    "CONT"};
    // The array follows the Func order; f must be below FuncCount.
    return names[f];
}

const char *Dmm::Mnemonic(Func f)
{
    static const char *const names[] = {"VOLTage:DC", "VOLTage:AC",  "CURRent:DC", "CURRent:AC",
                                        "RESistance", "CAPacitance", "DIODe",      "CONTinuity"};
    return names[f];
}

bool Dmm::SetRange(Func f, const std::string &arg)
{
    const RangeList list = Ranges(f);
    int index = -1;
    // Only these four spellings, in any case, name the ends of the table; "MAXI" falls through to
    // strtod and fails.
    if (strcasecmp(arg.c_str(), "MAX") == 0 || strcasecmp(arg.c_str(), "MAXimum") == 0) {
        index = list.count - 1;
    } else if (strcasecmp(arg.c_str(), "MIN") == 0 || strcasecmp(arg.c_str(), "MINimum") == 0) {
        index = 0;
    } else {
        char *end = nullptr;
        const double v = std::strtod(arg.c_str(), &end);
        // Empty text leaves end at the terminator, so it needs its own check; trailing text, inf,
        // nan and negatives are refused.
        if (arg.empty() || *end != '\0' || !std::isfinite(v) || v < 0)
            return false;
        // The smallest range that holds v wins: 5 on VOLT:DC skips 0.2 and 2 and takes index 2
        // ("20V"); the 1e-9 margin keeps a value equal to a full scale in that range.
        for (int i = 0; i < list.count && index < 0; ++i)
            if (v <= list.items[i].full * (1 + 1e-9))
                index = i;
    }
    // A value above the widest full scale, 2000 on VOLT:DC, fails and leaves range and automatic
    // flag as they were.
    if (index < 0)
        return false;
    range_[f] = index;
    auto_[f] = false;
    return true;
}

double Dmm::Reading(Func f, double supplyVolt) const
{
    return value_[f] ? *value_[f] : DefaultReading(f, supplyVolt);
}

int Dmm::RangeIndex(Func f, double reading) const
{
    const RangeList list = Ranges(f);
    // A fixed range holds whatever the reading; Line shows OL for anything above it.
    if (!auto_[f])
        return range_[f];
    for (int i = 0; i < list.count; ++i)
        if (std::fabs(reading) <= list.items[i].full)
            return i;
    // Above the widest range the widest is kept, and Line writes OL.
    return list.count - 1;
}

std::string Dmm::RangeText(Func f, double supplyVolt) const
{
    return Ranges(f).items[RangeIndex(f, Reading(f, supplyVolt))].label;
}

std::string Dmm::Line(double supplyVolt) const
{
    const double v = Reading(func_, supplyVolt);
    const Range &r = Ranges(func_).items[RangeIndex(func_, v)];
    char value[64];
    // 2.5 V in the 20V range gives "+2.500V" (3 decimals); 5 V in a fixed 2V range gives "OL".
    if (std::fabs(v) > r.full)
        std::snprintf(value, sizeof value, "OL");
    else
        std::snprintf(value, sizeof value, "%+.*f%s", r.decimals, v / r.scale, r.unit);
    // The default AC reading gives "VOLT:AC,+1.20mV,AUTO,200mV".
    return std::string(Name(func_)) + "," + value + "," + (auto_[func_] ? "AUTO" : "MANUAL") + ","
           + r.label;
}
