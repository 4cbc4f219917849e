// The real program's parts against zorvex-sim over a pseudo-terminal.
#include "support/ProgramFixture.h"

#include "app/Frames.h"
#include "app/Unit1.h"
#include "panels/Olvin4.h"
#include "panels/PanelFactory.h"
#include "panels/selta_panel.h"
#include "ui/ComboBox.h"
#include "ui/Dialogs.h"
#include "ui/MaskEdit.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Drives the port component alone: the simulator's pseudo-terminal must appear among the listed
// ports, and one framed request must get an answer.
TEST_F(SimTest, PortComponentTalksToTheSimulator)
{
    StartSim({"--fast"});
    QStringList ports;
    EnumComPorts(ports);
    ASSERT_TRUE(ports.contains(PortName));

    TBComPort port;
    QByteArray line;
    // Each notification reads only the bytes it reports and appends them, so line builds up across
    // callbacks.
    port.OnRxChar = [&](QObject*, int count) {
        QByteArray chunk;
        port.ReadStr(chunk, count);
        line += chunk;
    };
    port.SetPort(PortName);
    port.Open();
    const QByteArray request = MakeFrame("#SLT001T");
    port.WriteStr(request);
    // Two carriage returns mean both the echoed request and the answer have arrived, since each
    // ends with one.
    ASSERT_TRUE(WaitFor([&] { return line.count('\r') >= 2; }));
    // The adapter's echo first, then the answer of the addressed unit.
    ASSERT_TRUE(line.startsWith(request));
    // mid drops the echo, and chopped(1) drops the answer's final '\r' before the checksum is
    // checked.
    const QByteArray answer = line.mid(request.size()).chopped(1);
    EXPECT_TRUE(answer.startsWith("~001T"));
    EXPECT_TRUE(FrameChecksumOK(answer)) << answer.constData();
    port.Close();
}

TEST_F(ProgramTest, SeltaShowsLiveValuesAndReadsBackAWrittenSetting)
{
    Start(1);
    auto* panel = qobject_cast<TSelta*>(form->CurrentPanel());
    ASSERT_NE(panel, nullptr);
    // Live values are shown with the unit suffix, so the suffix shows that status answers are
    // arriving.
    ASSERT_TRUE(WaitFor([&] { return panel->Edit1->text().endsWith("  мА"); }));
    EXPECT_TRUE(panel->Edit2->text().endsWith("  мА"));

    panel->Button7->click(); // read the settings
    ASSERT_TRUE(WaitFor([&] { return !panel->MaskEdit1->Text().isEmpty(); }));
    EXPECT_EQ(panel->MaskEdit1->Text(), "160");

    panel->MaskEdit1->SetText("250");
    panel->Button2->click(); // sensor type and limit of channel 1
    ASSERT_TRUE(WaitFor([&] { return form->Edit1->text() == " УСТАВКА УСТАНОВЛЕННА "; }));
    // Clearing the field means that only the read-back can fill it again.
    panel->MaskEdit1->Clear();
    // The acknowledgement queues the read-back, which fills the field again.
    ASSERT_TRUE(WaitFor([&] { return panel->MaskEdit1->Text() == "250"; }));
    // The raw text "250" is displayed with a decimal comma as "2,50".
    EXPECT_EQ(panel->MaskEdit1->EditText(), "2,50");
    EXPECT_GT(form->Engine().ResponseCount(), 2);
    EXPECT_EQ(form->Engine().ErrorCount(), 0);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
}

TEST_F(ProgramTest, Olvin4StopsAndStartsAChannel)
{
    Start(2);
    auto* panel = qobject_cast<TOLVIN4*>(form->CurrentPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !panel->Edit1->text().isEmpty(); }));
    // "000.0" is what a stopped channel shows. The running value must differ from it for the stop
    // to be visible.
    EXPECT_NE(panel->Edit1->text(), "000.0");

    panel->Button4->click(); // "Стоп" of channel 1
    ASSERT_TRUE(WaitFor([&] { return panel->Edit1->text() == "000.0"; }));
    panel->Button3->click(); // "Пуск" of channel 1
    ASSERT_TRUE(WaitFor([&] { return panel->Edit1->text() != "000.0"; }));
    EXPECT_EQ(form->Engine().ErrorCount(), 0);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
}

} // namespace
