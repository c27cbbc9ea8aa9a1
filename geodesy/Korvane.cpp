#include "Korvane.h"

#include "Internal.h"

#include <limits>
#include <utility>

namespace Korvane {

double a = 0;
double b = 0;
ZoneArray utmZone = {0, 0, 0};
bool FixedUTMZone = false;
std::int64_t npts = 0;
std::string DataAsEntered;

namespace {
// b of an ellipsoid defined by a and the inverse flattening.
constexpr double minorAxis(double a, double inverseFlattening)
{
    return a - a / inverseFlattening;
}
int datumIndex = -1;
} // namespace

// WGS 84, GRS 80 and International 1924 (also the ellipsoid of Prov. S.
// American 1956) are defined by a and 1/f, Clarke 1866 by its two axes.
const std::array<Datum, 5> datums = {{
    {"WGS 84", 6378137, minorAxis(6378137, 298.257223563)},
    {"GRS 80", 6378137, minorAxis(6378137, 298.257222101)},
    {"CLARKE 1866", 6378206.4, 6356583.8},
    {"International 1924", 6378388, minorAxis(6378388, 297)},
    {"Prov. S. American 1956", 6378388, minorAxis(6378388, 297)},
}};

void selectDatum(int index)
{
    if (index < 0 || index >= static_cast<int>(datums.size()))
        return;
    a = datums[static_cast<std::size_t>(index)].a;
    b = datums[static_cast<std::size_t>(index)].b;
    datumIndex = index;
}

State saveState()
{
    return {a, b, datumIndex, utmZone, FixedUTMZone, npts, DataAsEntered};
}

void restoreState(const State &state)
{
    a = state.a;
    b = state.b;
    datumIndex = state.datum;
    utmZone = state.utmZone;
    FixedUTMZone = state.FixedUTMZone;
    npts = state.npts;
    DataAsEntered = state.DataAsEntered;
}

std::int64_t truncateToInt64(double value) noexcept
{
    return detail::truncate(value);
}

namespace {
// -zone, where the most negative integer, which has no opposite, gives the
// largest one.
std::int64_t negatedZone(std::int64_t zone) noexcept
{
    return zone == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                            : -zone;
}
} // namespace

std::int64_t zoneNumber(std::int64_t signedZone) noexcept
{
    return signedZone < 0 ? negatedZone(signedZone) : signedZone;
}

std::int64_t signedZone(std::int64_t zone, double latitude) noexcept
{
    return latitude < 0 ? negatedZone(zone) : zone;
}

ZoneArray zoneArrayFromSigned(std::int64_t signedZone) noexcept
{
    return {0, signedZone, signedZone < 0 ? 5 : 15};
}

namespace {
using Handler = std::function<void(const std::string &)>;

// Each thread has its own: a pass split over threads collects each piece's
// messages apart and joins them in order. The slot is a plain pointer, so
// that a thread needs no destructor registered for it: glibc aborts when it
// cannot register one, which happens exactly when memory runs out.
constinit thread_local Handler *handlerSlot = nullptr;
} // namespace

void setMessageHandler(Handler handler)
{
    // The new handler exists before the old one goes: a failed allocation
    // leaves the old one in place.
    Handler *next = handler ? new Handler(std::move(handler)) : nullptr;
    delete std::exchange(handlerSlot, next);
}

Handler messageHandler()
{
    return handlerSlot ? *handlerSlot : Handler();
}

void detail::report(const char *text)
{
    // An empty handler is the default one: the message is dropped.
    if (handlerSlot)
        (*handlerSlot)(std::string(text));
}

} // namespace Korvane
