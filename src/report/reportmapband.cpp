/*
 * Lets a QTextDocument show the mapping picture, one band per text object. Keep stores a shared
 * layout and returns its number, which a character format of Type carries along with the band's
 * top, height and scale. The document's layout asks intrinsicSize for the space and calls
 * drawObject to paint that band.
 */
#include "reportmapband.h"

#include "map/mappainter.h"

#include <QPainter>

#include <utility>

namespace trellim {

int MapBandObject::Keep(std::shared_ptr<const MapLayout> layout)
{
    layouts_ << std::move(layout);
    // The number is the index into layouts_, which only ever grows.
    return static_cast<int>(layouts_.size()) - 1;
}

QSizeF MapBandObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const double scale = format.doubleProperty(Scale);
    const MapLayout& layout = *layouts_.at(format.intProperty(LayoutNumber));
    return {layout.Size.width() * scale, format.doubleProperty(BandHeight) * scale};
}

void MapBandObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const double scale = format.doubleProperty(Scale);
    const double top = format.doubleProperty(BandTop);
    const MapLayout& layout = *layouts_.at(format.intProperty(LayoutNumber));
    const QRectF band(0, top, layout.Size.width(), format.doubleProperty(BandHeight));
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->translate(rect.topLeft());
    painter->scale(scale, scale);
    // The picture is shifted up by the band's top, so picture point "top" lands on the rect's top
    // edge. The save/restore pair leaves the painter as it was for the text after the band.
    painter->translate(0, -top);
    PaintMap(*painter, layout, band);
    painter->restore();
}

} // namespace trellim
