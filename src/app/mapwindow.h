#pragma once

#include "documents/finding.h"
#include "map/maplayout.h"

#include <QGraphicsView>
#include <QWidget>

class QLabel;
class QPushButton;

namespace trellim {

class MapItem;

// The picture of the mapping in a view that zooms (Ctrl+wheel, + and -) and
// scrolls; a click on a block, range or PDO word asks for its place.
class MapView : public QGraphicsView {
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr);

    void SetLayout(const MapLayout& layout);
    const MapLayout& Layout() const { return layout_; }
    double Zoom() const { return transform().m11(); }
    void SetZoom(double zoom);
    // The whole picture's width in the view (never above 100 %).
    void FitWidth();
    // Where in the picture a point of the viewport is.
    QPointF PicturePoint(const QPoint& viewportPoint) const { return mapToScene(viewportPoint); }
    // The box Tab has reached, which Enter opens; -1 for none.
    int CurrentBox() const { return current_; }

Q_SIGNALS:
    void PlaceClicked(const trellim::FindingPlace& place);
    void ZoomChanged(double zoom);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // Tab and Shift+Tab go from box to box before they leave the picture.
    bool focusNextPrevChild(bool next) override;

private:
    MapLayout layout_;
    int current_ = -1;
    MapItem* item_ = nullptr;
    QPoint pressedAt_;
    bool pressed_ = false;
};

// The "Map" window: the project's mapping, its check's findings marked on
// the blocks; clicking a block opens its place in the editor.
class MapWindow : public QWidget {
    Q_OBJECT

public:
    explicit MapWindow(QWidget* parent = nullptr);

    // Reads the project's documents and draws them with findings marked.
    void ShowProject(const QString& folder, const Findings& findings);
    MapView* view() const { return view_; }

public Q_SLOTS:
    void ZoomIn();
    void ZoomOut();
    void FitWidth();
    void ActualSize();

Q_SIGNALS:
    // A click on a row or word of the picture: its place as a finding.
    void PlaceActivated(const trellim::Finding& finding);
    // "Refresh" was pressed.
    void RefreshRequested();

private:
    void ShowZoom(double zoom);

    MapView* view_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* summary_ = nullptr;
    QString folder_;
};

} // namespace trellim
