// The projections written out formula by formula, with no rearrangement for
// speed: every power through pow, every multiple angle through its own sine,
// the axis-derived quantities recomputed on each call. The fast code in
// geodesy/ must agree with this to 1e-6 m and 1e-12 degrees.
#pragma once

#include "Korvane.h"

namespace LiteralProjections {

// Same contracts as Korvane::ll2utm / Korvane::utm2ll, reading Korvane::a,
// Korvane::b and Korvane::FixedUTMZone; the zone rules are written out here too.
void ll2utm(double longitude, double latitude, double &easting, double &northing,
            Korvane::ZoneArray &zone);
void utm2ll(double easting, double northing, double &longitude, double &latitude,
            const Korvane::ZoneArray &zone);

} // namespace LiteralProjections
