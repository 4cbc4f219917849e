// The window thread's work per exchange, for bench/callgrind.sh to count: the
// program polls "Сельта" 001 on zorvex-sim at 4800 bit/s with its window shown
// (offscreen), and once the log is full, callgrind's counts are zeroed as one
// request goes out and dumped as a later one does, so the dump holds whole
// exchanges. Run under valgrind only; Qt's own arguments such as -style pass.
// Run: bench/callgrind.sh
#include "BenchSupport.h"

#include "port/BCPort.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QEventLoop>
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
    const int exchanges = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (!RUNNING_ON_VALGRIND)
        std::fprintf(stderr, "not under valgrind: nothing is counted (run bench/callgrind.sh)\n");
    QTemporaryDir dir;
    SetVirtualPortDirectory(dir.path());
    Simulator sim(dir.path(), {"--baud", "4800"});
    TMeasuredForm form(exchanges);
    form.show();
    ReadyToPollSelta(form, sim.Link, 1);
    form.Button1->click();
    // The log full and scrolling, as in polling that goes on; slow under
    // valgrind, hence the generous limits.
    RunEventsUntil([&] { return form.Engine().ResponseCount() > TForm1::MemoLines / 2; }, 600000);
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
