// The simulator's fault states as the real panels show them, with a cycle of
// three seconds in place of a minute.
#include "support/ProgramFixture.h"

#include "devices/Olvin4.h"
#include "panels/Olvin4.h"
#include "panels/Olvin_3.h"
#include "panels/Torvis.h"
#include "panels/selta_panel.h"

#include <QLabel>

namespace {

using devices::TDeviceKind;

// Starts the program against a simulator whose values keep changing, cycling through its fault
// states every three seconds.
class MovingValuesTest : public ProgramTest {
protected:
    template <class TPanel> TPanel* StartMoving(TDeviceKind kind)
    {
        // KindIndex maps the device kind to the index that Start selects.
        Start(devices::KindIndex(kind), {"--cycle", "3"});
        // A start that failed to create the form gives a null panel, which the tests check for,
        // rather than a crash.
        return qobject_cast<TPanel*>(form ? form->CurrentPanel() : nullptr);
    }
    // Every condition holds at some moment, each in its turn.
    void ExpectEach(const std::vector<std::pair<QString, std::function<bool()>>>& states)
    {
        // States are awaited in order. Each has up to ten seconds, which covers more than one
        // three-second cycle.
        for (const auto& [name, holds] : states) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(WaitFor(holds, 10000));
        }
        // Once every state has been seen, the exchange must have had no errors and raised no
        // messages.
        EXPECT_EQ(form->Engine().ErrorCount(), 0);
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
    }
};

// A fault is shown as a red base colour on the field.
bool Red(const QLineEdit* field) { return field->palette().color(QPalette::Base) == QColor(Qt::red); }

TEST_F(MovingValuesTest, Olvin3mShowsEachAlarm)
{
    auto* panel = StartMoving<TOlvin_3m>(TDeviceKind::Olvin3M);
    ASSERT_NE(panel, nullptr);
    std::vector<std::pair<QString, std::function<bool()>>> states;
    // The state field must show each alarm text at some moment, and then the running text.
    for (const QString text : {"Авария по току", "Авария по напряжению", "Авария по давлению", "Авария по уровню",
                               "Отключение по сухому ходу", "Двигатель работает"})
        states.emplace_back(text, [panel, text] { return panel->Edit4->text() == text; });
    ExpectEach(states);
}

TEST_F(MovingValuesTest, SeltaShowsTheDepressurisationOfEachChannel)
{
    auto* panel = StartMoving<TSelta>(TDeviceKind::Selta);
    ASSERT_NE(panel, nullptr);
    // A channel's label is visible while that channel is depressurised. Both hidden means both
    // channels are sealed.
    ExpectEach({{"channel 1", [panel] { return panel->Label3->isVisibleTo(panel); }},
                {"channel 2", [panel] { return panel->Label4->isVisibleTo(panel); }},
                {"both sealed",
                 [panel] { return !panel->Label3->isVisibleTo(panel) && !panel->Label4->isVisibleTo(panel); }}});
}

TEST_F(MovingValuesTest, Olvin4ShowsEachStateCode)
{
    auto* panel = StartMoving<TOLVIN4>(TDeviceKind::Olvin4);
    ASSERT_NE(panel, nullptr);
    std::vector<std::pair<QString, std::function<bool()>>> states;
    for (const char* code : {"-001", "-002", "-003", "-004"}) {
        // The expected texts come from the same function that the panel uses to turn a state code
        // into text.
        const QString text = olvin4::ChannelStateText(code);
        states.emplace_back(text, [panel, text] {
            int shown = 0;
            // Any label on the panel may show the state, so the check counts matches across all of
            // them.
            for (const QLabel* label : panel->findChildren<QLabel*>())
                shown += label->text() == text;
            return shown > 0;
        });
    }
    ExpectEach(states);
}

TEST_F(MovingValuesTest, TorvisShowsRedFieldsForEachFault)
{
    auto* panel = StartMoving<TTORVIS_form>(TDeviceKind::Torvis);
    ASSERT_NE(panel, nullptr);
    // The final check requires the fields to be clear at the same moment.
    ExpectEach({{"sensor fault high", [panel] { return Red(panel->Edit3); }},
                {"sensor fault low", [panel] { return Red(panel->Edit4); }},
                {"above the alarm level", [panel] { return Red(panel->Edit5); }},
                {"below the alarm level", [panel] { return Red(panel->Edit6); }},
                {"all clear", [panel] { return !Red(panel->Edit3) && !Red(panel->Edit6) && !Red(panel->Edit1); }}});
}

} // namespace
