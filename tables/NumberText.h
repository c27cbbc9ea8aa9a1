// Text <-> number, one conversion each for the whole program.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>

// Reads the number at the start of a text: leading blanks and tabs skipped, an
// optional sign, digits with an optional decimal point, an optional exponent.
// Text without a number, and a number a double cannot hold, read as 0; the
// result is never NaN or infinity.
double textToNumber(std::string_view text) noexcept;
double textToNumber(QStringView text) noexcept;

// textToNumber truncated toward zero (zones, column numbers) by
// Korvane::truncateToInt64, the one truncation of the program.
std::int64_t textToInteger(QStringView text) noexcept;

// A computed number as a surveyor reads it: the value rounded once, from its
// exact binary value with ties to even, to 12 significant digits and to at
// most 12 decimals (the formulas are good to about a millimetre), then written
// as the shortest text that reads back as that rounded value. Below 1e15 the
// text is plain ("500000", "0.00000904"); a value that rounds to 1e15 or more
// takes an exponent ("1e+15", "-1.5e+20"). -0 and whatever rounds to zero,
// every magnitude below 5e-13 included, is "0"; NaN and infinity are "0" too.
// `out` must hold at least kNumberTextMax characters, which may all be written;
// returns the length of the text.
inline constexpr int kNumberTextMax = 32;
int numberToChars(double value, char *out) noexcept;
QString numberToText(double value);
QString integerToText(std::int64_t value);

// Compared texts (header keywords, modes) ignore letter case.
bool equalsIgnoreCase(QStringView a, QStringView b) noexcept;
bool containsIgnoreCase(QStringView text, QStringView word) noexcept;
