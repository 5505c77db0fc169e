/*
 * Paints a MapLayout through a QPainter and turns it into SVG, PNG or PDF bytes, or writes those
 * bytes to a file. PaintMap is the one drawing path: it draws the header, then every link, then
 * every box, so boxes cover the ends of the lines under them. Each exporter sizes its device from
 * the layout's Size, fills or scales it, and calls PaintMap with an empty exposed rectangle so the
 * whole picture is drawn. WriteMapFile builds the bytes in memory first and only then hands them
 * to SaveFileWhole.
 */
#include "mappainter.h"

#include "documents/error.h"
#include "documents/savefile.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace trellim {

namespace {

using namespace maplayout;

// What the SVG's title is written as first, to be replaced by the escaped title.
constexpr const char* kTitleStandIn = "TrellimMapTitle";

// The largest page side a PDF viewer is sure to take (200 inches, in points).
constexpr double kLargestPdfSide = 14400;

// One colour per access, used both for the lines and for the legend's samples, so the legend
// matches the drawing; black is returned only for a value outside the enum.
QColor AccessColour(MapAccess access)
{
    switch (access) {
    case MapAccess::Read:
        return {31, 95, 168};
    case MapAccess::ReadWrite:
        return {192, 96, 0};
    case MapAccess::Write:
        return {46, 125, 50};
    }
    return Qt::black;
}

// A block's fill depends on its access, while every other kind has a single fill; a block whose
// access is outside the enum breaks out of the inner switch and gets white.
QColor BoxFill(const MapBox& box)
{
    switch (box.Type) {
    case MapBox::Kind::Device:
        return {240, 240, 240};
    case MapBox::Kind::Block:
        switch (box.Access) {
        case MapAccess::Read:
            return {228, 238, 250};
        case MapAccess::ReadWrite:
            return {253, 237, 220};
        case MapAccess::Write:
            return {228, 243, 228};
        }
        break;
    case MapBox::Kind::SdoRange:
        return {245, 242, 252};
    case MapBox::Kind::Pdo:
        return {252, 250, 228};
    }
    return Qt::white;
}

const QColor kText(30, 30, 30);
const QColor kDimmed(150, 150, 150);
const QColor kBorder(120, 120, 120);
const QColor kError(198, 40, 40);
const QColor kWarning(230, 140, 0);

// The pixel size is cut to an int, so 11 stays 11 and the title's 15 stays 15; the SansSerif hint
// lets Qt pick another sans font where DejaVu Sans is not installed.
QFont MapFont(bool bold = false, double pixels = FontPixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

// Text is elided at the right to the rectangle's width, so a long title or entry ends in an
// ellipsis instead of running into the next box; it is always centred vertically in its line.
void DrawText(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment = Qt::AlignLeft)
{
    const QFontMetricsF metrics(painter.font());
    painter.drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter),
                     metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

// Builds the count shown at the top right of a marked box, for example Errors 2 and Warnings 1
// give "2 errors, 1 warning"; with no findings it is empty and nothing is drawn.
QString ProblemText(const MapBox& box)
{
    QStringList parts;
    if (box.Errors > 0)
        parts << (box.Errors == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(box.Errors));
    if (box.Warnings > 0)
        parts << (box.Warnings == 1 ? QStringLiteral("1 warning") : QStringLiteral("%1 warnings").arg(box.Warnings));
    return parts.join(QStringLiteral(", "));
}

void PaintBox(QPainter& painter, const MapBox& box)
{
    // Errors outrank warnings for the border colour, and any finding doubles the border's width.
    const bool marked = box.Errors > 0 || box.Warnings > 0;
    const QColor edge = box.Errors > 0 ? kError : box.Warnings > 0 ? kWarning : kBorder;
    painter.setPen(QPen(edge, marked ? 2.0 : 1.0));
    painter.setBrush(BoxFill(box));
    painter.drawRoundedRect(box.Rect, 4, 4);

    const double inner = box.Rect.width() - 2 * Padding;
    QRectF line(box.Rect.left() + Padding, box.Rect.top() + Padding, inner, LineHeight);
    const QString problems = ProblemText(box);
    painter.setFont(MapFont(true));
    // The count is drawn right-aligned in the title line, then the title's rectangle is narrowed
    // by the count's width plus 4 so the two never overlap; max keeps the width at zero in a box
    // too narrow for both.
    if (!problems.isEmpty()) {
        const double width = QFontMetricsF(painter.font()).horizontalAdvance(problems) + 4;
        painter.setPen(edge);
        DrawText(painter, line, problems, Qt::AlignRight);
        line.setWidth(std::max(0.0, inner - width));
    }
    painter.setPen(kText);
    DrawText(painter, line, box.Title);
    painter.setFont(MapFont());
    // A device box shows only its title; its blocks are separate boxes, painted after it.
    if (box.Type == MapBox::Kind::Device)
        return;
    // The entry lines are indented 4 more and start from the title's row, each moved down one
    // LineHeight before drawing: a box at top 100 has its title at 105 and first entry at 120.
    line = QRectF(box.Rect.left() + Padding + 4, line.top(), inner - 4, LineHeight);
    for (const MapLine& text : box.Lines) {
        line.translate(0, LineHeight);
        painter.setPen(text.Tone == MapTone::Dimmed ? kDimmed : kText);
        DrawText(painter, line, text.Text);
    }
}

// Draws a filled triangle 6 long and 6 wide with its point at tip; direction 1 points right, -1
// points left. It is filled with the pen's colour, so it stays solid even when the line is dotted
// or dashed.
void PaintArrow(QPainter& painter, const QPointF& tip, double direction)
{
    constexpr double size = 6;
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip.x() - direction * size, tip.y() - size / 2);
    head.lineTo(tip.x() - direction * size, tip.y() + size / 2);
    head.closeSubpath();
    painter.fillPath(head, painter.pen().color());
}

void PaintLink(QPainter& painter, const MapLink& link)
{
    // A line that is not carried is grey and dotted whatever its access; a carried read-write line
    // is dashed in its colour, the others solid.
    QPen pen(link.Carried ? AccessColour(link.Access) : kDimmed, 1.2);
    if (!link.Carried)
        pen.setStyle(Qt::DotLine);
    else if (link.Access == MapAccess::ReadWrite)
        pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Both control points sit half the horizontal distance in from the ends, so the curve leaves
    // and arrives level: From x 356 and To x 556 give bend 100.
    const double bend = (link.To.x() - link.From.x()) / 2;
    QPainterPath path(link.From);
    path.cubicTo(link.From + QPointF(bend, 0), link.To - QPointF(bend, 0), link.To);
    painter.drawPath(path);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    // The arrow points where the value goes: to CANopen when read, to the device when written.
    if (link.Access != MapAccess::Write)
        PaintArrow(painter, link.To, 1);
    // A read-write line gets arrows at both ends.
    if (link.Access != MapAccess::Read)
        PaintArrow(painter, link.From, -1);
}

// Draws the title, a one-row legend, the two column headings, a notice when rows or words could
// not be placed, and a notice when there are no boxes.
void PaintHeader(QPainter& painter, const MapLayout& layout)
{
    painter.setPen(kText);
    painter.setFont(MapFont(true, 15));
    DrawText(painter, QRectF(Margin, Margin, layout.Size.width() - 2 * Margin, 18), layout.Title);

    painter.setFont(MapFont());
    double x = Margin;
    const double y = Margin + 27;
    struct Key {
        MapAccess Access;
        bool Carried;
        const char* Text;
    };
    const Key keys[] = {{MapAccess::Read, true, "read (RO)"},
                        {MapAccess::ReadWrite, true, "read and written (RW)"},
                        {MapAccess::Write, true, "written (receive PDO)"},
                        {MapAccess::Read, false, "not carried (beyond the PDO's length)"}};
    // Each key is a real 28-point line drawn through PaintLink, followed by its text unelided; x
    // moves on by the sample, its text and an 18-point gap, so the keys run left to right on one
    // row.
    for (const Key& key : keys) {
        MapLink sample;
        sample.From = QPointF(x, y);
        sample.To = QPointF(x + 28, y);
        sample.Access = key.Access;
        sample.Carried = key.Carried;
        PaintLink(painter, sample);
        const QString text = QLatin1String(key.Text);
        const double width = QFontMetricsF(painter.font()).horizontalAdvance(text);
        painter.setPen(kText);
        painter.drawText(QRectF(x + 34, y - LineHeight / 2, width + 2, LineHeight),
                         static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), text);
        x += 34 + width + 18;
    }

    painter.setFont(MapFont(true));
    // Headings sit at 16 + 64 - 15 - 4 = 61, and the unplaced notice one line above them at 46.
    const double headings = Margin + HeaderHeight - LineHeight - 4;
    DrawText(painter, QRectF(Margin, headings, ColumnWidth, LineHeight), QStringLiteral("Modbus TCP devices"));
    DrawText(painter, QRectF(Margin + ColumnWidth + Gap, headings, ColumnWidth, LineHeight),
             QStringLiteral("CANopen objects"));
    if (layout.Unplaced > 0) {
        painter.setFont(MapFont());
        painter.setPen(kError);
        DrawText(painter, QRectF(Margin, headings - LineHeight, layout.Size.width() - 2 * Margin, LineHeight),
                 QStringLiteral("%1 SDO row(s) or PDO word(s) not drawn on the left: their device, register or "
                                "access cannot be used (see the project check)")
                     .arg(layout.Unplaced));
    }
    if (layout.Boxes.isEmpty()) {
        painter.setFont(MapFont());
        painter.setPen(kDimmed);
        DrawText(painter, QRectF(Margin, Margin + HeaderHeight, layout.Size.width() - 2 * Margin, LineHeight),
                 QStringLiteral("Nothing is mapped: the project has no SDO rows and no PDO words."));
    }
}

} // namespace

// Only the ending counts, in any case: "map.PDF" gives Pdf, "map.jpg" gives nullopt.
std::optional<MapFormat> MapFormatOfPath(const QString& path)
{
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        return MapFormat::Svg;
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return MapFormat::Png;
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return MapFormat::Pdf;
    return std::nullopt;
}

void PaintMap(QPainter& painter, const MapLayout& layout, const QRectF& exposed)
{
    // Save and restore return the painter to the caller's pen, brush, font and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto visible = [&exposed](const QRectF& rect) { return exposed.isEmpty() || exposed.intersects(rect); };
    if (visible(QRectF(0, 0, layout.Size.width(), Margin + HeaderHeight)))
        PaintHeader(painter, layout);
    for (const MapLink& link : layout.Links) {
        // A link's box is padded by 6 on each side so that an arrowhead or the pen's width at an
        // end still counts as exposed.
        if (visible(QRectF(link.From, link.To).normalized().adjusted(-6, -6, 6, 6)))
            PaintLink(painter, link);
    }
    for (const MapBox& box : layout.Boxes) {
        if (visible(box.Rect))
            PaintBox(painter, box);
    }
    painter.restore();
}

QByteArray MapSvgBytes(const MapLayout& layout)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setTitle(QLatin1String(kTitleStandIn));
    generator.setDescription(QStringLiteral("Which Modbus TCP registers feed which CANopen objects"));
    // Sizes are rounded up, so a fractional width such as 880.5 gives 881 and nothing is cut off;
    // the view box equals the size, making one SVG unit one point.
    const QSize size(static_cast<int>(std::ceil(layout.Size.width())),
                     static_cast<int>(std::ceil(layout.Size.height())));
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);
    QPainter painter(&generator);
    // The picture gets an opaque white background before anything is drawn.
    painter.fillRect(QRectF(QPointF(0, 0), layout.Size), Qt::white);
    PaintMap(painter, layout);
    painter.end();
    // The generator writes a title as given, unescaped: a project named
    // "A&B" would make the file not well-formed. It is put in escaped, in
    // place of a stand-in.
    QByteArray svg = buffer.data();
    const QByteArray standIn = "<title>" + QByteArray(kTitleStandIn) + "</title>";
    const qsizetype title = svg.indexOf(standIn);
    // When the title element is not found, the generator's bytes are returned unchanged.
    if (title >= 0)
        svg.replace(title, standIn.size(), "<title>" + layout.Title.toHtmlEscaped().toUtf8() + "</title>");
    return svg;
}

QByteArray MapInlineSvg(const MapLayout& layout)
{
    QByteArray svg = MapSvgBytes(layout);
    // Everything before the svg element, such as the XML declaration, is removed, and the style
    // attribute goes in before the first '>', the end of the svg start tag.
    const qsizetype start = svg.indexOf("<svg");
    if (start > 0)
        svg.remove(0, start);
    // As wide as the page allows, never wider than the picture, its height following.
    const qsizetype end = svg.indexOf('>');
    svg.insert(end, QByteArray(" style=\"max-width:100%;height:auto\""));
    return svg;
}

QByteArray MapPngBytes(const MapLayout& layout)
{
    // RGB32 has no alpha channel, which is why the image is filled white before painting; a null
    // image means it could not be made at this size, and the error names the size.
    QImage image(static_cast<int>(std::ceil(layout.Size.width())), static_cast<int>(std::ceil(layout.Size.height())),
                 QImage::Format_RGB32);
    if (image.isNull())
        throw Error(QStringLiteral("The picture is too large for a PNG image (%1 x %2 pixels); write it as SVG or PDF.")
                        .arg(layout.Size.width())
                        .arg(layout.Size.height()));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintMap(painter, layout);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Error(QStringLiteral("The picture cannot be made into a PNG image."));
    return buffer.data();
}

QByteArray MapPdfBytes(const MapLayout& layout)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(layout.Title);
    writer.setCreator(QStringLiteral("Trellim"));
    // At 72 dots per inch one painter unit is one point, matching the layout's units.
    writer.setResolution(72);
    // A picture taller than a viewer takes is scaled down onto the largest page.
    const double scale = std::min(1.0, kLargestPdfSide / std::max(layout.Size.width(), layout.Size.height()));
    writer.setPageLayout(
        QPageLayout(QPageSize(layout.Size * scale, QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    painter.scale(scale, scale);
    PaintMap(painter, layout);
    painter.end();
    return buffer.data();
}

qsizetype WriteMapFile(const MapLayout& layout, const QString& path, MapFormat format)
{
    // The bytes are made before the file is touched, so an Error from the PNG encoder leaves any
    // earlier file as it was.
    QByteArray bytes;
    switch (format) {
    case MapFormat::Svg:
        bytes = MapSvgBytes(layout);
        break;
    case MapFormat::Png:
        bytes = MapPngBytes(layout);
        break;
    case MapFormat::Pdf:
        bytes = MapPdfBytes(layout);
        break;
    }
    SaveFileWhole(path, bytes);
    return bytes.size();
}

} // namespace trellim
