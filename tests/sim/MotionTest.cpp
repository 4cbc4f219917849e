#include "sim/Motion.h"
#include "devices/Frame.h"
#include "devices/Values.h"
#include "sim/Bus.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using devices::TDeviceKind;

// The texts and flags a value took over a run, as a set of its readings.
QString Reading(const devices::TValue& value)
{
    if (const QString* s = std::get_if<QString>(&value))
        return *s;
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? "да" : "нет";
    if (const double* d = std::get_if<double>(&value))
        return QString::number(*d);
    return "—";
}

struct TRun {
    std::map<QString, QSet<QString>> Seen; // key: the readings it took
    std::map<QString, QString> Last;       // key: its reading at the end
};

// A minute of polling each model at ten answers a second, on a clock moved by hand.
TRun Poll(bool still, qint64 minutes = 1)
{
    qint64 now = 0;
    sim::TMotion motion(60'000, [&] { return now; });
    sim::TBus bus;
    for (const auto& d : sim::DefaultDevices())
        bus.Add(d.Model, d.Address);
    if (still)
        for (const auto& d : bus.Devices())
            d->SetLive(false);
    else
        bus.SetBeforeAnswer([&](sim::TDevice& d, const QByteArray& body) { motion.BeforeAnswer(d, body); });
    TRun run;
    for (; now < minutes * 60'000; now += 100)
        for (const auto& d : bus.Devices()) {
            const QByteArray request = devices::MakeFrame(d->Prefix() + d->Address() + 'T');
            const QByteArray frame = bus.Feed(request).mid(request.size()).chopped(1);
            const auto values = devices::DecodeValues(d->Model(), devices::TItem::Status, frame);
            EXPECT_TRUE(values) << frame.constData();
            const auto& infos = devices::ValueInfos(d->Model(), devices::TItem::Status);
            for (std::size_t i = 0; values && i < infos.size(); ++i) {
                const QString key = devices::KindTag(d->Model()) + ":" + infos[i].Key;
                run.Seen[key].insert(Reading((*values)[i]));
                run.Last[key] = Reading((*values)[i]);
            }
        }
    return run;
}

// Within a minute of polling every model shows each of its fault states, and
// is back to normal after each; kept still, nothing moves.
TEST(MotionTest, AMinuteOfPollingShowsEveryFaultStateOfEachModel)
{
    const TRun moving = Poll(false);
    const TRun still = Poll(true);
    struct Row {
        QString Key;
        QSet<QString> Moving;
        QString Normal;
    };
    const Row rows[] = {
        {"OV3:state",
         {"Двигатель работает", "Авария по току", "Авария по напряжению", "Авария по давлению", "Авария по уровню",
          "Отключение по сухому ходу"},
         "Двигатель работает"},
        {"SLT:ch1_depressurised", {"да", "нет"}, "нет"},
        {"SLT:ch2_depressurised", {"да", "нет"}, "нет"},
        {"OV4:ch5_state",
         {"—", "Ток ниже минимального", "Интегральная защита", "Ток больше максимального", "Ошибка контроля нории"},
         "—"},
        {"TRV:a3_state", {"Нет ошибки", "Отказ датчика (ток > максимального)"}, "Нет ошибки"},
        {"TRV:a4_state", {"Нет ошибки", "Отказ датчика (ток < минимального)"}, "Нет ошибки"},
        {"TRV:a5_state", {"Нет ошибки", "Значение выше максимального"}, "Нет ошибки"},
        {"TRV:a6_state", {"Нет ошибки", "Значение ниже минимального"}, "Нет ошибки"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Key.toStdString());
        EXPECT_EQ(moving.Seen.at(row.Key), row.Moving);
        EXPECT_EQ(moving.Last.at(row.Key), row.Normal);
        EXPECT_EQ(still.Seen.at(row.Key), QSet<QString>{row.Normal});
    }
    // Values drift while moving; still, each keeps one reading.
    for (const char* key : {"OV3:pressure", "SLT:ch1_current", "OV4:ch1_value", "TRV:a1_value"}) {
        SCOPED_TRACE(key);
        EXPECT_GT(moving.Seen.at(key).size(), 5);
        EXPECT_EQ(still.Seen.at(key).size(), 1);
    }
    // The pump stops during an alarm and runs again after it: a step each way.
    EXPECT_TRUE(moving.Seen.at("OV3:current_a").contains("0"));
}

} // namespace
