#pragma once

// A reader of TopoJSON topologies (the format of github.com/topojson/topojson):
// just what the zone map needs, polygons and the arcs between them.

#include <QJsonObject>
#include <QPointF>
#include <QString>

#include <vector>

namespace topojson {

// Longitude in x, latitude in y, degrees.
using Line = std::vector<QPointF>;
// The first ring is the outline, the others are holes.
using Polygon = std::vector<Line>;

struct Topology {
    std::vector<Line> arcs; // decoded: absolute positions in degrees
    QJsonObject objects;
};

// Throws std::runtime_error on a file that is not a readable topology.
Topology read(const QString &path);

// Every polygon of a named object (a Polygon, a MultiPolygon or a
// GeometryCollection of them); other geometry types are skipped.
std::vector<Polygon> polygons(const Topology &topology, const QString &object);

// Indices of the arcs two different geometries of a collection share:
// the borders between countries, without the coasts.
std::vector<int> sharedArcs(const Topology &topology, const QString &object);

// Indices of every arc the object uses.
std::vector<int> usedArcs(const Topology &topology, const QString &object);

} // namespace topojson
