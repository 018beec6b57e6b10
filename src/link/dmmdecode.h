#pragma once
// The multimeter part of an SPM measurement reply: function, value with its unit suffix, range
// and auto-range mark, then the repair of a known bad reading, zero offset, thermistor
// conversion, the operator's scaling and the slow filter.
#include <QString>
#include <QStringList>
#include <QStringView>

struct TDmmState {
    int function = 0; // 0..7, -1 when the function text matched no key
    QString unit;     // UTF-8, at most 20 bytes
    double range = 0; // in the function's unit, -1 none
    bool autoRange = false;
    double value = 0;    // after every step; InvalidReading when there is none
    double filt = 0;     // 0.99 old + 0.01 new
    QString raw;         // the multimeter part as received (field 8 on, with its closing comma)
    double lastGood = 0; // last value, before the zero offset, that needed no repair
    bool filtRestart = false; // the filter restarts from the next value that can be read
};

// Restarts the filter from the latest value; when that is the invalid marker, from the next
// value that can be read (an overload right after a function change must not become the
// filter's start).
void RestartDmmFilter(TDmmState &st);

struct TDmmSettings {
    double zero = 0;
    bool ntcMode = false;
    double ntcA = 0, ntcB = 0, ntcC = 0;
    double mul = 1, add = 0;
    bool mathOn = false;
    QString mathUnit;
};

// Decodes the multimeter fields. rest is the poll's working text from the supply's mode field
// (field 7) on, reply the whole normalised reply. Returns the log texts it raised ("DMM Range
// Error: [...]" and the like), without the error-number prefix. A reply without multimeter
// fields (the meter's line did not come with it) changes nothing and raises nothing.
QStringList DecodeDmm(TDmmState &st, QStringView rest, const QString &reply,
                      const TDmmSettings &set);

// Whether a received line is the multimeter's (function, value, range, ...) rather than the
// supply's reading, which begins with its voltage: its first field is there and is no number.
bool IsDmmLine(QStringView line);

// Whether a line that came where another question's reply was awaited is the multimeter's line
// (of a poll that stopped waiting for it): more than one field, the first a function the meter
// names. Stricter than IsDmmLine, since a reply to any question may begin with a word ("OWON,...",
// or a lone "VOLT:DC" as the reply to "CONF?").
bool IsMeterLine(QStringView line);

// The product of the unit prefixes present in a value field (after "Ohm" was removed): M, K,
// m, u, n; 1 when none.
double DmmSuffixFactor(QStringView value);

// The range named in the text after the value field; -1 when no key occurs.
double DmmRangeOf(QStringView text);

// Upper case of the ASCII letters only.
QString AsciiUpperText(QStringView text);

// The longest prefix of text that fits maxBytes of UTF-8 without cutting a character.
QString Utf8Prefix(const QString &text, int maxBytes);
