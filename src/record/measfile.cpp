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

QString WithoutTimeZone(const QString &timeFormat)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < timeFormat.size(); ++i) {
        const QChar c = timeFormat[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (i + 1 < timeFormat.size() && timeFormat[i + 1] == u't')
            ++i;
        // The zone goes with the blank that separated it from the time.
        if (out.endsWith(u' '))
            out.chop(1);
        else if (i + 1 < timeFormat.size() && timeFormat[i + 1] == u' ')
            ++i;
    }
    return out;
}

TMeasTimeText::TMeasTimeText(const QLocale &locale)
    : m_locale(locale), m_dateFormat(locale.dateFormat(QLocale::ShortFormat)),
      m_timeFormat(WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)))
{
}

QString TMeasTimeText::operator()(double days)
{
    QDate date;
    QTime time;
    DaysToDateAndTime(days, date, time);
    if (date != m_date || m_dateText.isEmpty()) {
        m_date = date;
        m_dateText = m_locale.toString(date, m_dateFormat);
    }
    if (time.msecsSinceStartOfDay() == 0)
        return m_dateText;
    return m_dateText + u' ' + m_locale.toString(time, m_timeFormat);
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
