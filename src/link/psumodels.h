#pragma once
// The supplies the program knows: the identification reply and the table of model maxima.
#include <QString>

struct TModelLimits {
    double volt = 10;   // V
    double amp = 10;    // A
    double power = 100; // W
    bool dmm = false;   // the model carries a multimeter
};

// Looks the model name up exactly (case matters). False for a model outside the table; out then
// holds the maxima assumed for an unknown model (10 V, 10 A, 100 W).
bool LookupModel(const QString &model, TModelLimits &out);

// Whether the identification names one of the two makers (any case).
bool IsKnownMaker(const QString &idn);

struct TIdnFields {
    QString model;
    QString serial;
    QString firmware;
};

// Fields 2, 3 and 4 of the identification reply; a missing field is empty, more are dropped.
TIdnFields SplitIdn(const QString &idn);
