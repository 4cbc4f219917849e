#include "app/TrendWindow.h"

#include "devices/DeviceKind.h"
#include "devices/ValueCsv.h"
#include "ui/Dialogs.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxShownAtStart = 8;
constexpr qint64 ShortestSpanMs = 1000;

const char* const Palette[] = {"#1f5fbf", "#c62828", "#2e7d32", "#ef6c00", "#6a1b9a", "#00838f",
                               "#795548", "#ad1457", "#558b2f", "#283593", "#616161", "#9e7c00"};

QString DecimalText(double value, int decimals)
{
    QString text = QString::number(value, 'f', std::clamp(decimals, 0, 9));
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace

TTrendView::TTrendView(QChart* chart, QWidget* parent) : QChartView(chart, parent)
{
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing, false);
    setFocusPolicy(Qt::NoFocus);
}

void TTrendView::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        emit Zoomed(std::pow(0.8, steps), event->position().x());
    event->accept();
}

void TTrendView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FDragging = true;
        FLastX = event->position().x();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void TTrendView::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (FDragging && x != FLastX) {
        emit Panned(x - FLastX);
        FLastX = x;
    }
    emit CursorMoved(x);
    event->accept();
}

void TTrendView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FDragging = false;
        unsetCursor();
    }
    event->accept();
}

void TTrendView::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit BackToLive();
    event->accept();
}

void TTrendView::leaveEvent(QEvent* event)
{
    emit CursorMoved(-1);
    QChartView::leaveEvent(event);
}

const std::vector<qint64>& TTrendWindow::Spans()
{
    static const std::vector<qint64> spans{60'000, 5 * 60'000, 15 * 60'000, 60 * 60'000, All};
    return spans;
}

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
            Draw();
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

    Chart = new QChart;
    Chart->legend()->hide();
    Chart->setAnimationOptions(QChart::NoAnimation);
    Chart->setMargins(QMargins(4, 4, 4, 4));
    Chart->setBackgroundRoundness(0);
    Chart->setLocalizeNumbers(true);
    Chart->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    FTimeAxis = new QDateTimeAxis;
    FTimeAxis->setTitleText(QStringLiteral("Время"));
    FTimeAxis->setTickCount(6);
    Chart->addAxis(FTimeAxis, Qt::AlignBottom);
    FCursorLine = new QGraphicsLineItem(Chart);
    FCursorLine->setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
    FCursorLine->setZValue(20);
    FCursorLine->hide();
    View = new TTrendView(Chart, this);
    View->setObjectName(QStringLiteral("TrendView"));
    View->setMinimumSize(400, 300);
    middle->addWidget(View, 1);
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
        auto* key = new QShortcut(QKeySequence(Qt::Key_1 + i), this);
        connect(key, &QShortcut::activated, SpanBox, [this, i] { SpanBox->setCurrentIndex(i); });
    }
    connect(SpanBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetSpan(Spans()[std::size_t(std::clamp(index, 0, int(Spans().size()) - 1))]); });
    connect(PauseButton, &QPushButton::toggled, this, [this](bool paused) { SetLive(!paused); });
    connect(PngButton, &QPushButton::clicked, this, [this] { SaveDialog(true); });
    connect(CsvButton, &QPushButton::clicked, this, [this] { SaveDialog(false); });
    connect(View, &TTrendView::Zoomed, this, [this](double factor, double x) { Zoom(factor, x); });
    connect(View, &TTrendView::Panned, this, [this](double dx) { Pan(dx); });
    connect(View, &TTrendView::CursorMoved, this, [this](double x) { MoveCursor(x); });
    connect(View, &TTrendView::BackToLive, this, [this] { SetLive(true); });
    // The marks follow the plot area when the axes' labels or the window change its size.
    connect(Chart, &QChart::plotAreaChanged, this, [this] {
        DrawGaps();
        if (FCursorMs >= 0)
            SetCursorMs(FCursorMs);
        FDirty = true;
    });
}

void TTrendWindow::Reset(devices::TDeviceKind kind, const QByteArray& number)
{
    FKind = kind;
    FNumber = number;
    setWindowTitle(QStringLiteral("Тренды — %1%2")
                       .arg(devices::KindListName(kind),
                            number.isEmpty() ? QString() : QLatin1Char(' ') + QString::fromLatin1(number)));
    Rebuild();
}

const devices::TValueInfo& TTrendWindow::Info(std::size_t series) const
{
    return devices::ValueInfos(FKind, devices::TItem::Status)[FNumeric[series]];
}

QString TTrendWindow::UnitOf(std::size_t series) const { return Info(series).UnitCaption; }

void TTrendWindow::Rebuild()
{
    for (TSeries& s : FSeries)
        for (QLineSeries* line : s.Lines) {
            Chart->removeSeries(line);
            delete line;
        }
    FSeries.clear();
    for (QCheckBox* box : CheckBoxes)
        delete box;
    CheckBoxes.clear();
    while (QLayoutItem* item = FBoxes->takeAt(0))
        delete item;
    FNumeric.clear();
    const auto& infos = devices::ValueInfos(FKind, devices::TItem::Status);
    for (std::size_t i = 0; i < infos.size(); ++i)
        if (infos[i].Kind == devices::TValueKind::Number)
            FNumeric.push_back(i);
    FStore = std::make_unique<TTrendStore>(int(FNumeric.size()));
    FRow.assign(FNumeric.size(), 0);
    // Those with a unit first: counts and codes are rarely what a trend is for.
    int withUnit = 0;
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
        box->setChecked(wanted && shown < MaxShownAtStart);
        shown += box->isChecked();
        connect(box, &QCheckBox::toggled, this, [this] { PlaceAxes(); });
        FBoxes->addWidget(box);
        CheckBoxes.push_back(box);
    }
    FBoxes->addStretch(1);
    // Every caption whole, without a scroll bar across.
    int widest = 0;
    for (QCheckBox* box : CheckBoxes)
        widest = std::max(widest, box->sizeHint().width());
    FBoxScroller->setFixedWidth(widest + 2 * FBoxScroller->frameWidth() + FBoxes->contentsMargins().left() +
                                FBoxes->contentsMargins().right() +
                                FBoxScroller->verticalScrollBar()->sizeHint().width());
    FCursorMs = -1;
    FCursorLine->hide();
    PlaceAxes();
}

void TTrendWindow::PlaceAxes()
{
    for (TSeries& s : FSeries) {
        for (QLineSeries* line : s.Lines) {
            Chart->removeSeries(line);
            delete line;
        }
        s.Lines.clear();
    }
    for (auto& [unit, axis] : FUnitAxes) {
        Chart->removeAxis(axis);
        delete axis;
    }
    FUnitAxes.clear();
    for (std::size_t s = 0; s < FSeries.size(); ++s) {
        if (!CheckBoxes[s]->isChecked())
            continue;
        const QString unit = UnitOf(s);
        const auto found =
            std::find_if(FUnitAxes.begin(), FUnitAxes.end(), [&](const auto& a) { return a.first == unit; });
        if (found != FUnitAxes.end())
            continue;
        auto* axis = new QValueAxis;
        axis->setTitleText(unit.isEmpty() ? QStringLiteral("без единиц") : unit);
        axis->setTickCount(6);
        axis->setLabelFormat(QStringLiteral("%.4g"));
        // One unit's axis left, the next right, and so on.
        Chart->addAxis(axis, FUnitAxes.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        FUnitAxes.emplace_back(unit, axis);
    }
    Draw();
}

void TTrendWindow::Add(const QDateTime& time, const std::vector<devices::TValue>& values)
{
    // Held still, new answers change nothing shown until the axis moves.
    for (std::size_t s = 0; s < FNumeric.size(); ++s) {
        const std::size_t v = FNumeric[s];
        const double* n = v < values.size() ? std::get_if<double>(&values[v]) : nullptr;
        FRow[s] = n ? *n : std::nan("");
    }
    FStore->Add(time.toMSecsSinceEpoch(), FRow.data());
    FDirty = FDirty || FLive;
}

void TTrendWindow::LinkLost(const QDateTime& time)
{
    FStore->MarkLost(time.toMSecsSinceEpoch());
    FDirty = true;
}

void TTrendWindow::SetSpan(qint64 spanMs)
{
    FSpanMs = spanMs;
    const auto at = std::find(Spans().begin(), Spans().end(), spanMs);
    if (at != Spans().end()) {
        const QSignalBlocker quiet(SpanBox);
        SpanBox->setCurrentIndex(int(at - Spans().begin()));
    }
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
    if (toMs - fromMs < ShortestSpanMs) {
        const qint64 middle = fromMs + (toMs - fromMs) / 2;
        fromMs = middle - ShortestSpanMs / 2;
        toMs = fromMs + ShortestSpanMs;
    }
    FFromMs = fromMs;
    FToMs = toMs;
    FLive = false;
    {
        const QSignalBlocker quiet(PauseButton);
        PauseButton->setChecked(true);
    }
    Draw();
}

void TTrendWindow::Refresh() { Draw(); }

qint64 TTrendWindow::ColumnMs() const { return (FToMs - FFromMs) / std::max(50, int(Chart->plotArea().width())); }

void TTrendWindow::FollowLive()
{
    FToMs = FStore->Empty() ? QDateTime::currentMSecsSinceEpoch() : FStore->LastMs();
    FFromMs = FSpanMs == All && !FStore->Empty() ? FStore->FirstMs() : FToMs - (FSpanMs == All ? 60'000 : FSpanMs);
    // Shorter than the span, the line grows from the left as on a chart recorder.
    if (FSpanMs != All && !FStore->Empty() && FFromMs < FStore->FirstMs()) {
        FFromMs = FStore->FirstMs();
        FToMs = FFromMs + FSpanMs;
    }
    if (FToMs - FFromMs < ShortestSpanMs)
        FFromMs = FToMs - ShortestSpanMs;
}

// Each unit's axis over what its lines hold now.
void TTrendWindow::FitAxes(const std::vector<std::pair<double, double>>& ranges)
{
    for (std::size_t a = 0; a < FUnitAxes.size(); ++a) {
        auto [low, high] = ranges[a];
        if (low > high) {
            low = 0;
            high = 1;
        }
        const double pad = high > low ? (high - low) * 0.05 : std::max(std::fabs(high) * 0.05, 0.5);
        QValueAxis* axis = FUnitAxes[a].second;
        // Kept while the values stay well inside it, so the labels stand still.
        const double inner = (axis->max() - axis->min()) * 0.02;
        if (low - pad < axis->min() || high + pad > axis->max() ||
            (axis->max() - axis->min()) > 3 * (high - low + 2 * pad) || low - axis->min() < inner ||
            axis->max() - high < inner) {
            axis->setRange(low - pad, high + pad);
            axis->applyNiceNumbers();
        }
    }
}

void TTrendWindow::Draw()
{
    FDirty = false;
    FDrawnAt = QDateTime::currentMSecsSinceEpoch();
    if (FLive)
        FollowLive();
    const qint64 from = FFromMs;
    const qint64 to = FToMs;
    const int columns = std::max(50, int(Chart->plotArea().width()));

    // The chart works out a line's whole shape again whenever its points or one of
    // its axes change: the lines are emptied while the axes move, then filled
    // once with their new points.
    std::vector<std::pair<double, double>> ranges(FUnitAxes.size(), {INFINITY, -INFINITY});
    std::vector<std::vector<TTrendStore::TSegment>> lines(FSeries.size());
    std::vector<std::size_t> axisOf(FSeries.size(), 0);
    for (std::size_t s = 0; s < FSeries.size(); ++s) {
        for (QLineSeries* line : FSeries[s].Lines)
            if (line->count() > 0)
                line->clear();
        if (!CheckBoxes[s]->isChecked())
            continue;
        const auto axis =
            std::find_if(FUnitAxes.begin(), FUnitAxes.end(), [&](const auto& a) { return a.first == UnitOf(s); });
        axisOf[s] = std::size_t(axis - FUnitAxes.begin());
        lines[s] = FStore->Decimated(int(s), from, to, columns);
        for (const TTrendStore::TSegment& segment : lines[s])
            for (const QPointF& p : segment) {
                ranges[axisOf[s]].first = std::min(ranges[axisOf[s]].first, p.y());
                ranges[axisOf[s]].second = std::max(ranges[axisOf[s]].second, p.y());
            }
    }
    const QString format =
        to - from > TTrendStore::DayMs / 2 ? QStringLiteral("dd.MM HH:mm") : QStringLiteral("HH:mm:ss");
    if (FTimeAxis->format() != format)
        FTimeAxis->setFormat(format);
    FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    FitAxes(ranges);
    for (std::size_t s = 0; s < FSeries.size(); ++s) {
        TSeries& series = FSeries[s];
        if (!CheckBoxes[s]->isChecked())
            continue;
        while (series.Lines.size() < lines[s].size()) {
            auto* line = new QLineSeries;
            line->setName(CheckBoxes[s]->text());
            // A hairline: wider pens go through the stroker, which costs many times more.
            QPen pen(series.Color, 1);
            pen.setCosmetic(true);
            line->setPen(pen);
            Chart->addSeries(line);
            line->attachAxis(FTimeAxis);
            line->attachAxis(FUnitAxes[axisOf[s]].second);
            series.Lines.push_back(line);
        }
        for (std::size_t i = 0; i < lines[s].size(); ++i)
            series.Lines[i]->replace(QList<QPointF>(lines[s][i].begin(), lines[s][i].end()));
    }
    DrawGaps();
    if (FCursorMs >= 0)
        SetCursorMs(FCursorMs);
}

void TTrendWindow::DrawGaps()
{
    for (QGraphicsRectItem* item : FGapItems)
        delete item;
    for (QGraphicsSimpleTextItem* item : FGapLabels)
        delete item;
    FGapItems.clear();
    FGapLabels.clear();
    FMarked.clear();
    const QRectF plot = Chart->plotArea();
    const qint64 span = std::max<qint64>(1, FToMs - FFromMs);
    const std::vector<TTrendStore::TGap> gaps = FStore->Gaps(FFromMs, FToMs);
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        if (!gaps[g].Lost)
            continue;
        const bool open = FStore->LinkDown() && g + 1 == gaps.size() && gaps[g].FromMs == FStore->LastMs();
        const qint64 from = std::max(gaps[g].FromMs, FFromMs);
        const qint64 to = open ? FToMs : std::min(gaps[g].ToMs, FToMs);
        FMarked.emplace_back(from, to);
        const double left = plot.left() + double(from - FFromMs) / double(span) * plot.width();
        const double right = plot.left() + double(to - FFromMs) / double(span) * plot.width();
        auto* rect = new QGraphicsRectItem(QRectF(left, plot.top(), std::max(2.0, right - left), plot.height()), Chart);
        rect->setPen(Qt::NoPen);
        rect->setBrush(QColor(200, 40, 40, 40));
        rect->setZValue(10);
        rect->setToolTip(QStringLiteral("Нет связи %1 с").arg(DecimalText((to - from) / 1000.0, 1)));
        FGapItems.push_back(rect);
        auto* label = new QGraphicsSimpleTextItem(QStringLiteral("нет связи"), Chart);
        label->setBrush(QColor(160, 20, 20));
        label->setFont(font());
        if (label->boundingRect().width() + 4 > right - left) {
            label->hide();
        }
        label->setPos(left + 2, plot.top() + 2);
        label->setZValue(11);
        FGapLabels.push_back(label);
    }
}

qint64 TTrendWindow::TimeAt(double xInView) const
{
    const QPointF inChart = Chart->mapFromScene(View->mapToScene(QPoint(int(xInView), 0)));
    const QRectF plot = Chart->plotArea();
    if (plot.width() <= 0)
        return FFromMs;
    return FFromMs + qint64((inChart.x() - plot.left()) / plot.width() * double(FToMs - FFromMs));
}

void TTrendWindow::Zoom(double factor, double atX)
{
    const qint64 at = TimeAt(atX);
    ShowRange(at - qint64(double(at - FFromMs) * factor), at + qint64(double(FToMs - at) * factor));
}

void TTrendWindow::Pan(double dx)
{
    const double width = std::max(1.0, Chart->plotArea().width());
    const qint64 shift = qint64(-dx / width * double(FToMs - FFromMs));
    ShowRange(FFromMs + shift, FToMs + shift);
}

void TTrendWindow::MoveCursor(double x)
{
    const QPointF inChart = Chart->mapFromScene(View->mapToScene(QPoint(int(x), 0)));
    if (x < 0 || !Chart->plotArea().contains(QPointF(inChart.x(), Chart->plotArea().center().y()))) {
        FCursorMs = -1;
        FCursorLine->hide();
        return;
    }
    SetCursorMs(TimeAt(x));
}

void TTrendWindow::SetCursorMs(qint64 ms)
{
    FCursorMs = ms;
    const QRectF plot = Chart->plotArea();
    const double x = plot.left() + double(ms - FFromMs) / double(std::max<qint64>(1, FToMs - FFromMs)) * plot.width();
    FCursorLine->setLine(x, plot.top(), x, plot.bottom());
    FCursorLine->setVisible(ms >= FFromMs && ms <= FToMs);
    ReadOutLabel->setText(ReadOut());
}

QString TTrendWindow::ReadOut() const
{
    if (FCursorMs < 0)
        return QString();
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(FCursorMs);
    QString text = time.toString(FToMs - FFromMs > TTrendStore::DayMs / 2 ? QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz")
                                                                          : QStringLiteral("HH:mm:ss,zzz"));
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
        QString value = !r.Valid          ? QStringLiteral("—")
                        : r.Low == r.High ? DecimalText(r.Low, info.Decimals)
                                          : DecimalText(r.Low, info.Decimals) + QStringLiteral("…") +
                                                DecimalText(r.High, info.Decimals);
        if (r.Valid && !info.UnitCaption.isEmpty())
            value += QLatin1Char(' ') + info.UnitCaption;
        parts << info.Caption + QStringLiteral(" ") + value;
    }
    return text + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

bool TTrendWindow::ExportPng(const QString& path) { return View->grab().save(path, "PNG"); }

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(csv.Header());
    std::vector<devices::TValue> values(shown.size());
    FStore->ForEach(FFromMs, FToMs, [&](qint64 ms, const double* row) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const double v = row[shown[i]];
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
    if (!path)
        return;
    if (!(png ? ExportPng(*path) : ExportCsv(*path)))
        ui::ShowError(QStringLiteral("Ошибка записи в файл %1").arg(*path));
}

void TTrendWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FDirty = true;
}

void TTrendWindow::keyPressEvent(QKeyEvent* event)
{
    const double centre = View->width() / 2.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        Zoom(0.5, centre);
        break;
    case Qt::Key_Minus:
        Zoom(2.0, centre);
        break;
    case Qt::Key_Left:
        Pan(Chart->plotArea().width() / 4);
        break;
    case Qt::Key_Right:
        Pan(-Chart->plotArea().width() / 4);
        break;
    case Qt::Key_End:
        SetLive(true);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
