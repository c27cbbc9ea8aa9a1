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

// The shortest text that reads back as the same double, in plain notation
// from 1e-5 to below 1e15 (so 500000, not 5e+05); negative zero is "0".
// `out` must hold at least kNumberTextMax characters; returns the length written.
inline constexpr int kNumberTextMax = 32;
int numberToChars(double value, char *out) noexcept;
QString numberToText(double value);
QString integerToText(std::int64_t value);

// Compared texts (header keywords, modes) ignore letter case.
bool equalsIgnoreCase(QStringView a, QStringView b) noexcept;
bool containsIgnoreCase(QStringView text, QStringView word) noexcept;
