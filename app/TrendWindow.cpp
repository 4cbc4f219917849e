/*
 * Draws a device's numeric status values over time. Rebuild picks the numeric values from the
 * model's description, gives them a fresh TTrendStore and makes one check box per value. Add and
 * LinkLost only feed the store and mark the window dirty; the one-second timer then calls Draw.
 * Draw places the time axis, either following the newest answer in whole columns or held still
 * after zoom, pan or pause. It then remakes every line, or keeps the plot's lines and remakes only
 * the newest columns, fits one axis per unit and hands lines, axes and lost-link spans to the
 * plot. The cursor read-out and the CSV export read the same store over the shown span.
 */
#include "app/TrendWindow.h"

#include "devices/DeviceKind.h"
#include "devices/NumberFormat.h"
#include "devices/ValueCsv.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Rebuild ticks at most this many boxes at the start; more can be ticked by hand.
constexpr int MaxShownAtStart = 8;
// ShowRange widens any shorter span to this, so zooming in stops at one second; the All span in
// FollowLive is never shorter either.
constexpr qint64 ShortestSpanMs = 1000;

// Series take these colours in order, and from the thirteenth on they repeat (index modulo the
// count).
const char* const Palette[] = {"#1f5fbf", "#c62828", "#2e7d32", "#ef6c00", "#6a1b9a", "#00838f",
                               "#795548", "#ad1457", "#558b2f", "#283593", "#616161", "#9e7c00"};

} // namespace

// Item i of SpanBox and key 1+i pick spans[i], so this order must match the box's captions, with
// All (0) last.
const std::vector<qint64>& TTrendWindow::Spans()
{
    static const std::vector<qint64> spans{60'000, 5 * 60'000, 15 * 60'000, 60 * 60'000, All};
    return spans;
}

// Build must run before Reset, because Rebuild fills FBoxes, CheckBoxes and the plot that Build
// creates.
TTrendWindow::TTrendWindow(devices::TDeviceKind kind, const QByteArray& number, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TrendWindow"));
    Build();
    Reset(kind, number);
    FTimer.setInterval(RefreshMs);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Drawn when a pixel column's worth of time has passed, and at most once a second.
        if (FDirty && QDateTime::currentMSecsSinceEpoch() - FDrawnAt >= std::max<qint64>(RefreshMs, ColumnMs()))
            Draw(false);
    });
    FTimer.start();
}

TTrendWindow::~TTrendWindow() = default;

void TTrendWindow::Build()
{
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    resize(900, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Интервал"), this));
    SpanBox = new QComboBox(this);
    SpanBox->setObjectName(QStringLiteral("SpanBox"));
    SpanBox->addItems({QStringLiteral("1 мин"), QStringLiteral("5 мин"), QStringLiteral("15 мин"),
                       QStringLiteral("60 мин"), QStringLiteral("Всё")});
    // Index 1 is the five-minute span, the same as FSpanMs starts with. It is set before the
    // connect below, so no SetSpan runs during construction.
    SpanBox->setCurrentIndex(1);
    SpanBox->setToolTip(QStringLiteral("Сколько времени показывает ось (клавиши 1–5)"));
    top->addWidget(SpanBox);
    PauseButton = new QPushButton(QStringLiteral("Пауза"), this);
    PauseButton->setObjectName(QStringLiteral("PauseButton"));
    PauseButton->setCheckable(true);
    PauseButton->setToolTip(QStringLiteral("Остановить ось времени; колесо мыши — масштаб, перетаскивание — сдвиг, "
                                           "двойной щелчок — снова следить за новыми ответами"));
    top->addWidget(PauseButton);
    top->addStretch(1);
    PngButton = new QPushButton(QStringLiteral("Сохранить PNG…"), this);
    PngButton->setObjectName(QStringLiteral("PngButton"));
    CsvButton = new QPushButton(QStringLiteral("Сохранить CSV…"), this);
    CsvButton->setObjectName(QStringLiteral("CsvButton"));
    top->addWidget(PngButton);
    top->addWidget(CsvButton);
    column->addLayout(top);

    auto* middle = new QHBoxLayout;
    FBoxScroller = new QScrollArea(this);
    FBoxScroller->setWidgetResizable(true);
    FBoxScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FBoxPanel = new QWidget;
    FBoxes = new QVBoxLayout(FBoxPanel);
    FBoxes->setContentsMargins(4, 4, 4, 4);
    FBoxScroller->setWidget(FBoxPanel);
    middle->addWidget(FBoxScroller);

    Plot = new TTrendPlot(this);
    Plot->setObjectName(QStringLiteral("TrendPlot"));
    Plot->setMinimumSize(400, 300);
    middle->addWidget(Plot, 1);
    column->addLayout(middle, 1);

    ReadOutLabel = new QLabel(this);
    ReadOutLabel->setObjectName(QStringLiteral("ReadOutLabel"));
    ReadOutLabel->setWordWrap(true);
    ReadOutLabel->setMinimumHeight(2 * fontMetrics().height() + 4);
    ReadOutLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ReadOutLabel->setText(QStringLiteral("Наведите мышь на график: время и значения в этой точке"));
    column->addWidget(ReadOutLabel);

    // Keys 1 to 5 pick a span wherever the focus is, the list's own search included.
    for (int i = 0; i < SpanBox->count(); ++i) {
        // With five items these are the keys 1 to 5.
        auto* key = new QShortcut(QKeySequence(Qt::Key_1 + i), this);
        connect(key, &QShortcut::activated, SpanBox, [this, i] { SpanBox->setCurrentIndex(i); });
    }
    // The clamp keeps an index of -1, which a combo box reports when it has no current item, from
    // reading outside Spans().
    connect(SpanBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetSpan(Spans()[std::size_t(std::clamp(index, 0, int(Spans().size()) - 1))]); });
    connect(PauseButton, &QPushButton::toggled, this, [this](bool paused) { SetLive(!paused); });
    connect(PngButton, &QPushButton::clicked, this, [this] { SaveDialog(true); });
    connect(CsvButton, &QPushButton::clicked, this, [this] { SaveDialog(false); });
    connect(Plot, &TTrendPlot::Zoomed, this, [this](double factor, double x) { Zoom(factor, x); });
    connect(Plot, &TTrendPlot::Panned, this, [this](double dx) { Pan(dx); });
    connect(Plot, &TTrendPlot::CursorMoved, this, [this](double x) { MoveCursor(x); });
    connect(Plot, &TTrendPlot::BackToLive, this, [this] { SetLive(true); });
}

void TTrendWindow::Reset(devices::TDeviceKind kind, const QByteArray& number)
{
    FKind = kind;
    FNumber = number;
    setWindowTitle(QStringLiteral("Тренды — %1%2")
                       .arg(devices::KindListName(kind),
                            number.isEmpty() ? QString() : QLatin1Char(' ') + QString::fromLatin1(number)));
    // Rebuild makes a new store, so nothing recorded for the previous model or device is kept.
    Rebuild();
}

const devices::TValueInfo& TTrendWindow::Info(std::size_t series) const
{
    // series counts only numeric values, so it is mapped through FNumeric to the index in the
    // model's description.
    return devices::ValueInfos(FKind, devices::TItem::Status)[FNumeric[series]];
}

QString TTrendWindow::UnitOf(std::size_t series) const { return Info(series).UnitCaption; }

void TTrendWindow::Rebuild()
{
    FSeries.clear();
    for (QCheckBox* box : CheckBoxes)
        delete box;
    CheckBoxes.clear();
    // Takes out the layout items as well, so the stretch added at the end of the last Rebuild goes
    // too.
    while (QLayoutItem* item = FBoxes->takeAt(0))
        delete item;
    FNumeric.clear();
    const auto& infos = devices::ValueInfos(FKind, devices::TItem::Status);
    for (std::size_t i = 0; i < infos.size(); ++i)
        if (infos[i].Kind == devices::TValueKind::Number)
            FNumeric.push_back(i);
    // The store's series are numbered like FNumeric, and FRow is the buffer Add fills for one
    // answer.
    FStore = std::make_unique<TTrendStore>(int(FNumeric.size()));
    FRow.assign(FNumeric.size(), 0);
    // Those with a unit first: counts and codes are rarely what a trend is for.
    int withUnit = 0;
    // If no series has a unit, every series is wanted; otherwise only those with one. Example: 3
    // with a unit and 5 without ticks the 3; none with a unit ticks the first 8.
    for (std::size_t s = 0; s < FNumeric.size(); ++s)
        withUnit += !UnitOf(s).isEmpty();
    int shown = 0;
    for (std::size_t s = 0; s < FNumeric.size(); ++s) {
        TSeries series;
        series.Value = FNumeric[s];
        series.Color = QColor(QLatin1String(Palette[s % std::size(Palette)]));
        FSeries.push_back(series);
        const QString unit = UnitOf(s);
        auto* box =
            new QCheckBox(unit.isEmpty() ? Info(s).Caption : Info(s).Caption + QStringLiteral(", ") + unit, FBoxPanel);
        box->setObjectName(QStringLiteral("TrendBox_%1").arg(Info(s).Key));
        QPixmap swatch(12, 12);
        swatch.fill(series.Color);
        box->setIcon(QIcon(swatch));
        const bool wanted = withUnit == 0 || !unit.isEmpty();
        // shown caps the ticked boxes: with 12 wanted series, only the first MaxShownAtStart are
        // ticked.
        box->setChecked(wanted && shown < MaxShownAtStart);
        shown += box->isChecked();
        // Connected after setChecked, so the initial ticking does not lay out the axes once per
        // box.
        connect(box, &QCheckBox::toggled, this, [this] { PlaceAxes(); });
        FBoxes->addWidget(box);
        CheckBoxes.push_back(box);
    }
    FBoxes->addStretch(1);
    // Every caption whole, without a scroll bar across.
    int widest = 0;
    for (QCheckBox* box : CheckBoxes)
        widest = std::max(widest, box->sizeHint().width());
    // The widest caption plus the frame on both sides, the layout margins and a vertical scroll
    // bar, so only a vertical bar can appear.
    FBoxScroller->setFixedWidth(widest + 2 * FBoxScroller->frameWidth() + FBoxes->contentsMargins().left() +
                                FBoxes->contentsMargins().right() +
                                FBoxScroller->verticalScrollBar()->sizeHint().width());
    // A cursor time from the old store would mean nothing in the new one.
    FCursorMs = -1;
    Plot->SetCursorMs(-1);
    PlaceAxes();
}

// One axis per distinct unit among the ticked series, in order of first appearance. An empty unit
// is a unit of its own. A line's axis is its unit's index in FUnits.
void TTrendWindow::PlaceAxes()
{
    FUnits.clear();
    FAxes.clear();
    for (std::size_t s = 0; s < FSeries.size(); ++s) {
        const QString unit = UnitOf(s);
        if (CheckBoxes[s]->isChecked() && std::find(FUnits.begin(), FUnits.end(), unit) == FUnits.end()) {
            FUnits.push_back(unit);
            // No step yet: fitted afresh to what the lines hold.
            FAxes.push_back({QString(), 0, 0, 0});
        }
    }
    Draw();
}

void TTrendWindow::Add(const QDateTime& time, const std::vector<devices::TValue>& values)
{
    // Held still, new answers change nothing shown until the axis moves.
    for (std::size_t s = 0; s < FNumeric.size(); ++s) {
        const std::size_t v = FNumeric[s];
        // A value that is not a number, or lies beyond the answer's vector, is stored as NaN,
        // which the store treats as absent.
        const double* n = v < values.size() ? std::get_if<double>(&values[v]) : nullptr;
        FRow[s] = n ? *n : std::nan("");
    }
    FStore->Add(time.toMSecsSinceEpoch(), FRow.data());
    // Only a live window becomes dirty here, so the timer does not redraw a held axis for new
    // answers.
    FDirty = FDirty || FLive;
}

void TTrendWindow::LinkLost(const QDateTime& time)
{
    FStore->MarkLost(time.toMSecsSinceEpoch());
    // Unlike Add, this marks the window dirty even while held, so the lost-link marks are drawn.
    FDirty = true;
}

void TTrendWindow::SetSpan(qint64 spanMs)
{
    FSpanMs = spanMs;
    const auto at = std::find(Spans().begin(), Spans().end(), spanMs);
    if (at != Spans().end()) {
        // Blocked so that currentIndexChanged does not call SetSpan again.
        const QSignalBlocker quiet(SpanBox);
        SpanBox->setCurrentIndex(int(at - Spans().begin()));
    }
    // When live, Draw places the span through FollowLive; only a held axis is changed here.
    if (!FLive) {
        // Held still: the span ends where the axis ends now.
        if (spanMs == All)
            FFromMs = FStore->FirstMs(), FToMs = std::max(FStore->LastMs(), FFromMs + ShortestSpanMs);
        else
            FFromMs = FToMs - spanMs;
    }
    Draw();
}

void TTrendWindow::SetLive(bool live)
{
    FLive = live;
    {
        const QSignalBlocker quiet(PauseButton);
        PauseButton->setChecked(!live);
    }
    Draw();
}

void TTrendWindow::ShowRange(qint64 fromMs, qint64 toMs)
{
    // Example: 5000 to 5400 is 400 ms, so the middle is 5200 and the range becomes 4700 to 5700.
    if (toMs - fromMs < ShortestSpanMs) {
        const qint64 middle = fromMs + (toMs - fromMs) / 2;
        fromMs = middle - ShortestSpanMs / 2;
        toMs = fromMs + ShortestSpanMs;
    }
    FFromMs = fromMs;
    FToMs = toMs;
    FLive = false;
    {
        // Blocked so that toggled does not call SetLive(false) and draw a second time.
        const QSignalBlocker quiet(PauseButton);
        PauseButton->setChecked(true);
    }
    Draw();
}

void TTrendWindow::Refresh() { Draw(false); }

// At least 50 columns, even when the plot is very small.
int TTrendWindow::Columns() const { return std::max(50, Plot->PlotArea().width()); }

// Integer milliseconds per column; this is 0 when the span has fewer milliseconds than there are
// columns.
qint64 TTrendWindow::ColumnMs() const { return (FToMs - FFromMs) / Columns(); }

void TTrendWindow::FollowLive(int columns)
{
    if (FStore->Empty()) {
        // With nothing stored, the axis ends now; All then shows the last minute.
        FToMs = QDateTime::currentMSecsSinceEpoch();
        FFromMs = FToMs - (FSpanMs == All ? 60'000 : FSpanMs);
        return;
    }
    // On a grid of whole columns: the span then moves on by whole columns
    // and what is drawn keeps its place.
    if (FSpanMs == All) {
        // Everything kept, with room to grow: columns of twice the time once it is filled.
        qint64 columnMs = 1;
        // Doubles the column width until the first answer, rounded down to a column, plus all
        // columns passes the newest answer, and the span is at least one second. Example: 500
        // columns, first 10000, last 12000: widths 1, 2 and 4 reach only up to 12000, so 8 is kept
        // and the axis is 10000 to 14000.
        while (FStore->FirstMs() / columnMs * columnMs + columnMs * columns <= FStore->LastMs() ||
               columnMs * columns < ShortestSpanMs)
            columnMs *= 2;
        FFromMs = FStore->FirstMs() / columnMs * columnMs;
        FToMs = FFromMs + columnMs * columns;
        return;
    }
    // The newest answer in the last column.
    const qint64 columnMs = std::max<qint64>(1, (FSpanMs + columns - 1) / columns);
    FToMs = (FStore->LastMs() / columnMs + 1) * columnMs;
    FFromMs = FToMs - columnMs * columns;
    // Shorter than the span, the line grows from the left as on a chart recorder.
    if (FFromMs < FStore->FirstMs()) {
        FFromMs = FStore->FirstMs() / columnMs * columnMs;
        FToMs = FFromMs + columnMs * columns;
    }
}

// Each unit's axis over what its lines hold now.
void TTrendWindow::FitAxes(const std::vector<std::pair<double, double>>& ranges)
{
    for (std::size_t a = 0; a < FAxes.size(); ++a) {
        auto [low, high] = ranges[a];
        // No points on this axis: {INFINITY, -INFINITY} is left as it was, and 0 to 1 is shown.
        if (low > high) {
            low = 0;
            high = 1;
        }
        // Five per cent on each side. A flat line gets 5 % of its value, at least 0.5: a line at
        // 20 gives 19 to 21, a line at 0 gives -0.5 to 0.5.
        const double pad = high > low ? (high - low) * 0.05 : std::max(std::fabs(high) * 0.05, 0.5);
        TTrendPlot::TAxis& axis = FAxes[a];
        // Kept while the values stay well inside it, so the labels stand still.
        const double inner = (axis.Max - axis.Min) * 0.02;
        // Refitted when it has no step, when the padded values leave it, when it is over three
        // times what they need, or when they come within 2 % of an edge. Example: axis 0 to 100,
        // values 40 to 60, pad 1: 100 > 3*22, so it is refitted.
        if (axis.Step <= 0 || low - pad < axis.Min || high + pad > axis.Max ||
            (axis.Max - axis.Min) > 3 * (high - low + 2 * pad) || low - axis.Min < inner || axis.Max - high < inner)
            axis = TTrendPlot::NiceAxis(FUnits[a].isEmpty() ? QStringLiteral("без единиц") : FUnits[a], low - pad,
                                        high + pad);
    }
}

void TTrendWindow::MakeLines(int columns)
{
    FLines.clear();
    FLineSeries.clear();
    for (std::size_t s = 0; s < FSeries.size(); ++s) {
        if (!CheckBoxes[s]->isChecked())
            continue;
        // Always found, since PlaceAxes took FUnits from the same ticked boxes; FLineSeries keeps
        // each line's series for Extend.
        const auto axis = std::find(FUnits.begin(), FUnits.end(), UnitOf(s));
        FLines.push_back({CheckBoxes[s]->text(), FSeries[s].Color, std::size_t(axis - FUnits.begin()),
                          FStore->Decimated(int(s), FFromMs, FToMs, columns)});
        FLineSeries.push_back(s);
    }
}

void TTrendWindow::Extend(qint64 changedMs, qint64 columnMs)
{
    // The lower_bound calls below rely on each segment's points being in time order.
    const auto before = [](const QPointF& p, double ms) { return p.x() < ms; };
    const double from = double(FFromMs);
    const double changed = double(changedMs);
    for (std::size_t l = 0; l < FLines.size(); ++l) {
        std::vector<TTrendStore::TSegment>& segments = FLines[l].Segments;
        // Drops the segments that end before the new start, then cuts the first one that remains
        // at the new start. segment.back() relies on no segment being empty.
        segments.erase(segments.begin(), std::find_if(segments.begin(), segments.end(),
                                                      [&](const auto& segment) { return segment.back().x() >= from; }));
        if (!segments.empty())
            segments.front().erase(segments.front().begin(),
                                   std::lower_bound(segments.front().begin(), segments.front().end(), from, before));
        // Drops the segments that start at or after changedMs, then cuts the last one there.
        while (!segments.empty() && segments.back().front().x() >= changed)
            segments.pop_back();
        if (!segments.empty())
            segments.back().erase(std::lower_bound(segments.back().begin(), segments.back().end(), changed, before),
                                  segments.back().end());
        const int series = int(FLineSeries[l]);
        std::vector<TTrendStore::TSegment> fresh =
            FStore->Decimated(series, changedMs, FToMs, int((FToMs - changedMs) / columnMs));
        auto next = fresh.begin();
        // The first new segment continues the last kept one only if no gap and no answer without
        // the value lie between their points.
        if (!segments.empty() && next != fresh.end() &&
            FStore->Joined(series, qint64(segments.back().back().x()), qint64(next->front().x()), columnMs)) {
            segments.back().insert(segments.back().end(), next->begin(), next->end());
            ++next;
        }
        segments.insert(segments.end(), std::make_move_iterator(next), std::make_move_iterator(fresh.end()));
    }
}

void TTrendWindow::Draw(bool anew)
{
    // Cleared first, so answers that arrive during drawing mark the window again.
    FDirty = false;
    FDrawnAt = QDateTime::currentMSecsSinceEpoch();
    const int columns = Columns();
    if (FLive)
        FollowLive(columns);
    const TShown before = std::move(FShown);
    FShown = {FFromMs, FToMs, columns, FStore->Empty() ? -1 : FStore->LastMs(), LostLinks()};
    const qint64 span = FToMs - FFromMs;
    const qint64 columnMs = span / columns;
    // Following the newest answer by whole columns, the lines keep what they
    // hold and only the newest columns are made again.
    const bool along = !anew && FLive && columns == before.Columns && span == before.ToMs - before.FromMs &&
                       span % columns == 0 && FFromMs >= before.FromMs && (FFromMs - before.FromMs) % columnMs == 0 &&
                       before.LastMs >= FFromMs && FShown.Lost == before.Lost;
    qint64 changedMs = FFromMs;
    if (along) {
        // The start of the column that held the previous newest answer, whose least and greatest
        // values may have changed. Example: start 700128, 429 ms columns, newest at 1000000:
        // 299872/429 = 699 columns, so 999999.
        changedMs = before.FromMs + (before.LastMs - before.FromMs) / columnMs * columnMs;
        // The lines were moved to the plot by the last SetLines and come back here to be extended.
        FLines = Plot->TakeLines();
        Extend(changedMs, columnMs);
    } else {
        MakeLines(columns);
    }
    // Each axis spans every drawn point of its lines, the kept ones included.
    std::vector<std::pair<double, double>> ranges(FAxes.size(), {INFINITY, -INFINITY});
    for (const TTrendPlot::TLine& line : FLines)
        for (const TTrendStore::TSegment& segment : line.Segments)
            for (const QPointF& p : segment) {
                ranges[line.Axis].first = std::min(ranges[line.Axis].first, p.y());
                ranges[line.Axis].second = std::max(ranges[line.Axis].second, p.y());
            }
    FitAxes(ranges);
    // Spans over half a day label days as well as times.
    Plot->SetAxes(FFromMs, FToMs,
                  span > TTrendStore::DayMs / 2 ? QStringLiteral("dd.MM HH:mm") : QStringLiteral("HH:mm:ss"), FAxes);
    // Labels of another width leave the plot another number of columns.
    if (Columns() != columns && !FRedrawing) {
        FRedrawing = true;
        Draw();
        FRedrawing = false;
        return;
    }
    // changedMs goes with the lines: the span start when they were made anew, the first remade
    // column when extended.
    Plot->SetLines(std::move(FLines), FShown.Lost, changedMs);
    if (FCursorMs >= 0)
        SetCursorMs(FCursorMs);
}

std::vector<TTrendPlot::TSpan> TTrendWindow::LostLinks() const
{
    std::vector<TTrendPlot::TSpan> marked;
    const std::vector<TTrendStore::TGap> gaps = FStore->Gaps(FFromMs, FToMs);
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        if (!gaps[g].Lost)
            continue;
        // The last gap is still open when the link is down and it starts at the last answer; it is
        // then drawn to the axis end, or at least from its start.
        const bool open = FStore->LinkDown() && g + 1 == gaps.size() && gaps[g].FromMs == FStore->LastMs();
        marked.emplace_back(gaps[g].FromMs, open ? std::max(FToMs, gaps[g].FromMs) : gaps[g].ToMs);
    }
    return marked;
}

void TTrendWindow::Zoom(double factor, double atX)
{
    // The time under atX stays put. Example: 0 to 60000 with 30000 under the mouse and factor 0.5
    // gives 15000 to 45000.
    const qint64 at = Plot->TimeAt(atX);
    ShowRange(at - qint64(double(at - FFromMs) * factor), at + qint64(double(FToMs - at) * factor));
}

void TTrendWindow::Pan(double dx)
{
    // dx in pixels scaled to time and reversed, so dragging right shows earlier times. Example:
    // 600 px wide, 60000 ms, dx 150 gives -15000.
    const qint64 shift = qint64(-dx / Plot->PlotArea().width() * double(FToMs - FFromMs));
    ShowRange(FFromMs + shift, FToMs + shift);
}

void TTrendWindow::MoveCursor(double x)
{
    const QRect plot = Plot->PlotArea();
    // Outside the plot area the cursor is hidden.
    if (x < plot.left() || x > plot.right()) {
        FCursorMs = -1;
        Plot->SetCursorMs(-1);
        return;
    }
    SetCursorMs(Plot->TimeAt(x));
}

void TTrendWindow::SetCursorMs(qint64 ms)
{
    FCursorMs = ms;
    Plot->SetCursorMs(ms);
    ReadOutLabel->setText(ReadOut());
}

QString TTrendWindow::ReadOut() const
{
    if (FCursorMs < 0)
        return QString();
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(FCursorMs);
    QString text = time.toString(FToMs - FFromMs > TTrendStore::DayMs / 2 ? QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz")
                                                                          : QStringLiteral("HH:mm:ss,zzz"));
    // Gaps touching the cursor's instant. A lost one counts only past its start, or at its start
    // while the link is still down.
    for (const TTrendStore::TGap& gap : FStore->Gaps(FCursorMs, FCursorMs))
        if (gap.Lost && (gap.FromMs < FCursorMs || FStore->LinkDown()))
            return text + QStringLiteral(": нет связи");
    if (FStore->Empty() || FCursorMs < FStore->FirstMs())
        return text + QStringLiteral(": нет данных");
    QStringList parts;
    for (std::size_t s = 0; s < FSeries.size(); ++s) {
        if (!CheckBoxes[s]->isChecked())
            continue;
        const devices::TValueInfo& info = Info(s);
        const TTrendStore::TReading r = FStore->ValueAt(int(s), FCursorMs);
        // A dash where the record has no value; a range low…high where the record is a second's or
        // minute's least and greatest.
        QString value = !r.Valid          ? QStringLiteral("—")
                        : r.Low == r.High ? devices::FormatFixed(r.Low, info.Decimals)
                                          : devices::FormatFixed(r.Low, info.Decimals) + QStringLiteral("…") +
                                                devices::FormatFixed(r.High, info.Decimals);
        if (r.Valid && !info.UnitCaption.isEmpty())
            value += QLatin1Char(' ') + info.UnitCaption;
        parts << info.Caption + QStringLiteral(" ") + value;
    }
    return text + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

// The plot widget as it is now on the screen.
bool TTrendWindow::ExportPng(const QString& path) { return Plot->grab().save(path, "PNG"); }

// Only the ticked series over the shown span. ForEach gives one row per answer and two per second
// or minute (least, greatest).
bool TTrendWindow::ExportCsv(const QString& path)
{
    std::vector<devices::TValueInfo> infos;
    std::vector<std::size_t> shown;
    for (std::size_t s = 0; s < FSeries.size(); ++s)
        if (CheckBoxes[s]->isChecked()) {
            infos.push_back(Info(s));
            shown.push_back(s);
        }
    const devices::TValueCsv csv(infos);
    // QSaveFile writes the target only on commit, so a failed export leaves an existing file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(csv.Header());
    std::vector<devices::TValue> values(shown.size());
    FStore->ForEach(FFromMs, FToMs, [&](qint64 ms, const double* row) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const double v = row[shown[i]];
            // NaN becomes an empty value, so the absent value's cell has no number.
            values[i] = std::isnan(v) ? devices::TValue() : devices::TValue(v);
        }
        file.write(csv.Row(QDateTime::fromMSecsSinceEpoch(ms), values));
    });
    return file.commit();
}

void TTrendWindow::SaveDialog(bool png)
{
    const std::optional<QString> path =
        png ? ui::ExecuteSaveDialog(QStringLiteral("*.png|*.png"), QStringLiteral("png"))
            : ui::ExecuteSaveDialog(QStringLiteral("*.csv|*.csv"), QStringLiteral("csv"));
    // No path means the dialog was cancelled.
    if (!path)
        return;
    if (!(png ? ExportPng(*path) : ExportCsv(*path)))
        ui::ShowError(QStringLiteral("Ошибка записи в файл %1").arg(*path));
}

void TTrendWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Not drawn here: the timer redraws, and the changed column count makes Draw remake every
    // line.
    FDirty = true;
}

void TTrendWindow::keyPressEvent(QKeyEvent* event)
{
    const double centre = Plot->PlotArea().center().x();
    switch (event->key()) {
    // Key_Equal is the same key as plus without Shift. Zoom and Pan end in ShowRange, which holds
    // the axis still.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        Zoom(0.5, centre);
        break;
    case Qt::Key_Minus:
        Zoom(2.0, centre);
        break;
    case Qt::Key_Left:
        // A quarter of the plot width, a quarter of the span.
        Pan(Plot->PlotArea().width() / 4.0);
        break;
    case Qt::Key_Right:
        Pan(-Plot->PlotArea().width() / 4.0);
        break;
    case Qt::Key_End:
        SetLive(true);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
