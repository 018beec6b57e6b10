#include "link/measreply.h"

#include "app/commonvars.h"

#include <charconv>
#include <cmath>

namespace {

bool IsLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Each run of commas (line ends counted as commas when lineEnds is set) of length k becomes
// ceil(k / divisor) commas: what halving ",," to "," in log2(divisor) passes leaves of it. One
// pass over the text, and none of the copying and searching that the passes would cost for each
// reply; a closing comma is added first when asked.
QString ShrinkCommaRuns(QStringView text, bool lineEnds, qsizetype divisor, bool closingComma)
{
    QString out(text.size() + (closingComma ? 1 : 0), Qt::Uninitialized);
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
    return out;
}

} // namespace

QString NormaliseReply(const QString &raw)
{
    // A reply on one line without empty fields, the usual one, stays as it is, uncopied.
    bool comma = false;
    for (const QChar c : raw) {
        const bool next = c == QLatin1Char(',');
        if ((next && comma) || IsLineEnd(c))
            return ShrinkCommaRuns(raw, true, 8, false); // three halvings
        comma = next;
    }
    return raw;
}

QString CollapseSemicolons(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String(";;"), QLatin1String(";"));
    return s;
}

QStringView TakeField(QStringView &rest)
{
    // A plain look at each character: the fields are a few characters long.
    qsizetype comma = 0;
    while (comma < rest.size() && rest[comma] != QLatin1Char(','))
        ++comma;
    if (comma == rest.size()) {
        const QStringView field = rest;
        rest = QStringView();
        return field;
    }
    const QStringView field = rest.left(comma);
    rest = rest.mid(comma + 1);
    return field;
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

} // namespace

double ReplyNumber(QStringView field)
{
    double v = 0;
    if (!ReadPlainNumber(field, v)) {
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

QString MeasWorkText(const QString &reply)
{
    return ShrinkCommaRuns(reply, false, 2, true); // one halving
}

TMeasFields ParseMeasFields(QStringView s)
{
    TMeasFields f;
    f.volt = ReplyNumber(TakeField(s));
    f.curr = ReplyNumber(TakeField(s));
    f.power = ReplyNumber(TakeField(s));
    const QStringView ovp = TakeField(s);
    const QStringView ocp = TakeField(s);
    const QStringView otp = TakeField(s);
    f.rest = s;
    QStringView peek = s;
    f.mode = ReplyMode(TakeField(peek));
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
