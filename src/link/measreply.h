#pragma once
// The supply's measurement reply: line ends, fields, numbers, the status word, and what a valid
// reading adds to the energy and charge totals, the current filter and the power peak.
#include <QString>
#include <QStringView>
#include <cstdint>

// Line ends become commas and runs of commas shrink, so a reply spread over several lines reads
// as one comma-separated text.
QString NormaliseReply(const QString &raw);
// The same in the reply's own place (a copy only when there is something to change). True when
// the reply was plain already: on one line, without an empty field.
bool NormaliseReplyInPlace(QString &reply);

// Every ";;" becomes ";", in one pass from left to right (";;;" gives ";;").
QString CollapseSemicolons(const QString &text);

// How many replies the supply owes a line it was sent: one for each ";"-separated command whose
// word (up to its first blank) ends in "?". An empty part, which ";;;" leaves after
// CollapseSemicolons, asks nothing. A line whose "?" stands in no command word (in an argument,
// say) is still owed one: a supply that answers it must not leave its reply for the poll, and
// one that does not costs a single time-out.
int RepliesOwed(QStringView line);

// The text before the next comma (or all of it); rest loses it and that comma.
QStringView TakeField(QStringView &rest);

// A reply field as a number ("." decimal point, blanks around it allowed); InvalidReading when
// it is not a finite number.
double ReplyNumber(QStringView field);

// The supply's mode field as an integer; 128 when it is not one.
int ReplyMode(QStringView field);

// 0x800/0x400/0x200 for the alarm fields that read exactly "ON", plus the mode, plus 0x40 when
// the mode says the output regulates (1 or 2).
int StatusWordOf(QStringView ovp, QStringView ocp, QStringView otp, int mode);

struct TMeasFields {
    double volt = 0;
    double curr = 0;
    double power = 0;
    int mode = 128;
    int status = 0;
    QStringView rest; // the text from the mode field (field 7) on
};

// Parses a reply that already ends in a comma: fields 1 to 7. `rest` points into s.
TMeasFields ParseMeasFields(QStringView s);

// The working text of the poll: the reply with a closing comma, ",," collapsed once.
QString MeasWorkText(const QString &reply);
// The same into the room of a text the poll keeps from reply to reply (not the reply itself);
// plain: the reply is known to have no empty field (NormaliseReplyInPlace said so).
void MeasWorkText(QStringView reply, QString &work, bool plain = false);

// A reading is usable only when both voltage and current were read.
bool IsValidReading(double volt, double curr);

struct TElecState {
    double currFilt = 0;  // A
    double power = 0;     // W, from voltage and the displayed current
    double resist = 0;    // ohm
    double energy = 0;    // Wh
    double charge = 0;    // Ah
    double shownCurr = 0; // the current that power, resistance and the graph use
};

// Milliseconds to hours for the energy and charge totals. 2.778e-7 is a little above 1/3600000
// (by 0.0036 %) and stays so: operators hold a total against the totals they noted from earlier
// runs of the same load, which an exact factor would read slightly lower.
constexpr double MsToHours = 2.778e-7;

// What one valid reading adds: totals (only while current flows out of the supply), the current
// filter, power, the decaying power peak and the load resistance. A reading whose values or
// anything derived from them (power, resistance, an energy step, a total) would not be finite
// (1e308 V times 1e308 A) is invalid: it changes nothing and false is returned.
bool ApplyElectrical(TElecState &st, double volt, double curr, std::int64_t elapsedMs,
                     bool useFiltCurr, double filtA, double filtB, double &powerPeak);
