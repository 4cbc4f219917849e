// How the message box lays out the program's longest messages: read back from
// the lines it shows, not from pixels.
#include "ui/MessageBox.h"
#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>

namespace {

constexpr QChar kNoBreak(0x00A0);

// "_" stands for a no-break space.
QString Shown(QString text) { return text.replace(kNoBreak, QLatin1Char('_')); }

TEST(MessageText, BlanksInsidePhrasesBecomeNoBreakSpaces)
{
    const struct {
        const char* text;
        const char* kept;
    } rows[] = {
        {"ДАТЧИКА КАНАЛА № 1", "ДАТЧИКА КАНАЛА №_1"},
        // The number after "№" belongs to it, not to the word after it.
        {"КАНАЛА № 2 НЕ МОЖЕТ", "КАНАЛА №_2 НЕ МОЖЕТ"},
        {"должны состоять из 5 символов", "должны состоять из 5_символов"},
        {"НЕ БОЛЕЕ 6,24 мА", "НЕ БОЛЕЕ 6,24_мА"},
        {"модели «Ольвин 4э» не поддерживаются.", "модели «Ольвин_4э» не поддерживаются."},
        // A quotation longer than a name may break as any text.
        {"«один два три четыре»", "«один два три четыре»"},
        // Digits ending a name, a number before a sign or at the end: nothing to bind.
        {"Связь с портом ttyUSB0 потеряна", "Связь с портом ttyUSB0 потеряна"},
        {"знак \"+\" или \"-\" ", "знак \"+\" или \"-\" "},
        {"0 - 5 мА", "0 - 5_мА"},
        {"не было 12 с", "не было 12_с"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Shown(ui::KeepPhrasesTogether(QString::fromUtf8(row.text))).toStdString(), row.kept);
    }
}

// The longest messages, "|" where a line may break (and "\n" where one must);
// a blank is a phrase's own. Read back from the lines the box shows.
TEST(MessageBox, LongestMessagesBreakOnlyBetweenPhrasesOnTwoLines)
{
    const struct {
        const char* row;
        int maxLines;
    } rows[] = {
        {"НЕПРАВИЛЬНО|УКАЗАНО|ПРЕДЕЛЬНОЕ|ЗНАЧЕНИЕ|ДАТЧИКА|КАНАЛА|№ 1", 2},
        {"НЕПРАВИЛЬНО|УКАЗАНО|МАКСИМАЛЬНОЕ|ЗНАЧЕНИЕ|ДАТЧИКА|КАНАЛА|№ 2", 2},
        {"МАКСИМАЛЬНОЕ|ЗНАЧЕНИЕ|ДАТЧИКА|КАНАЛА|№ 1|СЛИШКОМ|ВЕЛИКО:|НЕ|БОЛЕЕ|6,24 мА", 2},
        {"МИНИМАЛЬНОЕ|ЗНАЧЕНИЕ|ДАТЧИКА|КАНАЛА|№ 2|СЛИШКОМ|ВЕЛИКО:|НЕ|БОЛЕЕ|-0,50 кг/см", 2},
        {"ПРЕДЕЛЬНОЕ|ЗНАЧЕНИЕ|ДАТЧИКА|КАНАЛА|№ 2|НЕ|МОЖЕТ|БЫТЬ|РАВНО|НУЛЮ", 2},
        {"Предельные|значения|и|аварийные|уровни|должны|состоять|из|5 символов", 2},
        {"Первым|символом|в|предельных|значениях|датчика|должен|быть|знак|\"+\"|или|\"-\" ", 2},
        {"Знак|\"точка\"|должен|быть|расположен|одинакого|во|всех|введённых|значениях", 2},
        {"Связь|с|портом|ttyUSB0|потеряна:|устройство|отключено.|Порт|закрыт,|опрос|остановлен.", 2},
        {"Ошибка|записи|в|файл|протокола|/home/ivan/протоколы/котельная-3.txt\nНет|места|на|диске", 3},
        {"Порт|занят|другой|программой:|minicom|(процесс|4321,|пользователь|ivan)", 2},
        // Longer than two lines can hold: more lines, not a wider box.
        {"Нет|доступа|к|порту|ttyUSB0:|у|пользователя|ivan|нет|прав|на|/dev/ttyUSB0.|Доступ|к|нему|есть|у|группы|"
         "dialout:|добавьте|пользователя|в|эту|группу|(sudo|usermod|-aG|dialout|ivan)|и|войдите|в|систему|заново.",
         4},
        {"Не|выбран|порт", 1},
    };
    for (const auto& r : rows) {
        const QString row = QString::fromUtf8(r.row);
        ui::TMessageBox box(QString(row).replace(QLatin1Char('|'), QLatin1Char(' ')));
        const QStringList lines = box.Lines();
        SCOPED_TRACE(Shown(lines.join(QStringLiteral(" / "))).toStdString());
        EXPECT_LE(lines.size(), r.maxLines);
        // Each line ends where a blank was: joined with "|" the lines are the
        // row with some of its "|" made blanks again.
        const QString joined = QString(lines.join(QLatin1Char('|'))).replace(kNoBreak, QLatin1Char(' '));
        ASSERT_EQ(joined.size(), row.size());
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (joined[i] == QLatin1Char('|'))
                EXPECT_TRUE(row[i] == QLatin1Char('|') || row[i] == QLatin1Char('\n')) << "broken at " << i;
            else
                EXPECT_EQ(joined[i], row[i] == QLatin1Char('|') ? QChar(QLatin1Char(' ')) : row[i]) << i;
        }
    }
}

TEST(MessageBox, TextStartsAtTheBoxMarginUnderTheProgramsTitle)
{
    ui::TMessageBox box(QStringLiteral("Не выбран порт"));
    box.show();
    const QMargins margins = box.layout()->contentsMargins();
    EXPECT_EQ(box.Text->geometry().topLeft(), QPoint(margins.left(), margins.top()));
    EXPECT_EQ(box.Text->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(box.windowTitle(), QString::fromLatin1(ui::AppTitle));
    EXPECT_NE(box.Buttons->button(QDialogButtonBox::Ok), nullptr);
}

} // namespace
