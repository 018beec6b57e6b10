/*
 * Decodes the multimeter fields of a reply into a TDmmState that lives across polls. DecodeDmm
 * skips the supply's mode, takes the upper-cased function field as the unit and maps it through
 * FuncTable, then reads the value field. Only a readable value goes on to FinishValue, which
 * applies the unit letters, range, repair, zero offset, thermistor conversion, scaling and filter
 * in that order. lastGood and the filter fields carry over, so the same state must come back on
 * every poll.
 */
#include "link/dmmdecode.h"

#include "app/TextToolsB.h"
#include "app/commonvars.h"
#include "app/numtexts.h"
#include "link/measreply.h"

#include <algorithm>
#include <array>

namespace {

// key is looked for anywhere in the upper-cased function field; a range other than -1 is set with
// the function, as for the last two rows.
struct TFuncRow {
    const char *key;
    int function;
    const char16_t *unit;
    double range; // -1: none set with it
};

constexpr std::array<TFuncRow, 8> FuncTable{{
    {"VOLT:DC", 0, u"V=", -1},
    {"VOLT:AC", 1, u"V~", -1},
    {"CURR:DC", 2, u"A=", -1},
    {"CURR:AC", 3, u"A~", -1},
    {"RES", 4, u"\u03A9", -1},
    {"CAP", 5, u"F", -1},
    {"DIOD", 6, u"V\u00B1", 2.01},
    {"CONT", 7, u"c\u03A9", 200.1},
}};

struct TSuffix {
    char key;
    double factor;
};

constexpr std::array<TSuffix, 5> Suffixes{{
    {'M', 1e6},
    {'K', 1e3},
    {'m', 1e-3},
    {'u', 1e-6},
    {'n', 1e-9},
}};

struct TRangeRow {
    const char *key;
    double range;
};

// Tested in this order; the last key that occurs wins.
constexpr std::array<TRangeRow, 22> RangeTable{{
    {"200m", 0.2},   {"2V", 2},      {"20V", 20},   {"10A", 10},    {"200V", 200},    {"750V", 750},
    {"1000V", 1000}, {"200 ", 201},  {"2k", 2000},  {"20k", 20000}, {"200k", 200000}, {"2M", 2e6},
    {"20M", 2e7},    {"100M", 1e8},  {"10m", 0.01}, {"2m", 0.002},  {"200u", 2e-4},   {"20u", 2e-5},
    {"2u", 2e-6},    {"200n", 2e-7}, {"20n", 2e-8}, {"2n", 2e-9},
}};

constexpr int DmmUnitMaxBytes = 20;
constexpr double NtcLowOhm = 1000;
constexpr double NtcHighOhm = 91000;

void ApplyFunctionTable(TDmmState &st)
{
    for (const TFuncRow &row : FuncTable) {
        if (st.unit.contains(QLatin1String(row.key))) {
            st.unit = QString::fromUtf16(row.unit);
            st.function = row.function;
            if (row.range >= 0)
                st.range = row.range;
            return; // no unit contains a later key
        }
    }
}

bool NoFields(QStringView rest)
{
    for (QChar c : rest) {
        if (c != u',' && !c.isSpace())
            return false;
    }
    return true;
}

// Left in, the "m" of "Ohm" would make DmmSuffixFactor scale the value by 1e-3.
QString WithoutOhm(QStringView value)
{
    QString v = value.toString();
    v.remove(QLatin1String("Ohm"));
    return v;
}

// Steps of a reading that gave a value: suffix and range, repair, zero, thermistor, scaling,
// filter. Returns the log texts.
QStringList FinishValue(TDmmState &st, const QString &value, QStringView afterValue,
                        const QString &reply, const TDmmSettings &set)
{
    QStringList logs;
    // Suffix and range field count only for functions below 6, an unmatched -1 included; the last
    // two functions keep their value unscaled and their table range.
    if (st.function < 6) {
        st.value *= DmmSuffixFactor(value);
        const double range = DmmRangeOf(afterValue);
        if (range >= 0)
            st.range = range;
        if (st.range < 0)
            logs << QStringLiteral("DMM Range Error: [") + reply + QLatin1Char(']');
    }
    // A reply with this text takes the last value that needed no repair; lastGood is stored before
    // the zero offset, so the offset is not added twice.
    if (reply.contains(QLatin1String("-272.20mA"))) {
        st.value = st.lastGood;
        logs << QStringLiteral("DMM Reading Repair: [") + reply + QLatin1Char(']');
    } else {
        st.lastGood = st.value;
    }
    st.value += set.zero;
    if (set.ntcMode) {
        if (st.value > NtcLowOhm && st.value < NtcHighOhm) {
            st.value = NtcToCelsius(st.value, set.ntcA, set.ntcB, set.ntcC);
            st.unit = QStringLiteral("\u00B0C");
        } else {
            // Outside the open interval from NtcLowOhm to NtcHighOhm the reading is dropped;
            // scaling and filter are skipped, so filt keeps its last value.
            st.value = InvalidReading;
            return logs;
        }
    }
    st.value = st.value * set.mul + set.add;
    if (set.mathOn && !set.mathUnit.isEmpty())
        st.unit = Utf8Prefix(set.mathUnit, DmmUnitMaxBytes);
    // Otherwise each value moves filt one hundredth of the way: filt 10 and value 20 give 10.1.
    if (st.filtRestart)
        st.filt = st.value;
    else
        st.filt = 0.99 * st.filt + 0.01 * st.value;
    st.filtRestart = false;
    return logs;
}

} // namespace

void RestartDmmFilter(TDmmState &st)
{
    // Anything not above InvalidReading, NaN too, leaves filtRestart set, so FinishValue seeds
    // filt with the next readable value.
    st.filtRestart = !(st.value > InvalidReading);
    if (!st.filtRestart)
        st.filt = st.value;
}

QString AsciiUpperText(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (QChar c : text)
        *d++ = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
    return out;
}

QString Utf8Prefix(const QString &text, int maxBytes)
{
    if (text.size() <= maxBytes) {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            return text;
    }
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return text;
    qsizetype cut = maxBytes;
    // bytes[cut] is the first byte to drop; stepping back over continuation bytes keeps a
    // character whole. maxBytes 5 and "abcdé" (6 bytes) give cut 4 and "abcd".
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(bytes.left(cut));
}

double DmmSuffixFactor(QStringView value)
{
    double factor = 1;
    for (const TSuffix &s : Suffixes) {
        // Each letter counts once however often it appears, and several letters multiply, so "K"
        // and "m" together give 1.
        if (value.contains(QLatin1Char(s.key)))
            factor *= s.factor;
    }
    return factor;
}

double DmmRangeOf(QStringView text)
{
    double range = -1;
    // A substring match: a text holding "200m" gives 0.2; when no key occurs, range stays -1.
    for (const TRangeRow &row : RangeTable) {
        if (text.contains(QLatin1String(row.key)))
            range = row.range;
    }
    return range;
}

bool IsDmmLine(QStringView line)
{
    const QStringView first = TakeField(line).trimmed();
    return !first.isEmpty() && ReplyNumber(first) == InvalidReading;
}

bool IsMeterLine(QStringView line)
{
    const QStringView first = TakeField(line).trimmed();
    if (line.isEmpty())
        return false; // one field only
    return std::any_of(FuncTable.begin(), FuncTable.end(), [first](const TFuncRow &row) {
        return first.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0;
    });
}

QStringList DecodeDmm(TDmmState &st, QStringView rest, const QString &reply,
                      const TDmmSettings &set)
{
    TakeField(rest); // the supply's mode
    if (NoFields(rest))
        return {}; // what the meter showed last still stands
    st.raw = rest.toString();
    // Upper-cased so that a lower-case "volt:dc" still matches the table keys.
    st.unit = Utf8Prefix(AsciiUpperText(TakeField(rest)), DmmUnitMaxBytes);
    st.function = -1;
    st.range = -1;
    ApplyFunctionTable(st);

    // fromValue still holds the value field, so an AUTO mark is found there as well as after it.
    const QStringView fromValue = rest;
    const QString value = WithoutOhm(TakeField(rest));
    st.value = ReplyNumber(KeepNumericChars(value));
    st.autoRange = fromValue.contains(QLatin1String("AUTO"), Qt::CaseInsensitive);

    if (st.value > InvalidReading)
        return FinishValue(st, value, rest, reply, set);

    QStringList logs;
    // FinishValue does not run here: st.value stays InvalidReading and the filter is untouched.
    // Replies with ",OL," or "+OL" raise no log.
    if (st.function < 6 && !reply.contains(QLatin1String(",OL,"))
        && !reply.contains(QLatin1String("+OL")))
        logs << QStringLiteral("DMM Value Error: [") + reply + QLatin1Char(']');
    return logs;
}
