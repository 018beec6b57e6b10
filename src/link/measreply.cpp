#include "link/measreply.h"

#include "app/commonvars.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool IsLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Each run of commas (line ends counted as commas when lineEnds is set) of length k becomes
// ceil(k / divisor) commas: what halving ",," to "," in log2(divisor) passes leaves of it. One
// pass over the text, and none of the copying and searching that the passes would cost for each
// reply; a closing comma is added first when asked. Written into the room out has (out is not
// text's own).
void ShrinkCommaRuns(QStringView text, bool lineEnds, qsizetype divisor, bool closingComma,
                     QString &out)
{
    out.resize(text.size() + (closingComma ? 1 : 0));
    QChar *const begin = out.data();
    QChar *o = begin;
    qsizetype run = 0;
    const auto endRun = [&] {
        for (qsizetype n = (run + divisor - 1) / divisor; n > 0; --n)
            *o++ = QLatin1Char(',');
        run = 0;
    };
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || (lineEnds && IsLineEnd(c))) {
            ++run;
            continue;
        }
        endRun();
        *o++ = c;
    }
    if (closingComma)
        ++run;
    endRun();
    out.truncate(o - begin);
}

// Whether the reply has a line end or an empty field: the usual one, on one line without empty
// fields, stays as it is, uncopied. These looks go over the whole text without stopping early,
// which the compiler turns into steps of many characters at a time: a reply is a few dozen
// characters, and nearly always has neither.
bool NeedsNormalising(QStringView raw)
{
    const char16_t *const p = raw.utf16();
    const qsizetype n = raw.size();
    unsigned found = n > 0 && (p[0] == u'\n' || p[0] == u'\r');
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = p[i];
        found |= unsigned(c == u'\n') | unsigned(c == u'\r')
                 | (unsigned(c == u',') & unsigned(p[i - 1] == u','));
    }
    return found != 0;
}

bool HasEmptyField(QStringView text)
{
    const char16_t *const p = text.utf16();
    unsigned found = 0;
    for (qsizetype i = 1, n = text.size(); i < n; ++i)
        found |= unsigned(p[i] == u',') & unsigned(p[i - 1] == u',');
    return found != 0;
}

} // namespace

QString NormaliseReply(const QString &raw)
{
    if (!NeedsNormalising(raw))
        return raw;
    QString out;
    ShrinkCommaRuns(raw, true, 8, false, out); // three halvings
    return out;
}

bool NormaliseReplyInPlace(QString &reply)
{
    if (!NeedsNormalising(reply))
        return true;
    reply = NormaliseReply(reply);
    return false;
}

QString CollapseSemicolons(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String(";;"), QLatin1String(";"));
    return s;
}

int RepliesOwed(QStringView line)
{
    int questions = 0;
    for (QStringView part : line.split(QLatin1Char(';'))) {
        part = part.trimmed();
        qsizetype wordEnd = 0;
        while (wordEnd < part.size() && !part[wordEnd].isSpace())
            ++wordEnd;
        if (part.left(wordEnd).endsWith(QLatin1Char('?')))
            ++questions;
    }
    if (questions == 0 && line.contains(QLatin1Char('?')))
        return 1;
    return questions;
}

namespace {

// TakeField, inlined where the poll reads its seven fields.
inline QStringView NextField(QStringView &rest)
{
    // A plain look at each character: the fields are a few characters long.
    const char16_t *const p = rest.utf16();
    const qsizetype n = rest.size();
    qsizetype comma = 0;
    while (comma < n && p[comma] != u',')
        ++comma;
    if (comma == n) {
        const QStringView field = rest;
        rest = QStringView();
        return field;
    }
    const QStringView field = rest.left(comma);
    rest = rest.mid(comma + 1);
    return field;
}

} // namespace

QStringView TakeField(QStringView &rest)
{
    return NextField(rest);
}

namespace {

// The supply's numbers are short runs of digits, sign, point and exponent. Those are read
// directly (from_chars rounds as the general parser does); anything else, or whatever that read
// does not take whole, goes to the general parser, which alone decides what else is a number
// (blanks around it, "inf"...). The short way is only quicker: no field reads otherwise by it.
bool ReadPlainNumber(QStringView field, double &v)
{
    char buf[32];
    const qsizetype n = field.size();
    if (n == 0 || n >= qsizetype(sizeof buf))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = field[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e'
              || c == u'E'))
            return false;
        buf[i] = char(c);
    }
    const char *first = buf;
    if (*first == '+' && n > 1 && buf[1] != '-' && buf[1] != '+')
        ++first; // a leading plus, which from_chars does not take
    const auto [end, ec] = std::from_chars(first, buf + n, v);
    return ec == std::errc() && end == buf + n;
}

// Powers of ten that a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int ShortDecimalDigits = 15; // below 2^53: the digits as an integer are exact

// What the supply nearly always sends: a sign maybe, up to 15 digits and a point ("4.987"). Its
// digits as an integer and the power of ten to divide them by are both exact doubles, so the one
// division rounds correctly: the same double as from_chars gives, without its general work.
bool ReadShortDecimal(QStringView field, double &v)
{
    const char16_t *p = field.utf16();
    const char16_t *const end = p + field.size();
    const bool negative = p != end && *p == u'-';
    if (p != end && (*p == u'-' || *p == u'+'))
        ++p;
    const qsizetype chars = end - p;
    if (chars == 0 || chars > ShortDecimalDigits + 1)
        return false;
    std::uint64_t digits = 0;
    const char16_t *point = nullptr;
    for (const char16_t *q = p; q != end; ++q) {
        const unsigned d = unsigned(*q) - u'0';
        if (d <= 9) {
            digits = digits * 10 + d;
        } else if (*q == u'.' && !point) {
            point = q;
        } else {
            return false;
        }
    }
    const qsizetype count = chars - (point ? 1 : 0);
    if (count == 0 || count > ShortDecimalDigits)
        return false;
    const qsizetype decimals = point ? end - point - 1 : 0;
    const double d = double(digits) / ExactPowersOfTen[decimals];
    v = negative ? -d : d;
    return true;
}

} // namespace

double ReplyNumber(QStringView field)
{
    double v = 0;
    if (!ReadShortDecimal(field, v) && !ReadPlainNumber(field, v)) {
        bool ok = false;
        v = field.toDouble(&ok);
        if (!ok)
            return InvalidReading;
    }
    // NaN or infinity would poison the totals and filters for good.
    return std::isfinite(v) ? v : InvalidReading;
}

int ReplyMode(QStringView field)
{
    // The mode is a digit or two: read directly, and anything else by the general parser.
    char buf[12];
    const qsizetype n = field.size();
    bool plain = n > 0 && n < qsizetype(sizeof buf);
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = field[i].unicode();
        plain = (c >= u'0' && c <= u'9') || (i == 0 && c == u'-');
        buf[i] = char(c);
    }
    int v = 0;
    if (plain) {
        const auto [end, ec] = std::from_chars(buf, buf + n, v);
        if (ec == std::errc() && end == buf + n)
            return v;
    }
    bool ok = false;
    v = field.toInt(&ok, 10);
    return ok ? v : 128;
}

int StatusWordOf(QStringView ovp, QStringView ocp, QStringView otp, int mode)
{
    const auto on = [](QStringView f) { return f == QLatin1String("ON"); };
    // Summed as a 32-bit word: a garbled mode near the integer limits must wrap, not overflow.
    std::uint32_t status = 0;
    if (on(ovp))
        status += 0x800;
    if (on(ocp))
        status += 0x400;
    if (on(otp))
        status += 0x200;
    status += static_cast<std::uint32_t>(mode);
    if (mode == 1 || mode == 2)
        status += 0x40;
    return static_cast<int>(status);
}

void MeasWorkText(QStringView reply, QString &work, bool plain)
{
    // The closing comma makes a run too.
    if (reply.endsWith(u',') || (!plain && HasEmptyField(reply))) {
        ShrinkCommaRuns(reply, false, 2, true, work); // one halving
        return;
    }
    // The usual reply: nothing to halve, only the closing comma to add.
    const qsizetype n = reply.size();
    work.resize(n + 1);
    QChar *const out = work.data();
    if (n > 0) // an empty view may have no storage at all
        std::memcpy(static_cast<void *>(out), reply.utf16(), size_t(n) * sizeof(QChar));
    out[n] = QLatin1Char(',');
}

QString MeasWorkText(const QString &reply)
{
    QString work;
    MeasWorkText(reply, work);
    return work;
}

TMeasFields ParseMeasFields(QStringView s)
{
    TMeasFields f;
    f.volt = ReplyNumber(NextField(s));
    f.curr = ReplyNumber(NextField(s));
    f.power = ReplyNumber(NextField(s));
    const QStringView ovp = NextField(s);
    const QStringView ocp = NextField(s);
    const QStringView otp = NextField(s);
    f.rest = s;
    QStringView peek = s;
    f.mode = ReplyMode(NextField(peek));
    f.status = StatusWordOf(ovp, ocp, otp, f.mode);
    return f;
}

bool IsValidReading(double volt, double curr)
{
    return volt > InvalidReading && curr > InvalidReading;
}

bool ApplyElectrical(TElecState &st, double volt, double curr, std::int64_t elapsedMs,
                     bool useFiltCurr, double filtA, double filtB, double &powerPeak)
{
    TElecState next = st;
    double energyStep = 0;
    if (curr > 0) {
        const double hours = double(elapsedMs) * MsToHours;
        energyStep = hours * (volt * curr);
        next.energy += energyStep;
        next.charge += hours * curr;
    }
    next.currFilt = filtA * st.currFilt + filtB * curr;
    const double i = useFiltCurr ? next.currFilt : curr;
    next.shownCurr = i;
    next.power = volt * i;
    const double a = std::fabs(next.power);
    const double peak = a > powerPeak ? a : 0.9 * powerPeak + 0.1 * a;
    next.resist = a > 0 ? volt / i : 0;
    for (double v : {volt, curr, energyStep, next.energy, next.charge, next.currFilt, next.power,
                     next.resist, peak}) {
        if (!std::isfinite(v))
            return false;
    }
    st = next;
    powerPeak = peak;
    return true;
}
