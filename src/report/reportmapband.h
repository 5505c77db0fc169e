#pragma once

#include "map/maplayout.h"

#include <QList>
#include <QObject>
#include <QTextObjectInterface>

#include <memory>

namespace trellim {

// A band of the mapping picture as an object of a QTextDocument: the report
// cuts the picture into bands a page high, so that it is drawn, as vectors,
// across pages. A character of format Type with the band's properties shows
// it once the document's layout has this handler registered for Type.
class MapBandObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int Type = QTextFormat::UserObject + 1;
    // LayoutNumber: what Keep returned; BandTop and BandHeight in the
    // picture's points; Scale: the document's units per point.
    enum Property { LayoutNumber = QTextFormat::UserProperty + 1, BandTop, BandHeight, Scale };

    explicit MapBandObject(QObject* parent) : QObject(parent) {}

    // Keeps layout for as long as the handler lives; returns its number.
    int Keep(std::shared_ptr<const MapLayout> layout);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    QList<std::shared_ptr<const MapLayout>> layouts_;
};

} // namespace trellim
