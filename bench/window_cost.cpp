// The window thread's work per exchange, for bench/callgrind.sh to count: the
// program polls "Сельта" 001 on zorvex-sim at 4800 bit/s with its window shown
// (offscreen), and once the log is full, callgrind's counts are zeroed as one
// request goes out and dumped as a later one does, so the dump holds whole
// exchanges. Run under valgrind only; Qt's own arguments such as -style pass.
//   window_cost EXCHANGES [--baud 19200] [--trends MINUTES]
// --trends opens the trend window on its 8 series after an hour of answers,
// its time axis over MINUTES (0: everything).
// Run: bench/callgrind.sh
#include "BenchSupport.h"

#include "app/ServiceTools.h"
#include "port/BCPort.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <valgrind/callgrind.h>

namespace {

// The window, marking the request that opens the measured stretch and the one
// that ends it; what lies between is exchanges whole.
class TMeasuredForm final : public TForm1 {
public:
    explicit TMeasuredForm(int exchanges) : FExchanges(exchanges) {}

    // Zeroes the counts at the first request from now on.
    // Runs the event loop until the stretch is measured: a loop of its own
    // with no tick, whose wake-ups would be counted with the exchanges.
    void Measure()
    {
        FArmed = true;
        QTimer::singleShot(20 * 60 * 1000, &FLoop, &QEventLoop::quit);
        FLoop.exec();
    }
    bool Done() const { return FDone; }
    int Responses() const { return FResponses; }
    int Errors() const { return FErrors; }

    void SendRequest(const QByteArray& request) override
    {
        if (FArmed && FSent == 0) {
            FResponsesAtStart = Engine().ResponseCount();
            FErrorsAtStart = Engine().ErrorCount();
            CALLGRIND_ZERO_STATS;
        }
        if (FArmed && FSent++ == FExchanges) {
            CALLGRIND_DUMP_STATS_AT("measured");
            FArmed = false;
            FDone = true;
            FResponses = Engine().ResponseCount() - FResponsesAtStart;
            FErrors = Engine().ErrorCount() - FErrorsAtStart;
            QMetaObject::invokeMethod(&FLoop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        TForm1::SendRequest(request);
    }

private:
    QEventLoop FLoop;
    int FExchanges;
    bool FArmed = false;
    bool FDone = false;
    int FSent = 0;
    int FResponsesAtStart = 0;
    int FErrorsAtStart = 0;
    int FResponses = 0;
    int FErrors = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int exchanges = args.size() > 1 ? std::max(1, args[1].toInt()) : 60;
    const auto option = [&](const char* name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    const QString baud = option("--baud").isEmpty() ? QStringLiteral("4800") : option("--baud");
    const QString trends = option("--trends");
    if (!RUNNING_ON_VALGRIND)
        std::fprintf(stderr, "not under valgrind: nothing is counted (run bench/callgrind.sh)\n");
    QTemporaryDir dir;
    SetVirtualPortDirectory(dir.path());
    // Values held still, so that what the trend window draws does not depend on the run.
    Simulator sim(dir.path(), {"--baud", baud, "--still"});
    TMeasuredForm form(exchanges);
    form.show();
    ReadyToPollSelta(form, sim.Link, form.ComboBox2->findText(baud));
    form.Button1->click();
    // The log full and scrolling, as in polling that goes on; slow under
    // valgrind, hence the generous limits.
    RunEventsUntil([&] { return form.Engine().ResponseCount() > TForm1::MemoLines / 2; }, 600000);
    if (!trends.isEmpty()) {
        form.FTools->OpenTrends();
        TTrendWindow& window = *form.FTools->Trends();
        FillTrends(window, QDateTime::currentMSecsSinceEpoch(), TTrendStore::HourMs, 40);
        window.SetSpan(trends.toInt() * 60'000);
        RunEventsUntil([] { return false; }, 2000);
    }
    CALLGRIND_START_INSTRUMENTATION;
    form.Measure();
    form.Button1->click();
    if (!form.Done()) {
        std::fprintf(stderr, "the measured stretch did not end: %d answers in all\n", form.Engine().ResponseCount());
        return 1;
    }
    // The script divides the dump by the requests; the answers and timeouts
    // tell whether each request met its answer.
    std::printf("style %s\nrequests %d\nanswers %d\ntimeouts %d\n", qPrintable(QApplication::style()->name()),
                exchanges, form.Responses(), form.Errors());
    return 0;
}
