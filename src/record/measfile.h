#pragma once
// The measurement file: its folder and name, its comment lines and its record lines. Tab-separated
// UTF-8 text without a byte-order mark, every line ended by CR LF.
#include "app/commonvars.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>

// The folder of the measurement files: docsDir (ends with "/") + "Measured", with the model's and
// the serial number's folders below it when perSupply is set. Model and serial come from the
// supply: each becomes one folder name (see SafeFolderName).
QString MeasFolder(const QString &docsDir, bool perSupply, const QString &model,
                   const QString &serial);

// A text from the supply used as one folder name: a "/" or a control character becomes "_", and
// "." or ".." becomes "_" or "__", so the name can never climb out of its parent folder. Other
// texts, the empty one included, stay as they are.
QString SafeFolderName(const QString &text);

// The file name of a program run: its start time as "yyyy-mm-dd_hh-nn-ss_zzz" + ".txt".
QString MeasFileName(double appStartDays);

// The time of day part of a time format: every time-zone field removed with the brackets around
// it and the blank or comma before it (or after it, when it leads). The records hold local times.
QString WithoutTimeZone(const QString &timeFormat);
// Some locales give the time of day with a day period ("B": morning, evening ...), which
// QLocale cannot format and would print as the letter; the locale's AM/PM text stands in for it.
QString WithAmPmForDayPeriod(const QString &timeFormat);

// The time field of a record, the system's default date-and-time text: the locale's short date
// format, a blank and its long time format without the time zone; at exactly midnight (to the
// millisecond) the date alone. Digits are ASCII in every locale. Keeps the formats and the last
// date's text, so a writer formats thousands of records quickly.
class TMeasTimeText
{
public:
    explicit TMeasTimeText(const QLocale &locale);
    QString operator()(double days);

private:
    QString Digits(const QString &text) const;

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    bool m_otherDigits;
    QDate m_date;
    QString m_dateText;
};

// The three comment lines that begin a new file.
QByteArray MeasHeaderLines(const QString &caption, const QString &idn, bool dmmColumns);

// One record line. Voltage and current "%.3f", the flag unsigned decimal, and with dmmColumns
// the multimeter value in the general number form and the unit's bytes as they are.
QByteArray MeasRecordLine(const TMeasRecord &r, bool dmmColumns, TMeasTimeText &timeText);

// Records at or before this date-time (9 January 1900) are never written.
constexpr double MeasEarliestTime = 10.0;
