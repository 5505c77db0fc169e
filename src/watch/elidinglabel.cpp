/*
 * Keeps the label's height needs but drops its width ones, and paints the text elided on the right
 * to fit the contents rectangle, through the style.
 */
#include "watch/elidinglabel.h"

#include <QPainter>
#include <QStyle>

namespace trellim {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    // Ignored lets the layout set any width, whatever the text's own width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
}

} // namespace trellim
