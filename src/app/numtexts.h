#pragma once

#include <QString>

// Readout texts: magnitude-dependent precision with a k/M/G/T multiplier above 9999.
QString FormatEng(double x);

// Multimeter texts: the value with a unit prefix (" ", m, µ, n, K, M, G) as the last character,
// the unit itself left to the caller. Reads DmmMathOn and DmmFunction.
QString FormatSI(double x);

// Thermistor resistance (ohms) to degrees Celsius by Steinhart-Hart; a coefficient of 0 selects
// the built-in one for a 10 kOhm NTC.
double NtcToCelsius(double r, double a, double b, double c);
