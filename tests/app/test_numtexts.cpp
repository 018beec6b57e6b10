/*
 * Pins the exact texts of the number formatters against tables of inputs: FormatEng's fixed-width
 * values with a multiplier letter, FormatSI's value with a prefix slot, NtcToCelsius's thermistor
 * temperature and GeneralNumberText's shortest form. FormatSI reads the shared multimeter state,
 * DmmMathOn and DmmFunction, so its tests run in the FormatSITest fixture. That fixture saves the
 * state before each test and restores it after, keeping the tests independent of their order.
 */
#include "app/commonvars.h"
#include "app/numtexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One input and the text expected for it; comparisons are exact, so leading and trailing blanks
// count.
struct NumCase {
    double x;
    QString text;
};

const QString Micro = QString(QChar(0x00B5));

// FormatSI's lower prefixes depend on the multimeter state; every test sets it and puts the
// previous state back.
class FormatSITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read with load() before the test body overwrites it, so TearDown can put it back.
        savedMath = DmmMathOn.load();
        savedFunction = DmmFunction.load();
    }
    void TearDown() override
    {
        DmmMathOn = savedMath;
        DmmFunction = savedFunction;
    }
    static void CheckAll(std::initializer_list<NumCase> cases)
    {
        // SCOPED_TRACE adds the input to any failure, and EXPECT_EQ lets the remaining cases still
        // run.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.x);
            EXPECT_EQ(FormatSI(c.x), c.text);
        }
    }
    bool savedMath = false;
    int savedFunction = 0;
};

} // namespace

TEST(FormatEng, PrecisionAndMultiplierFollowTheMagnitude)
{
    // The text is six characters where it can be: a positive value below 10 gets a leading blank,
    // and decimals drop as the integer part grows (123.456 gives 123.46). T is the largest
    // multiplier, so 2.5e16 prints as 25000.0T.
    const NumCase cases[] = {
        {0, " 0.000"},         {1.5, " 1.500"},
        {-2.5, "-2.500"},      {1.0, " 1.000"},
        {12.345, "12.345"},    {100.0, "100.000"},
        {123.456, "123.46"},   {1234.5, "1234.5"},
        {9999, "9999.0"},      {12340, "12.34k"},
        {-20000, "-20.00k"},   {123456, "123.5k"},
        {1234567, "1.235M"},   {12345678, "12.35M"},
        {123456789, "123.5M"}, {1.5e9, "1.500G"},
        {2.5e13, "25.00T"},    {2.5e14, "250.0T"},
        {2.5e16, "25000.0T"},  {std::numeric_limits<double>::quiet_NaN(), "   NaN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FormatEng(c.x), c.text);
    }
}

TEST_F(FormatSITest, PlainFunctionsStopAtMilli)
{
    DmmMathOn = false;
    DmmFunction = 0;
    // Without math, and with the function the trace does not call capacitance, milli is the
    // smallest prefix: 4.7e-9 rounds to 0.000 m, while 1e-30 gives the zero text. Upward, 250000
    // already switches to M.
    CheckAll({
        {0.0123, "12.300 m"},
        {0, "0.000  "},
        {1e-30, "0.000  "},
        {1.5, "1.5000  "},
        {-1.5, "-1.5000  "},
        {12.5, "12.500  "},
        {999, "999.000  "},
        {1500, "1.500 K"},
        {199999, "199.999 K"},
        {250000, "0.250 M"},
        {200000000, "200.000 M"},
        {3e8, "0.300 G"},
        {-0.05, "-50.000 m"},
        {4.7e-9, "0.000 m"},
        {2.2e-5, "0.022 m"},
    });
}

TEST_F(FormatSITest, CapacitanceOrMathAddMicroAndNano)
{
    for (const bool math : {false, true}) {
        SCOPED_TRACE(math ? "math on" : "capacitance");
        DmmMathOn = math;
        DmmFunction = math ? 0 : 5;
        CheckAll({
            {4.7e-9, "4.700 n"},
            {2.2e-5, "22.000 " + Micro},
            {-2.2e-5, "-22.000 " + Micro},
            {0.001, "1.000 m"},
            {0, "0.000  "},
            {1500, "1.500 K"},
        });
    }
}

TEST_F(FormatSITest, NotANumberReadsAsMinus)
{
    for (const int function : {0, 5}) {
        SCOPED_TRACE(function);
        DmmFunction = function;
        // NaN gives the same text under either function.
        EXPECT_EQ(FormatSI(std::numeric_limits<double>::quiet_NaN()), "0.000 -");
    }
}

TEST(NtcToCelsius, SteinhartHartWithBuiltInValuesForZeroCoefficients)
{
    // Expected temperatures worked out by hand from 1 / (A + B ln R + C ln^3 R) - 273.15.
    const struct {
        double r, a, b, c, celsius;
    } cases[] = {
        // The built-in coefficients fit a 10 kOhm thermistor: 25 degrees at 10 kOhm, 0 at 32.65 k.
        {10000, 0, 0, 0, 25.000098425029364},
        {32650, 0, 0, 0, -0.000000026226928},
        {1000, 0, 0, 0, 87.22630839092062},
        {91000, 0, 0, 0, -18.88665163692849},
        {5000, 0, 0, 0, 41.580344003974176},
        // Given coefficients are used as they are.
        {5000, 1e-3, 2e-4, 1e-7, 88.48428325851586},
        // Only the zero coefficient falls back to its built-in value.
        {5000, 1e-3, 0, 1e-7, 53.554264176766765},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(testing::Message() << t.r << " " << t.a << " " << t.b << " " << t.c);
        // Results must agree with the hand-worked values to within 1e-9 degrees.
        EXPECT_NEAR(NtcToCelsius(t.r, t.a, t.b, t.c), t.celsius, 1e-9);
    }
}

TEST(GeneralNumberText, ShortestFormWithExponentOnlyWhenNeeded)
{
    const struct {
        double x;
        const char *text;
    } rows[] = {{5, "5"},
                {12.5, "12.5"},
                {-5, "-5"},
                {0, "0"},
                {0.1 + 0.2, "0.3"},
                {0.2, "0.2"},
                {200000, "200000"},
                {2e-9, "2E-9"},
                {1e-5, "1E-5"},
                {0.0001, "0.0001"},
                {1e15, "1E15"},
                {1e20, "1E20"},
                {100000000, "100000000"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        // 0.1 + 0.2 must read 0.3, and the exponent form (capital E, no plus sign) appears for
        // 1e-5 but not 0.0001, and for 1e15 but not 1e8.
        EXPECT_EQ(GeneralNumberText(r.x), QString(r.text));
    }
}
