/*
 * Computes UTM and polar grid coordinates from longitude and latitude, and back, in plain double
 * arithmetic. Going forward, gridZone first fills in zone number, band and central meridian, and
 * the latitude then selects the polar formulas or the transverse Mercator series. Going back,
 * zoneMeridian reads the meridian from the zone array and the band alone selects the branch, since
 * the latitude is not known yet. Both directions read the axes in Korvane::a and Korvane::b on
 * each call, so a datum has to be selected first: with both at zero, 1 - b / a is NaN.
 */
#include "LiteralProjections.h"

#include <cmath>
#include <cstdint>

namespace LiteralProjections {
namespace {
// Rounded to ten decimals, about 1e-11 above the true value. More digits would shift a longitude
// near 180 by about 6e-10 degrees, far more than the agreement the header asks for, so it cannot
// be changed on its own.
const double pi = 3.1415926536;

// Official UTM zones: 32V widened over southwest Norway, 31X, 33X, 35X and
// 37X over Svalbard; in fixed-zone mode the held zone, whatever the point.
void gridZone(double longitude, double latitude, Korvane::ZoneArray &zone, double &lambda0)
{
    // Bands are 8 degrees high and start at -80: latitude 45 gives 125 * 0.125 = 15.625, so band
    // 15.
    zone[2] = Korvane::truncateToInt64((latitude + 80) * 0.125);
    // At -1e-15 the sum rounds to 80 and the band comes out as 10. utm2ll would take that as
    // northern and leave out the ten million metres added to the northing.
    if (latitude < 0 && zone[2] >= 10)
        zone[2] = 9;  // latitude + 80 rounded up to 80
    if (!Korvane::FixedUTMZone) {
        zone[1] = Korvane::truncateToInt64((longitude + 180) / 6 + 1);
        if (latitude >= 56 && latitude < 64 && longitude >= 3 && longitude < 12)
            zone[1] = 32;
        // Runs after the plain six-degree rule because it replaces its result. From longitude 42
        // on the plain zone stands again.
        if (latitude >= 72 && latitude <= 84 && longitude >= 0 && longitude < 42) {
            if (longitude < 9)
                zone[1] = 31;
            else if (longitude < 21)
                zone[1] = 33;
            else if (longitude < 33)
                zone[1] = 35;
            else
                zone[1] = 37;
        }
    }
    if (latitude < -80 || latitude > 84)
        lambda0 = 0;
    else
        lambda0 = ((double(zone[1]) - 1) * 6 - 180 + 3) / 57.2957795131;
}

// Meridian of a typed or read zone pair; false for an invalid zone number.
bool zoneMeridian(const Korvane::ZoneArray &zone, double &lambda0)
{
    // The range is tested before anything else is done with the number; on failure lambda0 stays
    // as the caller set it.
    if (zone[1] < -61 || zone[1] > 61 || zone[1] == 0)
        return false;
    const double z = std::fabs(double(zone[1]));
    // Southern edge of the band in degrees: band 15 gives 40, band 5 gives -40.
    const double S = 8 * double(zone[2]) - 80;
    if (S < -80 || S > 84)
        lambda0 = 0;
    else
        lambda0 = ((z - 1) * 6 - 180 + 3) / 57.2957795131;
    return true;
}
} // namespace

void ll2utm(double longitude, double latitude, double &easting, double &northing,
            Korvane::ZoneArray &zone)
{
    const double a = Korvane::a, b = Korvane::b;
    const double f = 1 - b / a;
    const double e2 = 2 * f - f * f;
    const double e = std::sqrt(e2);
    const double e4 = e2 * e2;
    const double e6 = e2 * e4;

    double phi = latitude / 57.2957795131;
    double lambda = longitude / 57.2957795131;
    double lambda0 = 0;
    // In fixed-zone mode zone[1] is an input, which gridZone reads for the meridian; otherwise it
    // is overwritten.
    gridZone(longitude, latitude, zone, lambda0);

    if (latitude > 84 || latitude < -80) {
        // The south is computed as a mirrored north: all three angles change sign here, and the
        // signs of the sine and cosine terms below are swapped to match.
        const bool south = latitude < -80;
        if (south) {
            phi = -phi;
            lambda = -lambda;
            lambda0 = -lambda0;
        }
        // At the pole sin(phi) is 1, so t and rho become 0 and the point lands on 2000000,
        // 2000000.
        const double t = std::sqrt((1 - std::sin(phi)) / (1 + std::sin(phi))
                                   * std::pow((1 + e * std::sin(phi)) / (1 - e * std::sin(phi)), e));
        const double rho = 2 * a * 0.994 * t
            / std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
        if (south) {
            easting = 2000000 - rho * std::sin(lambda - lambda0);
            northing = 2000000 + rho * std::cos(lambda - lambda0);
        } else {
            easting = 2000000 + rho * std::sin(lambda - lambda0);
            northing = 2000000 - rho * std::cos(lambda - lambda0);
        }
        return;
    }

    const double A0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    const double A2 = 3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024;
    const double A4 = 15 * e4 / 256 + 45 * e6 / 1024;
    const double A6 = 35 * e6 / 3072;
    const double M = a * (A0 * phi - A2 * std::sin(2 * phi) + A4 * std::sin(4 * phi)
                          - A6 * std::sin(6 * phi));
    const double M0 = 0;
    // Longitude difference from the central meridian, scaled by the cosine of the latitude. The
    // series below are in powers of A, so they lose accuracy as a point moves away from the
    // meridian.
    const double A = (lambda - lambda0) * std::cos(phi);
    const double ep2 = e2 / (1 - e2);
    const double N = a / std::sqrt(1 - e2 * std::pow(std::sin(phi), 2));
    const double T = std::pow(std::tan(phi), 2);
    const double C = ep2 * std::pow(std::cos(phi), 2);
    const double x = 0.9996 * N
        * (A + (1 - T + C) * std::pow(A, 3) / 6
           + (5 - 18 * T + std::pow(T, 2) + 72 * C - 58 * ep2) * std::pow(A, 5) / 120);
    const double y = 0.9996
        * (M - M0
           + N * std::tan(phi)
                 * (std::pow(A, 2) / 2 + (5 - T + 9 * C + 4 * std::pow(C, 2)) * std::pow(A, 4) / 24
                    + (61 - 58 * T + std::pow(T, 2) + 600 * C - 330 * ep2) * std::pow(A, 6) / 720));
    // On the central meridian A is 0, so the easting there is 500000.
    easting = x + 500000;
    northing = y;
    if (latitude < 0)
        northing = y + 10000000;
}

void utm2ll(double easting, double northing, double &longitude, double &latitude,
            const Korvane::ZoneArray &zone)
{
    const double a = Korvane::a, b = Korvane::b;
    const double f = 1 - b / a;
    const double e2 = 2 * f - f * f;
    const double e = std::sqrt(e2);
    const double e4 = e2 * e2;
    const double e6 = e2 * e4;
    const double e8 = e4 * e4;

    double lambda0 = 0;
    // An invalid zone leaves longitude and latitude unwritten.
    if (!zoneMeridian(zone, lambda0))
        return;
    const double S = 8 * static_cast<double>(zone[2]) - 80;

    if (S > 84 || S < -80) {
        const bool south = S < -80;
        double x = easting - 2000000;
        double y = northing - 2000000;
        if (south) {
            x = -(easting - 2000000);
            y = -(northing - 2000000);
        }
        const double rho = std::sqrt(x * x + y * y);
        // Solves the forward formula for rho for t; the scale 0.994 and the factor in e must stay
        // the same in both.
        const double t = rho * std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e))
            / (2 * a * 0.994);
        // First estimate of the latitude, improved by a series and then by the loop below until
        // two passes differ by no more than 1e-14. The limit of 64 passes ends the loop even if
        // the last bits keep changing.
        const double chi = pi / 2 - 2 * std::atan(t);
        double phi = chi
            + (e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360) * std::sin(2 * chi)
            + (7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520) * std::sin(4 * chi)
            + (7 * e6 / 120 + 81 * e8 / 1120) * std::sin(6 * chi)
            + (4279 * e8 / 161280) * std::sin(8 * chi);
        double previous = 0;
        int passes = 0;
        while (std::fabs(previous - phi) > 1e-14 && passes < 64) {
            previous = phi;
            phi = pi / 2
                - 2 * std::atan(t * std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2));
            ++passes;
        }
        if (south) {
            latitude = -previous * 180 / pi;
            longitude = (lambda0 - std::atan2(x, -y)) * 180 / pi;
        } else {
            latitude = previous * 180 / pi;
            longitude = (std::atan2(x, -y) + lambda0) * 180 / pi;
        }
        return;
    }

    const double x = easting - 500000;
    double y = northing;
    if (S < 0)
        y = northing - 10000000;
    const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
    const double M0 = 0;
    const double M = M0 + y / 0.9996;
    const double A0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    const double mu = M / (a * A0);
    // Latitude of the point on the central meridian that has the same northing; the series in D
    // below correct it for the distance from that meridian.
    const double phi1 = mu + (3 * e1 / 2 - 27 * std::pow(e1, 3) / 32) * std::sin(2 * mu)
        + (21 * std::pow(e1, 2) / 16 - 55 * std::pow(e1, 4) / 32) * std::sin(4 * mu)
        + (151 * std::pow(e1, 3) / 96) * std::sin(6 * mu)
        + (1097 * std::pow(e1, 4) / 512) * std::sin(8 * mu);
    const double ep2 = e2 / (1 - e2);
    const double C1 = ep2 * std::pow(std::cos(phi1), 2);
    const double T1 = std::pow(std::tan(phi1), 2);
    const double N1 = a / std::sqrt(1 - e2 * std::pow(std::sin(phi1), 2));
    const double R1 = a * (1 - e2) / std::pow(1 - e2 * std::pow(std::sin(phi1), 2), 1.5);
    const double D = x / (N1 * 0.9996);
    const double phi = phi1
        - (N1 * std::tan(phi1) / R1)
              * (std::pow(D, 2) / 2
                 - (5 + 3 * T1 + 10 * C1 - 4 * std::pow(C1, 2) - 9 * ep2) * std::pow(D, 4) / 24
                 + (61 + 90 * T1 + 298 * C1 + 45 * std::pow(T1, 2) - 252 * ep2 - 3 * std::pow(C1, 2))
                       * std::pow(D, 6) / 720);
    const double lambda = lambda0
        + (D - (1 + 2 * T1 + C1) * std::pow(D, 3) / 6
           + (5 - 2 * C1 + 28 * T1 - 3 * std::pow(C1, 2) + 8 * ep2 + 24 * std::pow(T1, 2))
                 * std::pow(D, 5) / 120)
              / std::cos(phi1);
    latitude = 180 * phi / pi;
    longitude = 180 * lambda / pi;
}

} // namespace LiteralProjections
