/*
 * Splits the supply's identification reply into fields, checks its maker, and looks a model name
 * up in a fixed table of voltage, current and power maxima plus whether the model carries a
 * multimeter.
 */
#include "link/psumodels.h"

#include "link/measreply.h"

#include <array>

namespace {

struct TModelRow {
    const char16_t *name;
    double volt;
    double amp;
    double power;
    bool dmm;
};

// Nineteen rows with distinct names, so the first match found is the only one.
constexpr std::array<TModelRow, 19> ModelTable{{
    {u"DSP3005", 30, 5, 150, false},  {u"DSP3010", 30, 10, 300, false},
    {u"DSP6010", 60, 10, 300, false}, {u"SPE3051", 30, 5, 150, false},
    {u"SPE3102", 30, 10, 200, false}, {u"SPE6102", 60, 10, 200, false},
    {u"SPE6053", 60, 5, 300, false},  {u"SPE3103", 30, 10, 300, false},
    {u"SPE6103", 60, 10, 300, false}, {u"SP3051", 30, 5, 150, false},
    {u"SP3101", 30, 10, 150, false},  {u"SP6101", 60, 10, 150, false},
    {u"SP6053", 60, 5, 300, false},   {u"SP3103", 30, 10, 300, false},
    {u"SP6103", 60, 10, 300, false},  {u"SPM3051", 30, 5, 150, true},
    {u"SPM3103", 30, 10, 300, true},  {u"SPM6053", 60, 5, 300, true},
    {u"SPM6103", 60, 10, 300, true},
}};

} // namespace

bool LookupModel(const QString &model, TModelLimits &out)
{
    for (const TModelRow &row : ModelTable) {
        // The whole name must match the row exactly: "sp3051" or "SP3051 " finds no row.
        if (model == QStringView(row.name)) {
            out = {row.volt, row.amp, row.power, row.dmm};
            return true;
        }
    }
    // A failed lookup resets out to the defaults, leaving no earlier model's maxima behind.
    out = TModelLimits();
    return false;
}

bool IsKnownMaker(const QString &idn)
{
    return idn.contains(QLatin1String("VOLTCRAFT"), Qt::CaseInsensitive)
           || idn.contains(QLatin1String("OWON"), Qt::CaseInsensitive);
}

TIdnFields SplitIdn(const QString &idn)
{
    QStringView rest(idn);
    // Each TakeField shortens rest, so the call order fixes which field lands where; once rest is
    // empty, the remaining fields come out empty.
    TakeField(rest); // maker
    TIdnFields f;
    f.model = TakeField(rest).toString();
    f.serial = TakeField(rest).toString();
    f.firmware = TakeField(rest).toString();
    return f;
}
