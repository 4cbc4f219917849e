#pragma once

#include "app/TrendStore.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

// The trend window's plot: lines of values over time, an axis per unit (the
// first left, the next right and so on), lost links shaded, a cursor. It
// shows what it is handed and hands the same back; the mouse zooms (wheel)
// and pans (drag) the time axis and moves the cursor, and the window decides
// what that means.
// Its picture is kept: when the time axis moves by whole pixels and the rest
// stays, the picture moves with it and only the columns from the first
// changed point on are drawn again.
class TTrendPlot final : public QWidget {
    Q_OBJECT
public:
    struct TAxis {
        QString Title;
        double Min = 0;
        double Max = 1;
        double Step = 0.2; // between two ticks, from Min
        bool operator==(const TAxis&) const = default;
    };
    struct TLine {
        QString Name;
        QColor Color;
        std::size_t Axis = 0;
        std::vector<TTrendStore::TSegment> Segments; // x: ms since the epoch
    };
    using TSpan = std::pair<qint64, qint64>;

    explicit TTrendPlot(QWidget* parent = nullptr);

    // An axis over [low, high] with ticks at round steps.
    static TAxis NiceAxis(const QString& title, double low, double high);

    // The plot area follows from the axes' labels: set them before asking for it.
    void SetAxes(qint64 fromMs, qint64 toMs, const QString& timeFormat, std::vector<TAxis> axes);
    // The lines, of which only the points from changedFromMs on differ from
    // the last ones handed over.
    void SetLines(std::vector<TLine> lines, const std::vector<TSpan>& lostLinks, qint64 changedFromMs);
    // The lines handed over last, back to be changed and handed over again.
    std::vector<TLine> TakeLines() { return std::move(FLines); }
    void SetCursorMs(qint64 ms); // below 0 or off the axis: none

    const std::vector<TAxis>& Axes() const { return FAxes; }
    const std::vector<TLine>& Lines() const { return FLines; }
    const std::vector<TSpan>& LostLinks() const { return FLost; }
    // The time axis's labels, as drawn.
    QStringList TimeLabels() const;

    QRect PlotArea() const { return FArea; }
    qint64 TimeAt(double x) const;
    double XAt(qint64 ms) const;

signals:
    void Zoomed(double factor, double atX); // factor < 1 zooms in, at a position in the plot
    void Panned(double dx);                 // pixels the time axis moved
    void CursorMoved(double x);             // position in the plot, or -1 when the mouse left
    void BackToLive();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TTick {
        qint64 Ms;
        QString Label;
    };
    // Where the plot goes; measure: the axes' labels changed.
    void Layout(bool measure = true);
    std::vector<TTick> TimeTicks() const;
    double YAt(const TAxis& axis, double value) const;
    int AxisWidth(const TAxis& axis) const;
    // Where the time axis's labels begin, below the plot and its ticks and
    // clear of the lowest value labels.
    int LabelOffset() const;
    int LabelTop() const;
    // The plot and its time ticks below it: what moves with the time axis.
    QRect MovingBand() const;
    void Invalidate();
    void DrawPicture();
    void DrawValueAxes(QPainter& painter) const;
    void DrawTimeLabels(QPainter& painter) const;
    // A time label laid out once: the same few come back at every drawing.
    const QStaticText& TimeLabel(const QString& text) const;
    // The plot and its time ticks from column left to column right.
    void DrawColumns(QPainter& painter, int left, int right) const;

    qint64 FFromMs = 0;
    qint64 FToMs = 1000;
    QString FTimeFormat = QStringLiteral("HH:mm:ss");
    std::vector<TAxis> FAxes;
    std::vector<TLine> FLines;
    std::vector<TSpan> FLost;
    qint64 FCursorMs = -1;
    QRect FArea;
    std::vector<int> FAxisWidths;
    std::vector<TTick> FTicks;
    mutable QHash<QString, QStaticText> FTimeLabels;
    QPixmap FPicture;
    bool FWhole = true; // the picture is to be drawn anew
    int FMoved = 0;     // pixels the time axis moved left since it was drawn
    int FStaleFrom = 0; // the first column out of date; past the plot when none
    bool FDragging = false;
    double FLastX = 0;
};
