/*
 * Shows the project's mapping as a zoomable, scrollable picture and turns clicks, Enter and Tab on
 * its boxes into places to open. MapWindow reads the folder's documents, lays them out and hands
 * the layout to MapView, which keeps its own copy. MapItem holds references to that copy and to
 * the view's current box index, so SetLayout only has to tell the item to repaint. MapView reports
 * zoom changes to MapWindow's label, and each place clicked there, which MapWindow re-emits as a
 * finding.
 */
#include "mapwindow.h"

#include "map/mappainter.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionGraphicsItem>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace trellim {

namespace {

// SetZoom clamps every zoom to between 5 % and 400 %; each step multiplies or divides by 1.25, so
// one step in from 100 % gives 125 % and three steps out give about 51 %.
constexpr double kSmallestZoom = 0.05;
constexpr double kLargestZoom = 4.0;
constexpr double kZoomStep = 1.25;
// A press and release this far apart is a drag of the picture, not a click.
constexpr int kClickSlack = 4;

} // namespace

// The whole picture as one item, painted by the same code as the files.
class MapItem : public QGraphicsItem {
public:
    // Keeps references, not copies: each paint reads whatever the view's layout and current index
    // hold at that moment.
    MapItem(const MapLayout& layout, const int& current) : layout_(layout), current_(current)
    {
        // Without this option, exposedRect is not filled in; with it, paint redraws only the part
        // of the picture that became visible.
        setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    }

    // Spans from the origin to the layout's size, which SetLayout also makes the scene rect.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), layout_.Size); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        // Clears just the exposed area to white, over the view's light grey background, before
        // PaintMap draws the part of the picture inside it.
        painter->fillRect(option->exposedRect, Qt::white);
        PaintMap(*painter, layout_, option->exposedRect);
        // -1, or any index past the boxes, draws no frame, so at() is never given a bad index
        // here.
        if (current_ >= 0 && current_ < layout_.Boxes.size()) {
            // The box the keyboard has reached.
            painter->setPen(QPen(QColor(20, 20, 20), 1.5, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            // The frame sits 3 units outside the box, in picture units, so it grows and shrinks
            // with the zoom.
            painter->drawRoundedRect(layout_.Boxes.at(current_).Rect.adjusted(-3, -3, 3, 3), 6, 6);
        }
    }

    void Changed()
    {
        // The referenced layout has already been replaced, so the scene is told the bounding rect
        // may differ before the repaint is scheduled.
        prepareGeometryChange();
        update();
    }

private:
    const MapLayout& layout_;
    const int& current_;
};

MapView::MapView(QWidget* parent) : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("MapView"));
    setScene(new QGraphicsScene(this));
    item_ = new MapItem(layout_, current_);
    scene()->addItem(item_);
    // Left-drag scrolls the picture and shows a hand cursor while it does; the arrow is set back
    // here and after each release.
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Keeps the picture point under the pointer in place when the transform changes, so Ctrl+wheel
    // zooms toward the pointer.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setBackgroundBrush(QColor(250, 250, 250));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::ArrowCursor);
}

void MapView::SetLayout(const MapLayout& layout)
{
    layout_ = layout;
    // A box index still within the new boxes is kept even though it may now be another box; one
    // past the end is dropped.
    if (current_ >= layout_.Boxes.size())
        current_ = -1;
    item_->Changed();
    // The scene rect follows the picture's new size so the scroll bars cover exactly the picture.
    scene()->setSceneRect(item_->boundingRect());
}

void MapView::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, kSmallestZoom, kLargestZoom);
    // Replaces the whole transform with a uniform scale; Zoom() reads the horizontal factor back.
    // The signal is sent even when clamping left the zoom unchanged.
    setTransform(QTransform::fromScale(zoom, zoom));
    Q_EMIT ZoomChanged(zoom);
}

void MapView::FitWidth()
{
    // The floor of 1 keeps an empty picture from dividing by zero; the cap of 1.0 never enlarges.
    // A picture 2000 wide in a 1002-pixel viewport gives 1000 / 2000 = 50 %.
    const double width = std::max(1.0, layout_.Size.width());
    const double available = viewport()->width() - 2.0;
    SetZoom(std::min(1.0, available / width));
}

void MapView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120; integer division turns 240 into two steps (×1.5625) and -120
        // into one step out, while a delta under 120 zooms nothing.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            SetZoom(Zoom() * std::pow(kZoomStep, steps));
        // Accepted and returned so the base class does not also scroll.
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    // Only a left press is remembered, with its viewport position, so the release can tell a click
    // from a drag.
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class ends the drag first; the arrow then replaces the drag's hand cursor.
    QGraphicsView::mouseReleaseEvent(event);
    viewport()->setCursor(Qt::ArrowCursor);
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    // Distance is Manhattan: moving 3 right and 2 down gives 5, above 4, so it counts as a drag
    // and opens nothing.
    if ((event->position().toPoint() - pressedAt_).manhattanLength() > kClickSlack)
        return;
    if (const std::optional<FindingPlace> place = MapPlaceAt(layout_, PicturePoint(event->position().toPoint())))
        Q_EMIT PlaceClicked(*place);
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    // Only while no left button is held, so the drag's hand stays during a drag; otherwise a
    // pointing hand marks a clickable place.
    if (!(event->buttons() & Qt::LeftButton)) {
        const bool onPlace = MapPlaceAt(layout_, PicturePoint(event->position().toPoint())).has_value();
        viewport()->setCursor(onPlace ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void MapView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    // Equal zooms in too, so the key shared by + and = works without Shift.
    case Qt::Key_Equal:
        SetZoom(Zoom() * kZoomStep);
        return;
    case Qt::Key_Minus:
        SetZoom(Zoom() / kZoomStep);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Only a box with a place opens; Enter or Space elsewhere falls through to the base class.
        if (current_ >= 0 && layout_.Boxes.at(current_).Place) {
            Q_EMIT PlaceClicked(*layout_.Boxes.at(current_).Place);
            return;
        }
        break;
    default:
        break;
    }
    // Arrows, Page keys and anything not handled above scroll through the base class.
    QGraphicsView::keyPressEvent(event);
}

bool MapView::viewportEvent(QEvent* event)
{
    // The text is built at each tooltip request from the box under the pointer: its title, its
    // problems one per line, and a hint when it can be opened. Returning true keeps the base class
    // from handling the event.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = MapBoxAt(layout_, PicturePoint(help->pos()));
        QString text;
        if (index >= 0) {
            const MapBox& box = layout_.Boxes.at(index);
            text = box.Title;
            if (!box.ProblemTexts.isEmpty())
                text += u'\n' + box.ProblemTexts.join(u'\n');
            if (box.Place)
                text += QStringLiteral("\nClick to open it in its editor.");
        }
        // Hides a tooltip still shown from an earlier box once the pointer is off every box.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QGraphicsView::viewportEvent(event);
}

bool MapView::focusNextPrevChild(bool next)
{
    const auto step = next ? 1 : -1;
    // With no current box, Tab starts at the first box and Shift+Tab at the last; else one past
    // the current. Only boxes with a place stop it: with places at boxes 1 and 3 and box 1
    // current, Tab reaches 3, and Tab again finds none.
    for (qsizetype i = current_ < 0 ? (next ? 0 : layout_.Boxes.size() - 1) : current_ + step;
         i >= 0 && i < layout_.Boxes.size(); i += step) {
        if (layout_.Boxes.at(i).Place) {
            current_ = static_cast<int>(i);
            // Scrolls so the reached box is in view.
            ensureVisible(layout_.Boxes.at(i).Rect);
            viewport()->update();
            return true;
        }
    }
    // Past the last stop the frame is cleared and the base class moves focus out of the picture.
    current_ = -1;
    viewport()->update();
    return QGraphicsView::focusNextPrevChild(next);
}

// The window flag makes it a top-level window of its own even with a parent.
MapWindow::MapWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MapWindow"));
    setWindowTitle(QStringLiteral("Map"));

    const auto button = [this](const QString& name, const QString& text, const QString& tip) {
        auto* created = new QPushButton(text, this);
        created->setObjectName(name);
        created->setToolTip(tip);
        created->setAutoDefault(false);
        return created;
    };
    QPushButton* zoomIn =
        button(QStringLiteral("ZoomInButton"), QStringLiteral("Zoom In"), QStringLiteral("Larger (+, Ctrl+wheel)"));
    QPushButton* zoomOut =
        button(QStringLiteral("ZoomOutButton"), QStringLiteral("Zoom Out"), QStringLiteral("Smaller (-, Ctrl+wheel)"));
    QPushButton* fit = button(QStringLiteral("FitButton"), QStringLiteral("Fit Width"),
                              QStringLiteral("The whole width in the window (Ctrl+9)"));
    QPushButton* actual = button(QStringLiteral("ActualSizeButton"), QStringLiteral("Actual Size"),
                                 QStringLiteral("The picture at its own size (Ctrl+0)"));
    QPushButton* refresh = button(QStringLiteral("RefreshButton"), QStringLiteral("Refresh"),
                                  QStringLiteral("Read the project again (F5)"));
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("ZoomLabel"));
    // Wide enough for the widest text, "400 %", plus 8 pixels, so the toolbar does not shift as
    // the zoom changes.
    zoomLabel_->setMinimumWidth(zoomLabel_->fontMetrics().horizontalAdvance(QStringLiteral("400 %")) + 8);

    view_ = new MapView(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("MapSummary"));
    summary_->setWordWrap(true);

    auto* tools = new QHBoxLayout;
    for (QWidget* widget : {static_cast<QWidget*>(zoomIn), static_cast<QWidget*>(zoomOut), static_cast<QWidget*>(fit),
                            static_cast<QWidget*>(actual), static_cast<QWidget*>(zoomLabel_)})
        tools->addWidget(widget);
    // The stretch pushes Refresh to the right end, away from the zoom controls.
    tools->addStretch();
    tools->addWidget(refresh);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    // The view takes all the height the window grows by; the summary stays under it.
    layout->addWidget(view_, 1);
    layout->addWidget(summary_);

    connect(zoomIn, &QPushButton::clicked, this, &MapWindow::ZoomIn);
    connect(zoomOut, &QPushButton::clicked, this, &MapWindow::ZoomOut);
    connect(fit, &QPushButton::clicked, this, &MapWindow::FitWidth);
    connect(actual, &QPushButton::clicked, this, &MapWindow::ActualSize);
    connect(refresh, &QPushButton::clicked, this, &MapWindow::RefreshRequested);
    // These shortcuts belong to the window, so they zoom even while a button has focus, which the
    // view's own + and - do not.
    connect(new QShortcut(QKeySequence::ZoomIn, this), &QShortcut::activated, this, &MapWindow::ZoomIn);
    connect(new QShortcut(QKeySequence::ZoomOut, this), &QShortcut::activated, this, &MapWindow::ZoomOut);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_9), this), &QShortcut::activated, this, &MapWindow::FitWidth);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this), &QShortcut::activated, this,
            &MapWindow::ActualSize);
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this, &MapWindow::RefreshRequested);
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this, &QWidget::close);
    connect(view_, &MapView::ZoomChanged, this, &MapWindow::ShowZoom);
    connect(view_, &MapView::PlaceClicked, this, [this](const FindingPlace& place) {
        // A clicked place becomes a warning with no rule and no message, so receivers open it just
        // as they open a problem's place.
        Q_EMIT PlaceActivated(Finding(Severity::Warning, FindingRule::None, place, QString()));
    });

    // As wide as the picture at 100 %, within the screen.
    QSize size(1000, 720);
    // 1000 by 720, reduced in each direction to 90 % of the primary screen's free area: a free
    // area 728 high limits the height to 655.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    resize(size);
    // The label reads 100 % before any zoom is set.
    ShowZoom(1.0);
}

void MapWindow::ShowProject(const QString& folder, const Findings& findings)
{
    // Refreshing the same folder keeps the zoom, scroll and focus; only a new folder resets them
    // below.
    const bool first = folder_ != folder;
    folder_ = folder;
    MapSource source = ReadMapDocuments(folder);
    // The findings passed in replace any problems the read put in the source.
    source.Problems = findings;
    const MapLayout layout = LayOutMap(source);
    view_->SetLayout(layout);
    setWindowTitle(QStringLiteral("Map - %1").arg(source.ProjectName));
    QString summary = QStringLiteral("%1 device(s), %2 register block(s), %3 PDO(s) in use. Click a block, range or "
                                     "PDO word to open it in its editor.")
                          .arg(layout.DeviceCount)
                          .arg(layout.BlockCount)
                          .arg(layout.PdoCount);
    // The sentence about rows and words left out of the picture is added only when there is at
    // least one.
    if (layout.Unplaced > 0)
        summary += QStringLiteral(" %1 SDO row(s) or PDO word(s) are not drawn: their device, register or access "
                                  "cannot be used (see the problems).")
                       .arg(layout.Unplaced);
    summary_->setText(summary);
    if (first) {
        view_->SetZoom(1.0);
        // Arrows and Page keys scroll, + and - zoom, at once.
        view_->setFocus();
    }
}

void MapWindow::ZoomIn()
{
    view_->SetZoom(view_->Zoom() * kZoomStep);
}

void MapWindow::ZoomOut()
{
    view_->SetZoom(view_->Zoom() / kZoomStep);
}

void MapWindow::FitWidth()
{
    view_->FitWidth();
}

void MapWindow::ActualSize()
{
    view_->SetZoom(1.0);
}

void MapWindow::ShowZoom(double zoom)
{
    // Rounded to a whole percent: 0.512 shows as "51 %".
    zoomLabel_->setText(QStringLiteral("%1 %").arg(std::lround(zoom * 100)));
}

} // namespace trellim
