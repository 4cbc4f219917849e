#pragma once

#include "app/TrendPlot.h"
#include "app/TrendStore.h"
#include "devices/Values.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "Тренды — <модель> <номер>": the numeric values of the current model's
// status answers over time, one series a value with its caption and unit,
// chosen by check boxes, those of one unit on one axis.
class TTrendWindow final : public QWidget {
    Q_OBJECT
public:
    TTrendWindow(devices::TDeviceKind kind, const QByteArray& number, QWidget* parent = nullptr);
    ~TTrendWindow() override;

    // Spans of the time axis; All shows everything kept.
    static constexpr qint64 All = 0;
    static const std::vector<qint64>& Spans();

    // A status answer's values, in the order of the model's description.
    void Add(const QDateTime& time, const std::vector<devices::TValue>& values);
    void LinkLost(const QDateTime& time);
    // Another model or device: everything starts afresh.
    void Reset(devices::TDeviceKind kind, const QByteArray& number);

    devices::TDeviceKind Kind() const { return FKind; }
    QByteArray Number() const { return FNumber; }
    const TTrendStore& Store() const { return *FStore; }
    // The numeric values, by index of the model's description.
    const std::vector<std::size_t>& SeriesValues() const { return FNumeric; }

    // The time axis: following the newest answer over a span, or held still.
    void SetSpan(qint64 spanMs);
    void SetLive(bool live);
    bool Live() const { return FLive; }
    // Holds the axis on [fromMs, toMs] (zoom and pan end here).
    void ShowRange(qint64 fromMs, qint64 toMs);
    qint64 FromMs() const { return FFromMs; }
    qint64 ToMs() const { return FToMs; }
    // Draws now what came since the last drawing.
    void Refresh();

    // The cursor at a time, and what it reads there.
    void SetCursorMs(qint64 ms);
    QString ReadOut() const;

    // The lost links drawn over the shown span, as [from, to] in ms.
    std::vector<std::pair<qint64, qint64>> MarkedGaps() const { return Plot->LostLinks(); }

    bool ExportPng(const QString& path);
    bool ExportCsv(const QString& path);

    static constexpr int RefreshMs = 1000; // the shortest time between two drawings

    TTrendPlot* Plot = nullptr;
    QComboBox* SpanBox = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* PngButton = nullptr;
    QPushButton* CsvButton = nullptr;
    QLabel* ReadOutLabel = nullptr;
    std::vector<QCheckBox*> CheckBoxes; // one per numeric value

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TSeries {
        std::size_t Value = 0; // index in the model's description
        QColor Color;
    };
    void Build();
    void Rebuild();
    void PlaceAxes();
    // The shown span follows the newest answer, in whole columns.
    void FollowLive(int columns);
    void FitAxes(const std::vector<std::pair<double, double>>& ranges);
    // Anew, or only what came since the last drawing where the lines allow.
    void Draw(bool anew = true);
    int Columns() const;
    // The shown series over the shown span, in columns.
    void MakeLines(int columns);
    // The lines after the span moved on by whole columns: what left it goes,
    // and the columns from changedMs on are made again.
    void Extend(qint64 changedMs, qint64 columnMs);
    std::vector<TTrendPlot::TSpan> LostLinks() const;
    void Zoom(double factor, double atX);
    void Pan(double dx);
    void MoveCursor(double x);
    qint64 ColumnMs() const;
    const devices::TValueInfo& Info(std::size_t series) const;
    QString UnitOf(std::size_t series) const;
    void SaveDialog(bool png);

    devices::TDeviceKind FKind = devices::TDeviceKind::None;
    QByteArray FNumber;
    std::vector<std::size_t> FNumeric;
    std::unique_ptr<TTrendStore> FStore;
    std::vector<TSeries> FSeries;
    std::vector<double> FRow;
    // The units of the shown series, each with its axis.
    std::vector<QString> FUnits;
    std::vector<TTrendPlot::TAxis> FAxes;
    QVBoxLayout* FBoxes = nullptr;
    QWidget* FBoxPanel = nullptr;
    QScrollArea* FBoxScroller = nullptr;
    QTimer FTimer;
    bool FDirty = false;
    qint64 FDrawnAt = 0;
    bool FLive = true;
    qint64 FSpanMs = 5 * 60'000;
    qint64 FFromMs = 0;
    qint64 FToMs = 0;
    qint64 FCursorMs = -1;
    // What the lines were made for.
    struct TShown {
        qint64 FromMs = 0;
        qint64 ToMs = 0;
        int Columns = 0;
        qint64 LastMs = -1; // the newest answer they hold
        std::vector<TTrendPlot::TSpan> Lost;
    };
    TShown FShown;
    std::vector<TTrendPlot::TLine> FLines; // being made; the plot keeps them between drawings
    std::vector<std::size_t> FLineSeries; // the series of each line
    bool FRedrawing = false;
};
