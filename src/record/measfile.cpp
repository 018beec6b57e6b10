#include "record/measfile.h"

#include "app/numtexts.h"
#include "platform/datetime.h"

#include <cstring>

namespace {

constexpr char LineEnd[] = "\r\n";

} // namespace

QString SafeFolderName(const QString &text)
{
    if (text == QLatin1String("."))
        return QStringLiteral("_");
    if (text == QLatin1String(".."))
        return QStringLiteral("__");
    QString out = text;
    for (QChar &c : out) {
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    return out;
}

QString MeasFolder(const QString &docsDir, bool perSupply, const QString &model,
                   const QString &serial)
{
    QString dir = docsDir + QStringLiteral("Measured");
    if (perSupply)
        dir += u'/' + SafeFolderName(model) + u'/' + SafeFolderName(serial);
    return dir;
}

QString MeasFileName(double appStartDays)
{
    return FormatDays(QStringLiteral("yyyy-MM-dd_HH-mm-ss_zzz"), appStartDays)
           + QStringLiteral(".txt");
}

namespace {

// The bracket that closes open, or none.
QChar ClosingBracket(QChar open)
{
    switch (open.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case 0xFF08: return QChar(0xFF09); // fullwidth brackets
    default: return {};
    }
}

bool IsZoneSeparator(QChar c)
{
    return c == u' ' || c == u',';
}

// Digits of other scripts (Arabic-Indic, Persian, Devanagari...) as ASCII digits, which every
// tool that reads the file takes for numbers.
QString WithAsciiDigits(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const int digit =
            QChar::category(c) == QChar::Number_DecimalDigit ? QChar::digitValue(c) : -1;
        if (digit >= 0)
            out += QChar(u'0' + digit);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// Copies a date-time format, but each run of the letter outside quotes goes to onRun instead:
// onRun(out, i) gets the text so far and the index of the run's last letter, which it may move
// on past what it takes away with the run.
template <class OnRun>
QString ReplaceLetterRuns(const QString &format, QChar letter, OnRun onRun)
{
    QString out;
    bool quoted = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != letter) {
            out += c;
            continue;
        }
        while (i + 1 < n && format[i + 1] == letter)
            ++i;
        onRun(out, i);
    }
    return out;
}

} // namespace

QString WithoutTimeZone(const QString &timeFormat)
{
    const qsizetype n = timeFormat.size();
    return ReplaceLetterRuns(timeFormat, u't', [&timeFormat, n](QString &out, qsizetype &i) {
        // "(t)" and "[t]" go whole, and so does the blank or comma that set the zone apart.
        if (!out.isEmpty() && i + 1 < n && timeFormat[i + 1] == ClosingBracket(out.back())) {
            out.chop(1);
            ++i;
        }
        while (!out.isEmpty() && IsZoneSeparator(out.back()))
            out.chop(1);
        if (out.isEmpty()) {
            while (i + 1 < n && IsZoneSeparator(timeFormat[i + 1]))
                ++i;
        }
    });
}

QString WithAmPmForDayPeriod(const QString &timeFormat)
{
    return ReplaceLetterRuns(timeFormat, u'B',
                             [](QString &out, qsizetype &) { out += QStringLiteral("AP"); });
}

TMeasTimeText::TMeasTimeText(const QLocale &locale)
    : m_locale(locale), m_dateFormat(locale.dateFormat(QLocale::ShortFormat)),
      m_timeFormat(WithoutTimeZone(WithAmPmForDayPeriod(locale.timeFormat(QLocale::LongFormat)))),
      m_otherDigits(locale.zeroDigit() != QLatin1String("0"))
{}

QString TMeasTimeText::operator()(double days)
{
    QDate date;
    QTime time;
    DaysToDateAndTime(days, date, time);
    if (date != m_date || m_dateText.isEmpty()) {
        m_date = date;
        m_dateText = Digits(m_locale.toString(date, m_dateFormat));
    }
    if (time.msecsSinceStartOfDay() == 0)
        return m_dateText;
    return m_dateText + u' ' + Digits(m_locale.toString(time, m_timeFormat));
}

QString TMeasTimeText::Digits(const QString &text) const
{
    return m_otherDigits ? WithAsciiDigits(text) : text;
}

QByteArray MeasHeaderLines(const QString &caption, const QString &idn, bool dmmColumns)
{
    QByteArray out;
    out += "# Title: \t" + caption.toUtf8() + LineEnd;
    out += "# PSU IDN: \t" + idn.toUtf8() + LineEnd;
    out += "# date time\tVoltage V\tCurrent A\tFlag DEC";
    if (dmmColumns)
        out += "\tDMM Value\tDMM Unit";
    out += LineEnd;
    return out;
}

QByteArray MeasRecordLine(const TMeasRecord &r, bool dmmColumns, TMeasTimeText &timeText)
{
    QByteArray out = timeText(r.time).toUtf8();
    // Fixed point with "." whatever the C library's locale says.
    out += '\t' + QByteArray::number(r.volt, 'f', 3);
    out += '\t' + QByteArray::number(r.curr, 'f', 3);
    out += '\t' + QByteArray::number(r.status);
    if (dmmColumns) {
        out += '\t' + GeneralNumberText(r.dmm).toUtf8() + '\t';
        out.append(r.unit, qsizetype(strnlen(r.unit, sizeof r.unit - 1)));
    }
    out += LineEnd;
    return out;
}
