/*
 * Draws the trend plot into a kept pixmap and shows it. Value axes alternate left and right of the
 * plot area, time ticks sit on round local times, and line points are in milliseconds, mapped to
 * pixels through XAt and YAt. SetAxes and SetLines only record what changed: FWhole asks for a
 * full redraw, FMoved holds the pixels the time axis slid left, and FStaleFrom is the first column
 * out of date. DrawPicture, run from paintEvent, acts on that record and then resets it. Layout
 * must follow any change to the axes, size or font, since FArea, the axis widths and the ticks
 * come from it. Lost-link names and the cursor are painted over the pixmap at each paint, so
 * moving the cursor never redraws the picture.
 */
#include "app/TrendPlot.h"

#include "devices/NumberFormat.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QColor GridColor(225, 225, 225);
const QColor FrameColor(140, 140, 140);
const QColor LostFill(200, 40, 40, 40);
const QColor LostText(160, 20, 20);
constexpr int TickLength = 4;
constexpr int Gap = 4; // between a label and what it labels

// Round steps of the time axis, each dividing a day.
constexpr qint64 TimeSteps[] = {1000,      2000,      5000,       10'000,     15'000,     30'000,
                                60'000,    120'000,   300'000,    600'000,    900'000,    1'800'000,
                                3'600'000, 7'200'000, 10'800'000, 21'600'000, 43'200'000, 86'400'000};

int Decimals(double step) { return std::clamp(int(-std::floor(std::log10(step) + 1e-9)), 0, 9); }

QString ValueLabel(const TTrendPlot::TAxis& axis, int tick)
{
    double value = axis.Min + tick * axis.Step;
    // A tick meant to be zero can come out as a tiny residue, such as -0.6 + 3 * 0.2, so anything
    // below a billionth of a step prints as 0.
    if (std::fabs(value) < axis.Step * 1e-9)
        value = 0;
    return devices::FormatFixed(value, Decimals(axis.Step));
}

int TickCount(const TTrendPlot::TAxis& axis)
{
    // Ticks from Min to Max inclusive, with 1e-6 absorbing rounding in the division. Min 0, Max 1,
    // Step 0.2 gives floor(5.000001) + 1 = 6. A step that isn't positive gives a single tick.
    return axis.Step > 0 ? int(std::floor((axis.Max - axis.Min) / axis.Step + 1e-6)) + 1 : 1;
}

} // namespace

TTrendPlot::TTrendPlot(QWidget* parent) : QWidget(parent)
{
    // Tracking makes mouseMoveEvent report the cursor with no button held. The pixmap covers the
    // whole widget, so Qt need not clear it before painting.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Layout();
    // One past the plot means no column is stale yet.
    FStaleFrom = FArea.right() + 1;
}

TTrendPlot::TAxis TTrendPlot::NiceAxis(const QString& title, double low, double high)
{
    TAxis axis;
    axis.Title = title;
    // Also taken when either bound is NaN: a unit range centred on low, with five steps of 0.2.
    if (!(high > low)) {
        axis.Min = low - 0.5;
        axis.Max = low + 0.5;
        axis.Step = 0.2;
        return axis;
    }
    // Aims at about five steps, rounded up to 1, 2, 5 or 10 times a power of ten. The 1e-9 shrink
    // keeps an exact boundary from rising to the next choice through rounding. Example: low 3,
    // high 47 gives raw 8.8, magnitude 1 and step 10, for an axis of 0..50.
    const double raw = (high - low) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude * (1 - 1e-9);
    axis.Step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
    // Min and Max snap outward to whole steps; the epsilons keep a bound already on a step from
    // growing by one more step.
    axis.Min = std::floor(low / axis.Step + 1e-9) * axis.Step;
    axis.Max = std::ceil(high / axis.Step - 1e-9) * axis.Step;
    return axis;
}

void TTrendPlot::Invalidate()
{
    FWhole = true;
    update();
}

void TTrendPlot::SetAxes(qint64 fromMs, qint64 toMs, const QString& timeFormat, std::vector<TAxis> axes)
{
    // A span of at least 1 ms keeps XAt, TimeAt and the pixel shift below from dividing by zero.
    toMs = std::max(toMs, fromMs + 1);
    const QRect area = FArea;
    // Taken before the fields are overwritten: the old origin, scale and area decide whether the
    // kept picture can be scrolled.
    const qint64 movedMs = fromMs - FFromMs;
    const bool sameAxes = axes == FAxes;
    const bool sameScale = toMs - fromMs == FToMs - FFromMs && timeFormat == FTimeFormat && sameAxes;
    FFromMs = fromMs;
    FToMs = toMs;
    FTimeFormat = timeFormat;
    FAxes = std::move(axes);
    // Label widths are measured again only when the axes differ, since measuring formats every
    // tick label.
    Layout(!sameAxes);
    update();
    // Moved by whole pixels, the picture moves with the axis.
    const qint64 movedWidth = movedMs * FArea.width();
    const qint64 span = toMs - fromMs;
    // The shift is movedMs * width / span pixels. It must be whole, leftward and narrower than the
    // plot, or the picture is redrawn whole. Example: width 600 over 60 000 ms, moved 300 ms,
    // gives 180 000 / 60 000 = 3 pixels; moved 250 ms leaves a remainder.
    if (!sameScale || FArea != area || movedWidth % span != 0 || movedWidth < 0 || movedWidth / span >= FArea.width()) {
        FWhole = true;
        return;
    }
    const int moved = int(movedWidth / span);
    // Shifts add up until the next paint. The stale column moves left with the picture, and the
    // columns exposed at the right are stale too.
    FMoved += moved;
    FStaleFrom = std::min(FStaleFrom - moved, FArea.right() + 1 - moved);
}

void TTrendPlot::SetLines(std::vector<TLine> lines, const std::vector<TSpan>& lostLinks, qint64 changedFromMs)
{
    // Lost spans are shaded across the whole plot, so any change to them redraws everything.
    if (lostLinks != FLost)
        FWhole = true;
    // Out of date from each line's last point before the change on: the line
    // from there went elsewhere.
    double stale = XAt(changedFromMs);
    for (const TLine& line : lines)
        for (auto segment = line.Segments.rbegin(); segment != line.Segments.rend(); ++segment) {
            // From the newest segment back, the first one with a point before changedFromMs gives
            // that line's last unchanged point, and the search for that line stops there.
            const auto after = std::lower_bound(segment->begin(), segment->end(), double(changedFromMs),
                                                [](const QPointF& p, double ms) { return p.x() < ms; });
            if (after != segment->begin()) {
                stale = std::min(stale, XAt(qint64((after - 1)->x())));
                break;
            }
        }
    // Floored and one column further left, so the column that holds that point's pixels is redrawn
    // as well.
    FStaleFrom = std::min(FStaleFrom, int(std::floor(stale)) - 1);
    FLines = std::move(lines);
    FLost = lostLinks;
    update();
}

void TTrendPlot::SetCursorMs(qint64 ms)
{
    // The cursor is drawn only in paintEvent, so the kept picture stays valid; an unchanged cursor
    // skips even the repaint.
    if (ms == FCursorMs)
        return;
    FCursorMs = ms;
    update();
}

int TTrendPlot::AxisWidth(const TAxis& axis) const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < TickCount(axis); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(ValueLabel(axis, i)));
    // Outward from the plot: tick, gap, widest tick label, gap, the rotated title's line height,
    // gap.
    return TickLength + Gap + widest + Gap + metrics.height() + Gap;
}

void TTrendPlot::Layout(bool measure)
{
    const QFontMetrics metrics(font());
    // Also measured when the axis count no longer matches, since DrawValueAxes indexes FAxisWidths
    // by axis.
    if (measure || FAxisWidths.size() != FAxes.size()) {
        FAxisWidths.clear();
        for (const TAxis& axis : FAxes)
            FAxisWidths.push_back(AxisWidth(axis));
    }
    int left = Gap, right = Gap;
    for (std::size_t a = 0; a < FAxes.size(); ++a)
        (a % 2 == 0 ? left : right) += FAxisWidths[a];
    // Room for half a time label past either end of the axis.
    const int halfLabel = metrics.horizontalAdvance(QStringLiteral("00.00 00:00")) / 2 + Gap;
    left = std::max(left, halfLabel);
    right = std::max(right, halfLabel);
    const int top = metrics.height() / 2 + Gap;
    const int bottom = 1 + LabelOffset() + 2 * metrics.height() + Gap;
    // At least 1 x 1, so XAt, TimeAt and TimeTicks never divide by a zero width.
    FArea = QRect(left, top, std::max(1, width() - left - right), std::max(1, height() - top - bottom));
    FTicks = TimeTicks();
}

double TTrendPlot::XAt(qint64 ms) const
{
    return FArea.left() + double(ms - FFromMs) * FArea.width() / double(FToMs - FFromMs);
}

qint64 TTrendPlot::TimeAt(double x) const
{
    return FFromMs + qint64(std::floor((x - FArea.left()) / FArea.width() * double(FToMs - FFromMs)));
}

double TTrendPlot::YAt(const TAxis& axis, double value) const
{
    const double range = axis.Max > axis.Min ? axis.Max - axis.Min : 1;
    // Max sits on the top edge and Min on the bottom; a flat axis falls back to a range of 1.
    return FArea.top() + FArea.height() - (value - axis.Min) / range * FArea.height();
}

std::vector<TTrendPlot::TTick> TTrendPlot::TimeTicks() const
{
    const QFontMetrics metrics(font());
    // The first label's width stands for all of them, since every label shares FTimeFormat.
    const int labelWidth = metrics.horizontalAdvance(QDateTime::fromMSecsSinceEpoch(FFromMs).toString(FTimeFormat));
    const qint64 span = FToMs - FFromMs;
    const qint64 most = std::max(2, FArea.width() / (labelWidth + 3 * Gap * 2));
    qint64 step = TimeSteps[std::size(TimeSteps) - 1];
    // Takes the smallest round step giving no more than most ticks. Past a day per tick, the step
    // doubles from one day.
    for (qint64 s : TimeSteps)
        if (span / s <= most) {
            step = s;
            break;
        }
    while (span / step > most)
        step *= 2;
    // On round times of the local clock.
    const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(FFromMs).offsetFromUtc()) * 1000;
    // Rounds up to a step multiple in local time, then shifts back to UTC. With a 3 h offset and a
    // 1 h step, ticks land on whole local hours; a one-day step lands on local midnight. The
    // offset at FFromMs is used for every tick.
    qint64 ms = (FFromMs + offset + step - 1) / step * step - offset;
    std::vector<TTick> ticks;
    for (; ms <= FToMs; ms += step)
        ticks.push_back({ms, QDateTime::fromMSecsSinceEpoch(ms).toString(FTimeFormat)});
    return ticks;
}

QStringList TTrendPlot::TimeLabels() const
{
    QStringList labels;
    for (const TTick& tick : FTicks)
        labels << tick.Label;
    return labels;
}

int TTrendPlot::LabelOffset() const { return std::max(TickLength + Gap, fontMetrics().height() / 2 + 2); }

int TTrendPlot::LabelTop() const { return FArea.bottom() + 1 + LabelOffset(); }

QRect TTrendPlot::MovingBand() const { return FArea.adjusted(0, 0, 0, TickLength); }

void TTrendPlot::DrawValueAxes(QPainter& painter) const
{
    const QFontMetrics metrics(font());
    const QColor text = palette().windowText().color();
    int leftEdge = FArea.left();
    int rightEdge = FArea.right() + 1;
    for (std::size_t a = 0; a < FAxes.size(); ++a) {
        const TAxis& axis = FAxes[a];
        const bool onRight = a % 2 == 1;
        const int width = FAxisWidths[a];
        // Left axes draw one pixel outside the plot and right axes just past its last column.
        // outward says which way ticks, labels and the next axis grow.
        const int edge = onRight ? rightEdge : leftEdge - 1;
        const int outward = onRight ? 1 : -1;
        painter.setPen(FrameColor);
        painter.drawLine(edge, FArea.top(), edge, FArea.bottom());
        for (int i = 0; i < TickCount(axis); ++i) {
            const int y = int(std::lround(YAt(axis, axis.Min + i * axis.Step)));
            painter.setPen(FrameColor);
            painter.drawLine(edge, y, edge + outward * TickLength, y);
            const QString label = ValueLabel(axis, i);
            const int labelWidth = metrics.horizontalAdvance(label);
            const int x = onRight ? edge + TickLength + Gap : edge - TickLength - Gap - labelWidth;
            painter.setPen(text);
            // The baseline is placed so that the label's text box is centred on its tick.
            painter.drawText(x, y - metrics.height() / 2 + metrics.ascent(), label);
        }
        // The title along the outer side, read from below.
        painter.save();
        // After rotating by -90, the ascent points left and the descent right. The baseline
        // therefore sits a gap plus the ascent inside a left axis's outer edge, or a gap plus the
        // descent inside a right one's. Translating by half the title's width centres it
        // vertically.
        const int titleX = onRight ? edge + width - Gap - metrics.descent() : edge - width + Gap + metrics.ascent();
        painter.translate(titleX, FArea.center().y() + metrics.horizontalAdvance(axis.Title) / 2);
        painter.rotate(-90);
        painter.drawText(0, 0, axis.Title);
        painter.restore();
        (onRight ? rightEdge : leftEdge) += outward * width;
    }
}

const QStaticText& TTrendPlot::TimeLabel(const QString& text) const
{
    auto found = FTimeLabels.find(text);
    if (found == FTimeLabels.end()) {
        // Labels change as time goes on, so the cache is emptied once it holds over 100 entries.
        if (FTimeLabels.size() > 100)
            FTimeLabels.clear();
        found = FTimeLabels.insert(text, QStaticText(text));
        found->setTextFormat(Qt::PlainText);
        // Laid out with the current font; changeEvent empties the cache when the font changes.
        found->prepare(QTransform(), font());
    }
    return *found;
}

void TTrendPlot::DrawTimeLabels(QPainter& painter) const
{
    const QFontMetrics metrics(font());
    const int top = LabelTop();
    // The label strip lies below the moving band and never scrolls, so it is cleared and all its
    // labels are drawn afresh every time.
    painter.fillRect(QRect(0, top, width(), height() - top), palette().window());
    painter.setPen(palette().windowText().color());
    for (const TTick& tick : FTicks) {
        const QStaticText& label = TimeLabel(tick.Label);
        painter.drawStaticText(QPointF(std::lround(XAt(tick.Ms)) - std::floor(label.size().width() / 2), top), label);
    }
    const QStaticText& title = TimeLabel(QStringLiteral("Время"));
    painter.drawStaticText(QPointF(FArea.center().x() - std::floor(title.size().width() / 2), top + metrics.height()),
                           title);
}

void TTrendPlot::DrawColumns(QPainter& painter, int left, int right) const
{
    const QRect band = MovingBand();
    const QRect area(QPoint(std::max(left, FArea.left()), FArea.top()),
                     QPoint(std::min(right, FArea.right()), FArea.bottom()));
    if (area.isEmpty())
        return;
    painter.save();
    // The clip reaches the tick marks below the plot, so those are redrawn along with their
    // columns.
    painter.setClipRect(area.adjusted(0, 0, 0, TickLength));
    painter.fillRect(QRect(area.left(), FArea.bottom() + 1, area.width(), band.height() - FArea.height()),
                     palette().window());
    painter.fillRect(area, Qt::white);
    const int top = FArea.top();
    const int bottom = FArea.bottom();
    for (const TTick& tick : FTicks) {
        const int tickX = int(std::lround(XAt(tick.Ms)));
        painter.setPen(GridColor);
        painter.drawLine(tickX, top, tickX, bottom);
        painter.setPen(FrameColor);
        painter.drawLine(tickX, bottom, tickX, bottom + TickLength);
    }
    if (!FAxes.empty()) {
        painter.setPen(GridColor);
        for (int i = 0; i < TickCount(FAxes[0]); ++i) {
            const int y = int(std::lround(YAt(FAxes[0], FAxes[0].Min + i * FAxes[0].Step)));
            painter.drawLine(area.left(), y, area.right(), y);
        }
    }
    for (const auto& [from, to] : FLost)
        painter.fillRect(QRectF(XAt(from), top, std::max(2.0, XAt(to) - XAt(from)), FArea.height()), LostFill);
    // A hairline a line: wider pens go through the stroker, which costs many
    // times more. A line is drawn from its last point left of the columns to
    // its first right of them.
    const double fromMs = double(TimeAt(area.left() - 1));
    const double toMs = double(TimeAt(area.right() + 2));
    QPolygonF points;
    for (const TLine& line : FLines) {
        if (line.Axis >= FAxes.size())
            continue;
        const TAxis& axis = FAxes[line.Axis];
        painter.setPen(QPen(line.Color, 0));
        for (const TTrendStore::TSegment& segment : line.Segments) {
            // Relies on segments in time order: one wholly before the columns is skipped, and the
            // first that starts after them ends the line.
            if (segment.back().x() < fromMs)
                continue;
            auto first = std::lower_bound(segment.begin(), segment.end(), fromMs,
                                          [](const QPointF& p, double ms) { return p.x() < ms; });
            if (segment.front().x() > toMs)
                break;
            // Back one point, so the line enters from the left of the columns.
            if (first != segment.begin())
                --first;
            points.clear();
            for (auto p = first; p != segment.end(); ++p) {
                points.append(QPointF(XAt(qint64(p->x())), YAt(axis, p->y())));
                if (p->x() > toMs)
                    break;
            }
            // A lone point has no line to draw, so it becomes a 3 x 3 square centred on it.
            if (segment.size() == 1)
                painter.fillRect(QRectF(points[0] - QPointF(1, 1), QSizeF(3, 3)), line.Color);
            else
                painter.drawPolyline(points);
        }
    }
    painter.restore();
}

void TTrendPlot::DrawPicture()
{
    const qreal ratio = devicePixelRatioF();
    // A resized pixmap can't be reused, and a fractional device pixel ratio can't scroll by whole
    // device pixels, so either case redraws everything.
    const bool whole = FWhole || FPicture.size() != size() * ratio || ratio != std::floor(ratio);
    if (whole) {
        FPicture = QPixmap(size() * ratio);
        FPicture.setDevicePixelRatio(ratio);
        FPicture.fill(palette().window().color());
    } else if (FMoved == 0 && FStaleFrom > FArea.right()) {
        return;
    } else if (FMoved != 0) {
        const QRect band = MovingBand();
        // Only the moving band scrolls, in device pixels; the value axes stay where they are.
        FPicture.scroll(-FMoved * int(ratio), 0, QRect(band.topLeft() * ratio, band.size() * ratio));
    }
    QPainter painter(&FPicture);
    painter.setFont(font());
    if (whole) {
        DrawValueAxes(painter);
        DrawColumns(painter, FArea.left(), FArea.right());
    } else {
        // Redraws from the first stale column to the right edge, which takes in the columns the
        // scroll exposed.
        DrawColumns(painter, FStaleFrom, FArea.right());
        // A line is drawn from its first point in the span: what it drew
        // towards it from a point now gone leaves with that point.
        double firstX = FArea.left();
        for (const TLine& line : FLines)
            if (!line.Segments.empty())
                firstX = std::max(firstX, XAt(qint64(line.Segments.front().front().x())));
        if (FMoved != 0)
            DrawColumns(painter, FArea.left(), int(std::ceil(firstX)) + 1);
    }
    // Time labels and the frame lie outside the band or on its edge, so they are drawn on every
    // pass.
    DrawTimeLabels(painter);
    painter.setPen(FrameColor);
    painter.drawRect(FArea.adjusted(-1, -1, 0, 0));
    FWhole = false;
    FMoved = 0;
    FStaleFrom = FArea.right() + 1;
}

void TTrendPlot::paintEvent(QPaintEvent*)
{
    DrawPicture();
    QPainter painter(this);
    painter.drawPixmap(0, 0, FPicture);
    // Over the picture: the names of lost links where they show, and the cursor.
    const QFontMetrics metrics(font());
    // Overlays are clipped to the plot and drawn on the widget, never into the kept picture.
    painter.setClipRect(FArea);
    for (const auto& [from, to] : FLost) {
        const double left = std::max(XAt(from), double(FArea.left()));
        const double width = std::min(XAt(to), double(FArea.right() + 1)) - left;
        const QString seconds = devices::FormatFixed((to - from) / 1000.0, 1);
        // Tries the label with the span's seconds first, then the short one. The first that fits
        // inside the visible part, with a gap on each side, is drawn; otherwise neither is.
        for (const QString& label : {QStringLiteral("нет связи %1 с").arg(seconds), QStringLiteral("нет связи")})
            if (metrics.horizontalAdvance(label) + 2 * Gap <= width) {
                painter.setPen(LostText);
                painter.drawText(QPointF(left + Gap, FArea.top() + Gap + metrics.ascent()), label);
                break;
            }
    }
    if (FCursorMs >= FFromMs && FCursorMs <= FToMs) {
        painter.setPen(QPen(QColor(60, 60, 60), 0, Qt::DashLine));
        const double x = XAt(FCursorMs);
        painter.drawLine(QPointF(x, FArea.top()), QPointF(x, FArea.bottom()));
    }
}

void TTrendPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Layout must come first, because the whole redraw uses the new area and ticks.
    Layout();
    Invalidate();
}

void TTrendPlot::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        // Cached labels were laid out with the old font, and the axis widths and plot area depend
        // on font and style.
        FTimeLabels.clear();
        Layout();
        Invalidate();
    }
}

void TTrendPlot::wheelEvent(QWheelEvent* event)
{
    // One wheel notch reports 120. A notch forward gives a factor of 0.8, one back gives 1 / 0.8 =
    // 1.25, and zero vertical delta emits nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        emit Zoomed(std::pow(0.8, steps), event->position().x());
    event->accept();
}

void TTrendPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FDragging = true;
        FLastX = event->position().x();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void TTrendPlot::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (FDragging && x != FLastX) {
        // Reports only the distance since the previous move, so a listener can add the deltas up.
        emit Panned(x - FLastX);
        FLastX = x;
    }
    emit CursorMoved(x);
    event->accept();
}

void TTrendPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FDragging = false;
        unsetCursor();
    }
    event->accept();
}

void TTrendPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit BackToLive();
    event->accept();
}

void TTrendPlot::leaveEvent(QEvent* event)
{
    // -1 tells listeners that the mouse left the plot.
    emit CursorMoved(-1);
    QWidget::leaveEvent(event);
}
