// Draws the UTM zone map shown on Korvane's "Zone Map" tab: a plate carrée
// world map with the UTM grid zones (Norway and Svalbard as the standard has
// them) and the polar UPS areas, land and borders from Natural Earth.
//
//   zonemap land-50m.json countries-50m.json UTMzones.png

#include "topojson.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

namespace {

// The globe, 180°W to 180°E and 90°N to 90°S, at 20/3 pixels a degree, in
// a white frame that carries the labels.
constexpr int mapWidth = 2400;
constexpr int mapHeight = 1200;
constexpr int marginX = 64;
constexpr int marginY = 46;
constexpr int imageWidth = mapWidth + 2 * marginX;
constexpr int imageHeight = mapHeight + 2 * marginY;

const QColor paper(0xff, 0xff, 0xff);
const QColor sea(0xd4, 0xe6, 0xf3);
const QColor land(0xf2, 0xee, 0xdc);
const QColor coast(0x4f, 0x6d, 0x85);
const QColor border(0x9a, 0x8f, 0x80);
const QColor grid(0xc8, 0x2a, 0x1e);
const QColor gridLabel(0x9c, 0x1c, 0x12);
const QColor polar(0x6a, 0x4c, 0x93);
const QColor ink(0x20, 0x20, 0x20);

double xOf(double lon) { return marginX + (lon + 180.0) * mapWidth / 360.0; }
double yOf(double lat) { return marginY + (90.0 - lat) * mapHeight / 180.0; }

// Grid lines one pixel wide fall on whole pixels, so they stay sharp.
double sharpX(double lon) { return std::floor(xOf(lon)) + 0.5; }
double sharpY(double lat) { return std::floor(yOf(lat)) + 0.5; }

QPointF toImage(const QPointF &lonLat) { return {xOf(lonLat.x()), yOf(lonLat.y())}; }

const char bandLetters[] = "CDEFGHJKLMNPQRSTUVWX";

// Band i runs from 80°S + 8i north; X, the last, is 12° tall.
double bandSouth(int i) { return -80.0 + 8.0 * i; }
double bandNorth(int i) { return i == 19 ? 84.0 : bandSouth(i) + 8.0; }

// The meridians that bound the zones within band i.
std::vector<double> zoneEdges(int i)
{
    std::vector<double> edges;
    for (int k = 0; k <= 60; ++k)
        edges.push_back(-180.0 + 6.0 * k);
    auto drop = [&](double lon) { std::erase(edges, lon); };
    if (bandLetters[i] == 'V') { // 32V widened west to 3°E
        drop(6);
        edges.push_back(3);
    } else if (bandLetters[i] == 'X') { // Svalbard: 31X, 33X, 35X, 37X
        for (double lon : {6, 12, 18, 24, 30, 36})
            drop(lon);
        for (double lon : {9, 21, 33})
            edges.push_back(lon);
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

// The zone of a cell: the standard zone of its middle meridian, which holds
// for the widened cells too (32V, 31X, 33X, 35X, 37X).
int zoneOf(double west, double east) { return int(std::floor(((west + east) / 2 + 180.0) / 6.0)) + 1; }

QFont font(const QString &family, int pixels, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Text centred on a point, with a halo of the paper behind it so it reads
// over lines and coasts.
void haloText(QPainter &p, const QPointF &centre, const QString &text, const QFont &f,
              const QColor &colour, const QColor &halo)
{
    QPainterPath path;
    path.addText(0, 0, f, text);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    p.strokePath(path, QPen(halo, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, colour);
}

void centredText(QPainter &p, const QPointF &centre, const QString &text, const QFont &f,
                 const QColor &colour)
{
    p.setFont(f);
    p.setPen(colour);
    QRectF box(centre.x() - 100, centre.y() - 20, 200, 40);
    p.drawText(box, Qt::AlignCenter, text);
}

QString degrees(int value, char positive, char negative)
{
    if (value == 0)
        return QStringLiteral("0°");
    return QStringLiteral("%1°%2").arg(std::abs(value)).arg(QChar(value > 0 ? positive : negative));
}

// Natural Earth's rings are stitched across the 180° meridian: a step of
// more than half the globe is a crossing. Unwrapping them makes each ring
// whole; it is then drawn once a globe to the west and east as well, and the
// map's clip keeps what lies on it. A ring around a pole (Antarctica) ends a
// full turn from where it began and is closed along the pole.
topojson::Line unwrap(const topojson::Line &line)
{
    topojson::Line result;
    for (const QPointF &point : line) {
        double lon = point.x();
        if (!result.empty()) {
            const double previous = result.back().x();
            while (lon - previous > 180)
                lon -= 360;
            while (lon - previous < -180)
                lon += 360;
        }
        result.emplace_back(lon, point.y());
    }
    return result;
}

QPolygonF closedRing(const topojson::Line &ring)
{
    topojson::Line points = unwrap(ring);
    QPolygonF result;
    if (points.size() < 3)
        return result;
    if (std::abs(points.back().x() - points.front().x()) > 180) {
        double sum = 0;
        for (const QPointF &point : points)
            sum += point.y();
        const double pole = sum < 0 ? -90 : 90;
        points.emplace_back(points.back().x(), pole);
        points.emplace_back(points.front().x(), pole);
    }
    for (const QPointF &point : points)
        result << toImage(point);
    return result;
}

constexpr double globeWidth = mapWidth; // one turn of longitude in pixels

void fillLand(QPainter &p, const std::vector<topojson::Polygon> &polygons)
{
    p.setPen(Qt::NoPen);
    p.setBrush(land);
    for (const topojson::Polygon &polygon : polygons) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const topojson::Line &ring : polygon) {
            const QPolygonF outline = closedRing(ring);
            if (outline.isEmpty())
                continue;
            path.addPolygon(outline);
            path.closeSubpath();
        }
        for (int turn = -1; turn <= 1; ++turn)
            p.drawPath(path.translated(turn * globeWidth, 0));
    }
}

// Strokes arcs, leaving out the edge along the South Pole, which is no coast.
void strokeArcs(QPainter &p, const topojson::Topology &topology, const std::vector<int> &arcs,
                const QPen &pen)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (int index : arcs) {
        const topojson::Line arc = unwrap(topology.arcs[index]);
        std::vector<QPolygonF> runs(1);
        for (size_t k = 0; k < arc.size(); ++k) {
            if (k > 0 && arc[k - 1].y() < -89.99 && arc[k].y() < -89.99)
                runs.emplace_back();
            runs.back() << toImage(arc[k]);
        }
        for (const QPolygonF &run : runs)
            if (run.size() > 1)
                for (int turn = -1; turn <= 1; ++turn)
                    p.drawPolyline(run.translated(turn * globeWidth, 0));
    }
}

void drawGrid(QPainter &p)
{
    const QRectF map(marginX, marginY, mapWidth, mapHeight);

    // The polar areas lie outside the UTM grid.
    QColor tint = polar;
    tint.setAlpha(46);
    p.fillRect(QRectF(map.left(), map.top(), mapWidth, yOf(84) - map.top()), tint);
    p.fillRect(QRectF(map.left(), yOf(-80), mapWidth, map.bottom() - yOf(-80)), tint);

    // Zones A and Y lie west of Greenwich, B and Z east.
    p.setPen(QPen(polar, 1.0, Qt::DashLine));
    p.drawLine(QPointF(sharpX(0), map.top()), QPointF(sharpX(0), yOf(84)));
    p.drawLine(QPointF(sharpX(0), yOf(-80)), QPointF(sharpX(0), map.bottom()));

    p.setPen(QPen(grid, 1.0));
    for (int i = 0; i <= 19; ++i)
        p.drawLine(QPointF(map.left(), sharpY(bandSouth(i))),
                   QPointF(map.right(), sharpY(bandSouth(i))));
    p.drawLine(QPointF(map.left(), sharpY(84)), QPointF(map.right(), sharpY(84)));
    for (int i = 0; i <= 19; ++i)
        for (double lon : zoneEdges(i))
            p.drawLine(QPointF(sharpX(lon), sharpY(bandNorth(i))),
                       QPointF(sharpX(lon), sharpY(bandSouth(i))));
}

void labelCells(QPainter &p)
{
    const QFont f = font(QStringLiteral("DejaVu Sans Condensed"), 11, true);
    const QFont narrow = font(QStringLiteral("DejaVu Sans Condensed"), 9, true);
    for (int i = 0; i <= 19; ++i) {
        const std::vector<double> edges = zoneEdges(i);
        const double lat = (bandSouth(i) + bandNorth(i)) / 2;
        for (size_t k = 0; k + 1 < edges.size(); ++k) {
            const double west = edges[k], east = edges[k + 1];
            const QString name = QStringLiteral("%1%2").arg(zoneOf(west, east)).arg(QChar(bandLetters[i]));
            haloText(p, QPointF((xOf(west) + xOf(east)) / 2, yOf(lat)), name,
                     east - west < 6 ? narrow : f, gridLabel, land.lighter(104));
        }
    }
}

void labelPolar(QPainter &p)
{
    const QFont f = font(QStringLiteral("DejaVu Sans"), 12, true);
    const QColor halo = land.lighter(104);
    for (double lon : {-135.0, -45.0, 45.0, 135.0}) {
        const char north = lon < 0 ? 'Y' : 'Z';
        const char south = lon < 0 ? 'A' : 'B';
        haloText(p, QPointF(xOf(lon), yOf(87)),
                 QStringLiteral("UPS North  ·  zone %1").arg(QChar(north)), f, polar, halo);
        haloText(p, QPointF(xOf(lon), yOf(-83.5)),
                 QStringLiteral("UPS South  ·  zone %1").arg(QChar(south)), f, polar, halo);
    }
    haloText(p, QPointF(xOf(-90), yOf(-87.5)),
             QStringLiteral("Land and borders: Natural Earth 1:50m, public domain"),
             font(QStringLiteral("DejaVu Sans"), 10, false), ink, halo);
}

void labelEdges(QPainter &p)
{
    const QRectF map(marginX, marginY, mapWidth, mapHeight);
    p.setPen(QPen(ink, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(map.left() - 0.5, map.top() - 0.5, mapWidth + 1, mapHeight + 1));

    const QFont zoneFont = font(QStringLiteral("DejaVu Sans"), 12, true);
    const QFont degreeFont = font(QStringLiteral("DejaVu Sans"), 11, false);

    // Zone numbers above and below each column, short ticks between them.
    for (int zone = 1; zone <= 60; ++zone) {
        const double x = xOf(-180.0 + 6.0 * zone - 3.0);
        centredText(p, QPointF(x, map.top() - 12), QString::number(zone), zoneFont, grid);
        centredText(p, QPointF(x, map.bottom() + 12), QString::number(zone), zoneFont, grid);
    }
    p.setPen(QPen(ink, 1.0));
    for (int k = 0; k <= 60; ++k) {
        const double x = sharpX(-180.0 + 6.0 * k);
        const double length = k % 5 == 0 ? 26 : 5;
        p.drawLine(QPointF(x, map.top() - length), QPointF(x, map.top()));
        p.drawLine(QPointF(x, map.bottom()), QPointF(x, map.bottom() + length));
    }
    for (int lon = -180; lon <= 180; lon += 30) {
        const QString text = degrees(lon, 'E', 'W');
        centredText(p, QPointF(xOf(lon), map.top() - 36), text, degreeFont, ink);
        centredText(p, QPointF(xOf(lon), map.bottom() + 36), text, degreeFont, ink);
    }

    // Band letters beside each band, latitudes every 30° outside them.
    for (int i = 0; i <= 19; ++i) {
        const double y = yOf((bandSouth(i) + bandNorth(i)) / 2);
        const QString letter(QChar(bandLetters[i]));
        centredText(p, QPointF(map.left() - 12, y), letter, zoneFont, grid);
        centredText(p, QPointF(map.right() + 12, y), letter, zoneFont, grid);
    }
    p.setPen(QPen(ink, 1.0));
    for (int i = 0; i <= 20; ++i) {
        const double y = sharpY(i == 20 ? 84.0 : bandSouth(i));
        p.drawLine(QPointF(map.left() - 5, y), QPointF(map.left(), y));
        p.drawLine(QPointF(map.right(), y), QPointF(map.right() + 5, y));
    }
    for (int lat = -90; lat <= 90; lat += 30) {
        const double y = sharpY(lat);
        p.setPen(QPen(ink, 1.0));
        p.drawLine(QPointF(map.left() - 24, y), QPointF(map.left() - 20, y));
        p.drawLine(QPointF(map.right() + 20, y), QPointF(map.right() + 24, y));
        const QString text = degrees(lat, 'N', 'S');
        p.setFont(degreeFont);
        p.drawText(QRectF(0, y - 10, map.left() - 26, 20), Qt::AlignRight | Qt::AlignVCenter, text);
        p.drawText(QRectF(map.right() + 26, y - 10, marginX - 26, 20),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

// A palette picture. Colours are taken by how often they occur, each only if
// it differs enough from those already taken, so that a rare but distinct
// colour (a thin coast) is not lost to a common one; the least distance is
// the smallest that fits 256. The pixels go to their nearest palette colour.
QImage toPalette(const QImage &image)
{
    std::unordered_map<QRgb, long> counts;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    std::vector<std::pair<long, QRgb>> byUse;
    for (const auto &[colour, count] : counts)
        byUse.emplace_back(count, colour);
    std::sort(byUse.begin(), byUse.end(), std::greater<>());

    auto distance = [](QRgb a, QRgb b) {
        const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), l = qBlue(a) - qBlue(b);
        return r * r + g * g + l * l;
    };
    QList<QRgb> table;
    for (int least = 0;; least += 4) {
        table.clear();
        for (const auto &[count, colour] : byUse) {
            const bool distinct = std::all_of(table.begin(), table.end(), [&](QRgb taken) {
                return distance(taken, colour) > least;
            });
            if (distinct)
                table << colour;
            if (table.size() > 256)
                break;
        }
        if (table.size() <= 256)
            break;
    }
    std::fprintf(stderr, "zonemap: %zu colours, %lld in the palette\n", counts.size(),
                 static_cast<long long>(table.size()));
    return image.convertToFormat(QImage::Format_Indexed8, table);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zonemap land-50m.json countries-50m.json UTMzones.png\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text needs the font database

    topojson::Topology landTopology, countries;
    std::vector<topojson::Polygon> landPolygons;
    std::vector<int> coasts, borders;
    try {
        landTopology = topojson::read(QString::fromLocal8Bit(argv[1]));
        countries = topojson::read(QString::fromLocal8Bit(argv[2]));
        landPolygons = topojson::polygons(landTopology, QStringLiteral("land"));
        coasts = topojson::usedArcs(landTopology, QStringLiteral("land"));
        borders = topojson::sharedArcs(countries, QStringLiteral("countries"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zonemap: %s\n", e.what());
        return 1;
    }

    QImage image(imageWidth, imageHeight, QImage::Format_RGB32);
    image.fill(paper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF map(marginX, marginY, mapWidth, mapHeight);
    p.fillRect(map, sea);
    p.save();
    p.setClipRect(map);
    fillLand(p, landPolygons);
    strokeArcs(p, countries, borders, QPen(border, 0.8));
    strokeArcs(p, landTopology, coasts, QPen(coast, 0.9));
    drawGrid(p);
    labelCells(p);
    labelPolar(p);
    p.restore();
    labelEdges(p);
    p.end();

    QImageWriter writer(QString::fromLocal8Bit(argv[3]), "png");
    writer.setQuality(0); // smallest file; PNG loses nothing either way
    if (!writer.write(toPalette(image))) {
        std::fprintf(stderr, "zonemap: cannot write %s: %s\n", argv[3],
                     qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
