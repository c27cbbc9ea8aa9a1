// Helpers shared by the files of the conversion core; not part of its interface.
#pragma once

#include <cstdint>
#include <limits>

namespace Korvane::detail {

// The one truncation rule of the program, inline so the projections pay no call
// for it. A double-to-integer cast is undefined for NaN and for values outside
// the range, so those are settled before the cast.
inline std::int64_t truncate(double value) noexcept
{
    constexpr double two63 = 9223372036854775808.0;  // 2^63, exact in a double
    if (value != value)
        return 0;
    if (value >= two63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -two63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);  // -2^63 itself fits
}

// Hands a text to the installed message handler.
void report(const char *text);

} // namespace Korvane::detail
