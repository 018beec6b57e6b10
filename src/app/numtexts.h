#pragma once

#include <QString>

// Readout texts: magnitude-dependent precision with a k/M/G/T multiplier above 9999.
QString FormatEng(double x);

// Multimeter texts: the value with a unit prefix (" ", m, µ, n, K, M, G) as the last character,
// the unit itself left to the caller. Reads DmmMathOn and DmmFunction.
QString FormatSI(double x);

// The general number form: the shortest text, up to 15 significant digits, with an exponent only
// for very large or small values (5 reads "5", 12.5 "12.5", 1e-5 "1E-5", 1e15 "1E15").
QString GeneralNumberText(double x);

// Thermistor resistance (ohms) to degrees Celsius by Steinhart-Hart; a coefficient of 0 selects
// the built-in one for a 10 kOhm NTC.
double NtcToCelsius(double r, double a, double b, double c);
