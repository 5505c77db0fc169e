#pragma once

#include "map/maplayout.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace trellim {

enum class MapFormat { Svg, Png, Pdf };

// The format a file name asks for: ".svg", ".png" or ".pdf" (any case);
// nullopt for any other name.
std::optional<MapFormat> MapFormatOfPath(const QString& path);

// Paints layout in its own coordinates (points) from the painter's origin;
// only what meets exposed when it is not empty. Needs a QGuiApplication (fonts).
void PaintMap(QPainter& painter, const MapLayout& layout, const QRectF& exposed = QRectF());

// The picture as an SVG document, a PNG image (at 100 %) and a one-page PDF
// of the picture's size. Need a QGuiApplication.
QByteArray MapSvgBytes(const MapLayout& layout);
QByteArray MapPngBytes(const MapLayout& layout);
QByteArray MapPdfBytes(const MapLayout& layout);

// The SVG as an element to put inside an HTML page: no XML declaration, and
// as wide as the page allows.
QByteArray MapInlineSvg(const MapLayout& layout);

// Replaces the file at path with the picture, all or nothing; returns the
// bytes written. Throws trellim::Error naming the file when it cannot be
// written; an earlier file then stays whole.
qsizetype WriteMapFile(const MapLayout& layout, const QString& path, MapFormat format);

} // namespace trellim
