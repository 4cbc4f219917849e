#include "cli/Options.h"
#include "cli/Messages.h"

#include <gtest/gtest.h>

namespace {

using cli::TCommand;
using devices::TDeviceKind;

// Every refusal names what is wrong; what is accepted lands in its field, with
// the defaults of the help text where nothing is given.
TEST(OptionsTest, ArgumentsAreCheckedAndRead)
{
    cli::SetEnglish(false);
    struct Row {
        QString Args;
        QString Error; // empty: accepted
    };
    const Row refused[] = {
        {"", "Использование: zorvex-cli КОМАНДА --port ПОРТ [параметры]; zorvex-cli --help"},
        {"probe --port p", "неизвестная команда «probe»"},
        {"poll --port p --model SLT", "не задан параметр --address"},
        {"poll --model SLT --address 1", "не задан параметр --port"},
        {"poll --port p --model SLT --address", "у параметра --address нет значения"},
        {"poll --port p --model XYZ --address 1", "неверное значение --model «XYZ»: ожидается OV3, SLT, OV4 (или 1) или TRV"},
        {"poll --port p --model SLT --address 1000",
         "неверное значение --address «1000»: ожидается номер из трёх цифр, от 000 до 999"},
        {"poll --port p --model SLT --address 0012",
         "неверное значение --address «0012»: ожидается номер из трёх цифр, от 000 до 999"},
        {"poll --port p --model SLT --address 1 --baud 1200",
         "неверное значение --baud «1200»: ожидается 2400, 4800, 9600 или 19200"},
        {"poll --port p --model SLT --address 1 --count 0",
         "неверное значение --count «0»: ожидается целое число от 1 до 1000000000"},
        {"poll --port p --model SLT --address 1 --tries 2", "команда poll не знает параметра --tries"},
        {"poll --port p --model SLT --address 1 --format xml",
         "неверное значение --format «xml»: ожидается json, text, csv или influx"},
        {"poll --port p --model SLT --address 1 --format csv --csv-dialect de",
         "неверное значение --csv-dialect «de»: ожидается ru или plain"},
        {"poll --port p --model SLT --address 1 --csv-dialect ru", "не задан параметр --format csv"},
        {"scan --port p --model SLT --from 5 --to 4", "неверное значение --to «4»: конец диапазона меньше его начала"},
        {"scan --port p --model SLT --tries 6", "неверное значение --tries «6»: ожидается целое число от 1 до 5"},
        {"scan --port p --model SLT --timeout 5",
         "неверное значение --timeout «5»: ожидается целое число от 10 до 10000"},
        {"read --port p --model SLT --address 1", "не задан параметр settings|statistics|version|calibration"},
        {"read everything --port p --model SLT --address 1",
         "неверное значение read «everything»: ожидается settings, statistics, version или calibration"},
        {"read version version --port p --model SLT --address 1", "команда read не знает параметра version"},
        {"send --port p --raw SLT001T",
         "неверное значение --raw «SLT001T»: тело запроса начинается с «#» и состоит из символов ASCII без CR и LF"},
        {"send --port p --raw #SLT\r001T",
         "неверное значение --raw «#SLT\r001T»: тело запроса начинается с «#» и состоит из символов ASCII без CR и LF"},
        {"send --port p --raw #Сельта",
         "неверное значение --raw «#Сельта»: тело запроса начинается с «#» и состоит из символов ASCII без CR и LF"},
        {"send --port p --raw #SLT001T --address 1", "команда send не знает параметра --address"},
        // The longest frame is 89 characters: a body of 87 and its checksum.
        {"send --port p --raw #" + QString(86, 'A'), ""},
        {"send --port p --raw #" + QString(87, 'A'),
         "неверное значение --raw «#" + QString(87, 'A') +
             "»: запрос длиннее самого длинного кадра протокола (89 символов с контрольной суммой)"},
        {"read calibration --port p --model SLT --address 1", "у модели «Сельта» нет чтения «calibration»"},
        {"read settings --port p --model TRV --address 1", "не задан параметр --channel"},
        {"read settings --port p --model SLT --address 1 --channel 2", "команда read не знает параметра --channel"},
        {"poll --port p --model OV4 --address 1 --mqtt mqtt://broker/plant", ""},
        {"poll --port p --model SLT --address 1 --mqtt mqtt://user:secret@broker/plant",
         "неверное значение --mqtt «mqtt://user:secret@broker/plant»: имя и пароль брокера не пишутся в командной "
         "строке: задайте их в --mqtt-credentials ФАЙЛ или в ZORVEX_MQTT_USERNAME и ZORVEX_MQTT_PASSWORD"},
        {"poll --port p --model SLT --address 1 --mqtt mqtt://broker",
         "неверное значение --mqtt «mqtt://broker»: ожидается mqtt://УЗЕЛ[:ПОРТ]/ПРЕФИКС"},
        {"poll --port p --model SLT --address 1 --mqtt mqtt://broker/plant/#",
         "неверное значение --mqtt «mqtt://broker/plant/#»: ожидается mqtt://УЗЕЛ[:ПОРТ]/ПРЕФИКС"},
        {"poll --port p --model SLT --address 1 --mqtt http://broker/plant",
         "неверное значение --mqtt «http://broker/plant»: ожидается mqtt://УЗЕЛ[:ПОРТ]/ПРЕФИКС"},
        {"poll --port p --model SLT --address 1 --mqtt-credentials /etc/x", "не задан параметр --mqtt"},
        {"scan --port p --model SLT --mqtt mqtt://broker/plant", "команда scan не знает параметра --mqtt"},
        {"settings --port p --model SLT --address 1 --file f", "не задан параметр save|compare|write"},
        {"settings restore --port p --model SLT --address 1 --file f",
         "неверное значение settings «restore»: ожидается save, compare или write"},
        {"settings save --port p --model SLT --address 1", "не задан параметр --file"},
        {"settings save --port p --model OV4 --address 1 --file f",
         "у модели «Ольвин 4э» нет уставок: её панель их не читает"},
        {"settings write --port p --model SLT --address 1 --file f --calibration",
         "у модели «Сельта» нет заводской юстировки"},
        {"settings compare --port p --model TRV --address 1 --file f --calibration",
         "команда settings compare не знает параметра --calibration"},
        {"settings save --port p --model TRV --address 1 --file f --format json",
         "команда settings не знает параметра --format"},
        {"settings write --port p --model TRV --address 1 --file f --calibration", ""},
    };
    for (const Row& row : refused) {
        const cli::TParsed parsed = cli::ParseArguments(row.Args.split(' ', Qt::SkipEmptyParts));
        EXPECT_EQ(parsed.Error, row.Error) << row.Args.toStdString();
    }

    const auto poll = cli::ParseArguments(QStringList{"poll", "--port", "vsim0", "--model", "Ольвин 3М", "--address=7",
                                                      "--count", "3", "--baud", "19200"});
    ASSERT_TRUE(poll.Error.isEmpty()) << poll.Error.toStdString();
    EXPECT_EQ(poll.Options.Command, TCommand::Poll);
    EXPECT_EQ(poll.Options.Port, "vsim0");
    EXPECT_EQ(poll.Options.Kind, TDeviceKind::Olvin3M);
    EXPECT_EQ(poll.Options.Address, "007");
    EXPECT_EQ(poll.Options.Count, 3);
    EXPECT_EQ(poll.Options.Baud, 19200);
    EXPECT_EQ(poll.Options.Format, cli::TFormat::Json);

    const auto scan = cli::ParseArguments(QStringList{"scan", "--port", "p", "--model", "trv", "--format", "csv"});
    ASSERT_TRUE(scan.Error.isEmpty());
    EXPECT_EQ(scan.Options.Kind, TDeviceKind::Torvis);
    EXPECT_EQ(scan.Options.From, 0);
    EXPECT_EQ(scan.Options.To, 999);
    EXPECT_EQ(scan.Options.Tries, 1);
    EXPECT_EQ(scan.Options.TimeoutMs, 300);
    EXPECT_EQ(scan.Options.Baud, 9600);

    const auto read = cli::ParseArguments(
        QStringList{"read", "--port", "p", "--model", "TRV", "--address", "12", "calibration", "--channel", "8"});
    ASSERT_TRUE(read.Error.isEmpty());
    EXPECT_EQ(read.Options.Kind, TDeviceKind::Torvis);
    EXPECT_EQ(read.Options.What, cli::TReadWhat::Calibration);
    EXPECT_EQ(read.Options.Channel, 8);

    EXPECT_EQ(cli::ParseArguments(QStringList{"poll", "--help"}).Options.Command, TCommand::Help);
    EXPECT_EQ(cli::ParseArguments(QStringList{"--help"}).Options.Command, TCommand::Help);
    EXPECT_EQ(cli::ParseArguments(QStringList{"--version"}).Options.Command, TCommand::Version);
    // The simulator's tag of "Ольвин 4э" and its request code name the same model.
    for (const char* model : {"OV4", "ov4", "1", "Ольвин 4э", "olvin4"})
        EXPECT_EQ(cli::ParseArguments(QStringList{"poll", "--port", "p", "--model", model, "--address", "1"})
                      .Options.Kind,
                  TDeviceKind::Olvin4)
            << model;
}

// The port component speaks Russian; in English mode every message it raises,
// names and all, reaches the user in English.
TEST(OptionsTest, PortMessagesHaveEnglishForms)
{
    cli::SetEnglish(true);
    const std::pair<QString, QString> rows[] = {
        {"Ошибка функции SetupComm", "the port could not be set up (SetupComm failed): is it a serial port?"},
        {"Порт занят другой программой: ModemManager (PID 812)",
         "the port is in use by another program: ModemManager (PID 812)"},
        {"Нет доступа к порту ttyUSB0: у пользователя anna нет прав на /dev/ttyUSB0. Доступ к нему есть у группы "
         "dialout: добавьте пользователя в эту группу (sudo usermod -aG dialout anna) и войдите в систему заново.",
         "no access to port ttyUSB0: user anna may not use /dev/ttyUSB0. Group dialout may: add the user to that "
         "group (sudo usermod -aG dialout anna) and log in again."},
        {"Нет доступа к порту ttyUSB0: пользователь anna уже в группе dialout, но сеанс начат до этого. Войдите в "
         "систему заново.",
         "no access to port ttyUSB0: user anna is in group dialout, but this session began before that. Log in "
         "again."},
        {"Нет доступа к порту ttyS0: у пользователя anna нет прав на /dev/ttyS0 (владелец root, группа root). "
         "Попросите администратора открыть доступ к устройству.",
         "no access to port ttyS0: user anna may not use /dev/ttyS0 (owner root, group root). Ask the administrator "
         "for access to the device."},
        {"Нет доступа к порту ttyS0: у пользователя anna нет прав на /dev/ttyS0. Попросите администратора открыть "
         "доступ к устройству.",
         "no access to port ttyS0: user anna may not use /dev/ttyS0. Ask the administrator for access to the device."},
        {"Что-то новое", "the port reports: Что-то новое"},
    };
    for (const auto& [russian, english] : rows) {
        SCOPED_TRACE(russian.toStdString());
        EXPECT_EQ(cli::PortMessage(russian), english);
    }
    cli::SetEnglish(false);
    EXPECT_EQ(cli::PortMessage(rows[0].first), rows[0].first);
}

} // namespace
