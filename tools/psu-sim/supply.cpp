/*
 * Simulates the supply's SCPI side. Handle splits a line on ";", and Command strips a leading ":"
 * and a trailing "?", then splits the header into nodes. It tries the common commands, then
 * measurements (queries only), then supply settings, then the multimeter; the first to accept
 * wins, and any other command gets "ERR". Readings come from Measure, which models a source
 * driving a resistive load. Handle also records which reply is the multimeter's, for Sim's extra
 * delay.
 */
#include "supply.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The columns are name, maximum volts, maximum amps, maximum watts and whether the unit has a
// multimeter; only the SPM rows have one.
const ModelInfo kModels[] = {
    {"DSP3005", 30, 5, 150, false},  {"DSP3010", 30, 10, 300, false},
    {"DSP6010", 60, 10, 300, false}, {"SPE3051", 30, 5, 150, false},
    {"SPE3102", 30, 10, 200, false}, {"SPE6102", 60, 10, 200, false},
    {"SPE6053", 60, 5, 300, false},  {"SPE3103", 30, 10, 300, false},
    {"SPE6103", 60, 10, 300, false}, {"SP3051", 30, 5, 150, false},
    {"SP3101", 30, 10, 150, false},  {"SP6101", 60, 10, 150, false},
    {"SP6053", 60, 5, 300, false},   {"SP3103", 30, 10, 300, false},
    {"SP6103", 60, 10, 300, false},  {"SPM3051", 30, 5, 150, true},
    {"SPM3103", 30, 10, 300, true},  {"SPM6053", 60, 5, 300, true},
    {"SPM6103", 60, 10, 300, true},
};

// The unsigned char cast keeps toupper defined for bytes above 127.
std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char &c : u)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Only spaces and tabs are trimmed; an all-blank string gives an empty one.
std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Gives at least one part: "" gives one empty part, and "A::B" gives "A", "", "B", which Command
// rejects.
std::vector<std::string> Split(std::string_view s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        parts.emplace_back(s.substr(start, p == std::string_view::npos ? p : p - start));
        if (p == std::string_view::npos)
            return parts;
        start = p + 1;
    }
}

// One node of a header against a pattern node written in long form with the short form in
// capitals ("VOLTage"): either form matches, in any case.
bool NodeIs(const std::string &token, std::string_view pattern)
{
    // The short form is the leading run of capitals, digits and "*": "VOLTage" gives "VOLT", which
    // matches "volt" or "VOLTAGE" but not "VOLTA".
    std::string shortForm;
    for (char c : pattern) {
        if (!std::isupper(static_cast<unsigned char>(c))
            && !std::isdigit(static_cast<unsigned char>(c)) && c != '*')
            break;
        shortForm += c;
    }
    const std::string up = Upper(token);
    return up == shortForm || up == Upper(pattern);
}

// Matches the pattern's nodes from nodes[from]; next is the index after them.
bool Match(const std::vector<std::string> &nodes, size_t from, std::string_view pattern,
           size_t &next)
{
    // Only a prefix has to match; next tells the caller where the following pattern may continue.
    const std::vector<std::string> pat = Split(pattern, ':');
    if (from + pat.size() > nodes.size())
        return false;
    for (size_t i = 0; i < pat.size(); ++i)
        if (!NodeIs(nodes[from + i], pat[i]))
            return false;
    next = from + pat.size();
    return true;
}

// The pattern must cover the whole header, so "VOLTage" does not match "VOLT:LIM".
bool Is(const std::vector<std::string> &nodes, std::string_view pattern)
{
    size_t next = 0;
    return Match(nodes, 0, pattern, next) && next == nodes.size();
}

// Case-insensitive "1", "ON", "0" or "OFF"; on is untouched when the word is anything else.
bool ParseBool(const std::string &arg, bool &on)
{
    const std::string a = Upper(arg);
    if (a == "1" || a == "ON")
        on = true;
    else if (a == "0" || a == "OFF")
        on = false;
    else
        return false;
    return true;
}

} // namespace

std::string Fixed3(double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Names are compared exactly, case included.
ModelInfo LookUpModel(const std::string &name)
{
    for (const ModelInfo &m : kModels)
        if (m.name == name)
            return m;
    return {name, 30, 10, 300, false};
}

Supply::Supply(const ModelInfo &model, const Identity &id) : model_(model), id_(id)
{
    Reset();
}

// The limits return to the model's maxima; load, remote state, reply overrides and numbering
// survive a reset.
void Supply::Reset()
{
    voltSet_ = 5;
    currSet_ = 1;
    voltLimit_ = model_.maxVolt;
    currLimit_ = model_.maxAmp;
    output_ = false;
    SetTrip(false, false, false);
    dmm_.Reset();
}

void Supply::SetTrip(bool ovp, bool ocp, bool otp)
{
    ovp_ = ovp;
    ocp_ = ocp;
    otp_ = otp;
}

// Modes: 3 for any trip, 0 with output off, 1 for constant voltage, 2 for constant current. A load
// of zero or less is a short: the set current at 0 V. At 5 V, 1 A, 10 ohms: 5 V, 0.5 A, mode 1; at
// 2 ohms: 2 V, 1 A, mode 2.
void Supply::Measure(double &volt, double &amp, int &mode) const
{
    volt = amp = 0;
    if (ovp_ || ocp_ || otp_) {
        mode = 3;
    } else if (!output_) {
        mode = 0;
    } else if (load_ <= 0) {
        amp = currSet_;
        mode = 2;
    } else {
        volt = std::min(voltSet_, currSet_ * load_);
        amp = volt / load_;
        mode = voltSet_ <= currSet_ * load_ ? 1 : 2;
    }
}

std::string Supply::MeasInfo()
{
    // An override is returned as is and does not advance the numbering.
    if (measReply_)
        return *measReply_;
    double v, i;
    int mode;
    Measure(v, i, mode);
    // When numbered, the number replaces the voltage, so the power field becomes that number times
    // the current.
    if (numbered_)
        v = double(++measNo_);
    auto onOff = [](bool b) { return b ? ",ON" : ",OFF"; };
    return Fixed3(v) + "," + Fixed3(i) + "," + Fixed3(v * i) + onOff(ovp_) + onOff(ocp_)
           + onOff(otp_) + "," + std::to_string(mode);
}

std::vector<std::string> Supply::Handle(const std::string &line)
{
    std::vector<std::string> replies;
    // Reset on every line, so a stale index cannot delay a reply from a later line.
    dmmLine_ = -1;
    for (const std::string &part : Split(line, ';')) {
        const std::string cmd = Trim(part);
        // Empty parts, as from ";;", are skipped; each failing command adds one "ERR" in its
        // place, so replies keep the commands' order.
        if (!cmd.empty() && !Command(cmd, replies))
            replies.push_back("ERR");
    }
    return replies;
}

bool Supply::Command(const std::string &cmd, std::vector<std::string> &replies)
{
    const size_t gap = cmd.find_first_of(" \t");
    std::string header = cmd.substr(0, gap);
    // The argument starts at the first blank and is trimmed; a header that is only ":" leaves an
    // empty node and fails.
    const std::string arg = gap == std::string::npos ? std::string() : Trim(cmd.substr(gap));
    if (!header.empty() && header.front() == ':')
        header.erase(0, 1);
    const bool query = !header.empty() && header.back() == '?';
    if (query)
        header.pop_back();
    const std::vector<std::string> nodes = Split(header, ':');
    for (const std::string &n : nodes)
        if (n.empty())
            return false;
    if (Is(nodes, "*IDN") && query) {
        replies.push_back(id_.maker + "," + model_.name + "," + id_.serial + "," + id_.firmware);
        return true;
    }
    if (Is(nodes, "*RST") && !query) {
        Reset();
        return true;
    }
    if (Is(nodes, "*CLS") && !query)
        return true;
    if (query && MeasureCommand(nodes, replies))
        return true;
    return SupplyCommand(nodes, query, arg, replies) || DmmCommand(nodes, query, arg, replies);
}

// Trailing text, infinity, NaN, negatives and values above max are refused, leaving level
// unchanged.
bool Supply::SetLevel(double &level, const std::string &arg, double max)
{
    char *end = nullptr;
    const double v = std::strtod(arg.c_str(), &end);
    if (arg.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > max)
        return false;
    level = v;
    return true;
}

bool Supply::SupplyCommand(const std::vector<std::string> &nodes, bool query,
                           const std::string &arg, std::vector<std::string> &replies)
{
    if (!query && (Is(nodes, "SYSTem:REMote") || Is(nodes, "SYSTem:LOCal"))) {
        remote_ = Is(nodes, "SYSTem:REMote");
        return true;
    }
    if (query && Is(nodes, "SYSTem:ERRor")) {
        replies.push_back("0,No error");
        return true;
    }
    struct Level {
        const char *pattern;
        double *value;
        double max;
    };
    const Level levels[] = {{"VOLTage", &voltSet_, model_.maxVolt},
                            {"CURRent", &currSet_, model_.maxAmp},
                            {"VOLTage:LIMit", &voltLimit_, model_.maxVolt},
                            {"CURRent:LIMit", &currLimit_, model_.maxAmp}};
    for (const Level &l : levels) {
        if (!Is(nodes, l.pattern))
            continue;
        if (query)
            replies.push_back(Fixed3(*l.value));
        // A query answers even if an argument follows; a set with a bad value gives "ERR".
        return query || SetLevel(*l.value, arg, l.max);
    }
    if (Is(nodes, "OUTPut")) {
        if (query)
            replies.push_back(output_ ? "ON" : "OFF");
        return query || ParseBool(arg, output_);
    }
    return false;
}

bool Supply::MeasureCommand(const std::vector<std::string> &nodes,
                            std::vector<std::string> &replies)
{
    double v, i;
    int mode;
    Measure(v, i, mode);
    if (Is(nodes, "MEASure:ALL:INFO"))
        replies.push_back(MeasInfo());
    else if (Is(nodes, "MEASure:ALL"))
        replies.push_back(Fixed3(v) + "," + Fixed3(i) + "," + Fixed3(v * i));
    else if (Is(nodes, "MEASure:VOLTage"))
        replies.push_back(Fixed3(v));
    else if (Is(nodes, "MEASure:CURRent"))
        replies.push_back(Fixed3(i));
    else if (Is(nodes, "MEASure:POWer"))
        replies.push_back(Fixed3(v * i));
    else
        return false;
    return true;
}

bool Supply::DmmCommand(const std::vector<std::string> &nodes, bool query, const std::string &arg,
                        std::vector<std::string> &replies)
{
    // Models without a multimeter refuse these, so such commands get "ERR".
    if (!model_.dmm)
        return false;
    double volt, amp;
    int mode;
    Measure(volt, amp, mode);
    if (query && Is(nodes, "CONFigure:ALL")) {
        // The index is the position within this line's replies, which Sim uses to delay just that
        // reply.
        dmmLine_ = int(replies.size());
        replies.push_back(dmmReply_ ? *dmmReply_ : dmm_.Line(volt));
        return true;
    }
    if (query && (Is(nodes, "CONFigure") || Is(nodes, "FUNCtion"))) {
        replies.push_back(Dmm::Name(dmm_.Function()));
        return true;
    }
    // Refusal applies only to set commands; multimeter queries still get answers.
    if (!query && dmmRefuse_)
        return false;
    size_t n = 0, m = 0;
    for (int f = 0; f < Dmm::FuncCount && !query; ++f) {
        // A function is set by "FUNCtion" followed by a function's mnemonic, and the two must use
        // up every node.
        if (Match(nodes, 0, "FUNCtion", n) && Match(nodes, n, Dmm::Mnemonic(Dmm::Func(f)), m)
            && m == nodes.size()) {
            dmm_.SetFunction(Dmm::Func(f));
            return true;
        }
    }
    for (int i = 0; i < Dmm::FuncCount; ++i) {
        const auto f = Dmm::Func(i);
        if (!Dmm::HasRanges(f) || !Match(nodes, 0, Dmm::Mnemonic(f), n)
            || !Match(nodes, n, "RANGe", m))
            continue;
        if (m == nodes.size()) {
            if (query)
                replies.push_back(dmm_.RangeText(f, volt));
            return query || dmm_.SetRange(f, arg);
        }
        // After the range node, exactly one more node, AUTO or NULL, is allowed; it is queried as
        // "1"/"0" or set by an on/off argument.
        if (m + 1 != nodes.size())
            return false;
        const bool autoNode = NodeIs(nodes[m], "AUTO");
        if (!autoNode && !NodeIs(nodes[m], "NULL"))
            return false;
        const bool now = autoNode ? dmm_.Auto(f) : dmm_.Null(f);
        if (query) {
            replies.push_back(now ? "1" : "0");
            return true;
        }
        bool on = false;
        if (!ParseBool(arg, on))
            return false;
        autoNode ? dmm_.SetAuto(f, on) : dmm_.SetNull(f, on);
        return true;
    }
    return false;
}
