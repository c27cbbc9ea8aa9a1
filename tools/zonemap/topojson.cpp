/*
 * Turns a TopoJSON file into a table of decoded arcs plus the raw JSON of its named objects, then
 * answers queries by resolving arc references against that table. read() has to come first, since
 * it alone converts positions to coordinates; the queries only look arcs up and leave the Topology
 * unchanged. Each query finds an object by name, flattens nested collections into a list of plain
 * geometries and walks their arc references. Bad input ends in a std::runtime_error, except that
 * geometry types a query doesn't handle are passed over.
 */
#include "topojson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace topojson {
namespace {

// Being [[noreturn]], it lets callers use it as a guard and carry on below without a return of
// their own.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// A negative index n means arc ~n walked backwards.
int arcIndex(const Topology &topology, const QJsonValue &value)
{
    if (!value.isDouble())
        fail(QStringLiteral("arc index is not a number"));
    // The complement, unlike plain negation, gives arc 0 a reversed form: -1 means arc 0
    // backwards, -3 means arc 2 backwards.
    const int index = value.toInt();
    const int real = index < 0 ? ~index : index;
    if (real < 0 || real >= int(topology.arcs.size()))
        fail(QStringLiteral("arc index %1 out of range").arg(index));
    // The sign is kept because ring() needs the direction; callers that only want the arc's
    // identity must apply ~ themselves.
    return index;
}

// Joins arcs end to end in the order listed. Arcs A,B,C and C,D,A give A,B,C,D,A: only the start
// of a later arc is dropped, so the closing point that repeats the first one stays.
Line ring(const Topology &topology, const QJsonArray &indices)
{
    Line points;
    for (const QJsonValue &value : indices) {
        const int index = arcIndex(topology, value);
        const Line &arc = topology.arcs[index < 0 ? ~index : index];
        // Reversal works on a copy, because the geometry on the other side of a border refers to
        // the same arc in the opposite direction.
        Line part(arc);
        if (index < 0)
            std::reverse(part.begin(), part.end());
        // Consecutive arcs share their meeting point; keep it once.
        auto from = part.begin();
        // An empty arc has no first point to skip, and stepping past its end would be undefined.
        if (!points.empty() && from != part.end())
            ++from;
        points.insert(points.end(), from, part.end());
    }
    return points;
}

Polygon polygon(const Topology &topology, const QJsonArray &rings)
{
    Polygon result;
    for (const QJsonValue &r : rings)
        result.push_back(ring(topology, r.toArray()));
    return result;
}

// Calls visit(geometry number, arc index) for every arc reference in the
// object, numbering the members of a collection one by one.
void eachArc(const QJsonObject &geometry, int number,
             const std::function<void(int, const QJsonValue &)> &visit)
{
    // The type decides how deeply the arc indices are nested: one level for a LineString, two for
    // a Polygon or MultiLineString, three for a MultiPolygon. The number is handed to visit
    // unchanged, and a collection matches no branch, so callers flatten with members() first and
    // do the counting.
    const QString type = geometry.value(QStringLiteral("type")).toString();
    const QJsonArray arcs = geometry.value(QStringLiteral("arcs")).toArray();
    if (type == QLatin1String("Polygon")) {
        for (const QJsonValue &r : arcs)
            for (const QJsonValue &a : r.toArray())
                visit(number, a);
    } else if (type == QLatin1String("MultiPolygon")) {
        for (const QJsonValue &p : arcs)
            for (const QJsonValue &r : p.toArray())
                for (const QJsonValue &a : r.toArray())
                    visit(number, a);
    } else if (type == QLatin1String("LineString")) {
        for (const QJsonValue &a : arcs)
            visit(number, a);
    } else if (type == QLatin1String("MultiLineString")) {
        for (const QJsonValue &l : arcs)
            for (const QJsonValue &a : l.toArray())
                visit(number, a);
    }
}

QJsonObject object(const Topology &topology, const QString &name)
{
    const QJsonValue value = topology.objects.value(name);
    if (!value.isObject())
        fail(QStringLiteral("the topology has no object \"%1\"").arg(name));
    return value.toObject();
}

// Flattens collections within collections depth first, keeping file order. Anything else comes
// back as a list of one, so callers can loop the same way over both.
std::vector<QJsonObject> members(const QJsonObject &geometry)
{
    if (geometry.value(QStringLiteral("type")).toString() != QLatin1String("GeometryCollection"))
        return {geometry};
    std::vector<QJsonObject> result;
    for (const QJsonValue &g : geometry.value(QStringLiteral("geometries")).toArray()) {
        const std::vector<QJsonObject> inner = members(g.toObject());
        result.insert(result.end(), inner.begin(), inner.end());
    }
    return result;
}

} // namespace

Topology read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        fail(QStringLiteral("%1: %2").arg(path, error.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("type")).toString() != QLatin1String("Topology"))
        fail(QStringLiteral("%1 is not a TopoJSON topology").arg(path));

    // Quantized topologies store integer positions, each arc's first one
    // absolute and the rest as differences to the one before.
    const QJsonObject transform = root.value(QStringLiteral("transform")).toObject();
    // A missing transform reads as an empty object, which means positions are already final
    // coordinates.
    const bool quantized = !transform.isEmpty();
    const QJsonArray scale = transform.value(QStringLiteral("scale")).toArray();
    const QJsonArray translate = transform.value(QStringLiteral("translate")).toArray();
    if (quantized && (scale.size() != 2 || translate.size() != 2))
        fail(QStringLiteral("%1: malformed transform").arg(path));

    Topology topology;
    topology.objects = root.value(QStringLiteral("objects")).toObject();
    for (const QJsonValue &a : root.value(QStringLiteral("arcs")).toArray()) {
        Line arc;
        // The running sums restart for each arc, as its first position is absolute.
        double x = 0, y = 0;
        for (const QJsonValue &p : a.toArray()) {
            const QJsonArray position = p.toArray();
            if (position.size() < 2)
                fail(QStringLiteral("%1: malformed position").arg(path));
            if (quantized) {
                // Differences are summed before scaling. With scale 0.5 and translate 10, stored x
                // values 4 and 2 become sums 4 and 6, hence 12 and 13.
                x += position[0].toDouble();
                y += position[1].toDouble();
                arc.emplace_back(x * scale[0].toDouble() + translate[0].toDouble(),
                                 y * scale[1].toDouble() + translate[1].toDouble());
            } else {
                arc.emplace_back(position[0].toDouble(), position[1].toDouble());
            }
        }
        topology.arcs.push_back(std::move(arc));
    }
    return topology;
}

// A MultiPolygon adds one entry per part, so positions in the result don't match geometry numbers:
// a two-part MultiPolygon followed by a Polygon gives three entries.
std::vector<Polygon> polygons(const Topology &topology, const QString &name)
{
    std::vector<Polygon> result;
    for (const QJsonObject &geometry : members(object(topology, name))) {
        const QString type = geometry.value(QStringLiteral("type")).toString();
        const QJsonArray arcs = geometry.value(QStringLiteral("arcs")).toArray();
        if (type == QLatin1String("Polygon")) {
            result.push_back(polygon(topology, arcs));
        } else if (type == QLatin1String("MultiPolygon")) {
            for (const QJsonValue &p : arcs)
                result.push_back(polygon(topology, p.toArray()));
        }
    }
    return result;
}

std::vector<int> sharedArcs(const Topology &topology, const QString &name)
{
    // Maps each arc to the set of geometries using it. The set counts a geometry once even if it
    // refers to an arc twice, so two parts of one MultiPolygon that touch don't make their common
    // arc shared.
    std::map<int, std::set<int>> users;
    int number = 0;
    for (const QJsonObject &geometry : members(object(topology, name))) {
        eachArc(geometry, number++, [&](int n, const QJsonValue &a) {
            const int index = arcIndex(topology, a);
            // Both directions must land on one key, since neighbours usually walk their border in
            // opposite senses: 5 and -6 both count as arc 5.
            users[index < 0 ? ~index : index].insert(n);
        });
    }
    std::vector<int> result;
    for (const auto &[arc, who] : users)
        if (who.size() > 1)
            result.push_back(arc);
    return result;
}

// Line geometries count here too, although polygons() skips them. The result is ascending and free
// of duplicates because it comes from a std::set.
std::vector<int> usedArcs(const Topology &topology, const QString &name)
{
    std::set<int> used;
    for (const QJsonObject &geometry : members(object(topology, name))) {
        // Who uses the arc doesn't matter here, so every geometry passes the same number and the
        // visitor ignores it.
        eachArc(geometry, 0, [&](int, const QJsonValue &a) {
            const int index = arcIndex(topology, a);
            used.insert(index < 0 ? ~index : index);
        });
    }
    return {used.begin(), used.end()};
}

} // namespace topojson
