/*
 * Turns the program's argument list into a TOptions. The first argument picks the command. After
 * it, each "--name value" or "--name=value" is checked against the options that command allows and
 * applied by Apply, and one bare word after read or settings picks what to read or what to do.
 * Each value is checked as soon as it is met, and CheckTogether then checks the rules that need
 * all of them, such as required options and the scan range. The first mistake ends parsing, with
 * its message in TParsed::Error. HelpText and VersionText give the texts printed for --help and
 * --version.
 */
#include "cli/Options.h"

#include "cli/Decode.h"
#include "cli/Messages.h"
#include "cli/Mqtt.h"
#include "devices/Frame.h"
#include "devices/Passport.h"

#include <QSet>

#include <optional>

namespace cli {

namespace {

using devices::TDeviceKind;

// Request codes and tags ("OV4" beside "1", as the simulator takes them), the
// device list's names, and Latin spellings for a keyboard without Cyrillic.
std::optional<TDeviceKind> ParseModel(const QString& text)
{
    // toLatin1 turns characters outside Latin-1 into '?', so a tag is only taken when the text
    // survives the round trip unchanged. Text in another script cannot match a tag that way.
    if (const auto kind = devices::KindFromTag(text.toLatin1()); kind && QString::fromLatin1(text.toLatin1()) == text)
        return kind;
    // These Latin spellings match in any case, so "SELTA" and "selta" both work.
    static const std::pair<const char*, TDeviceKind> spellings[] = {{"olvin3m", TDeviceKind::Olvin3M},
                                                                    {"selta", TDeviceKind::Selta},
                                                                    {"olvin4", TDeviceKind::Olvin4},
                                                                    {"torvis", TDeviceKind::Torvis}};
    for (const auto& [name, kind] : spellings)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return kind;
    // Last come the device list's own names, also compared without regard to case.
    for (const devices::TDeviceKindInfo& info : devices::DeviceKinds())
        if (text.compare(QString::fromUtf8(info.ListName), Qt::CaseInsensitive) == 0)
            return info.Kind;
    return std::nullopt;
}

std::optional<int> ParseInt(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt accepts a leading '+', so it is refused here on its own. Text that is not a number
    // fails ok, and "-5" with low 0 fails the range.
    if (!ok || text.startsWith('+') || value < low || value > high)
        return std::nullopt;
    return value;
}

QString Reason(const char* russian, const char* english) { return QString::fromUtf8(English() ? english : russian); }

QString RangeReason(int low, int high)
{
    // For example, low 1 and high 5 give "a whole number from 1 to 5 is expected".
    return Reason("ожидается целое число от %1 до %2", "a whole number from %1 to %2 is expected").arg(low).arg(high);
}

QSet<QString> OptionsOf(TCommand command)
{
    // ParseArguments refuses any option outside this set. Settings is listed on its own because it
    // does not take format; help and version take no options.
    QSet<QString> common{"port", "baud", "format", "log"};
    switch (command) {
    case TCommand::Poll:
        return common +
               QSet<QString>{"model", "address", "count", "interval", "mqtt", "mqtt-credentials", "csv-dialect"};
    case TCommand::Scan:
        return common + QSet<QString>{"model", "from", "to", "tries", "timeout", "csv-dialect"};
    case TCommand::Read:
        return common + QSet<QString>{"model", "address", "channel", "csv-dialect"};
    case TCommand::Send:
        return common + QSet<QString>{"raw"};
    case TCommand::Settings:
        return {"port", "baud", "log", "model", "address", "file", "calibration"};
    case TCommand::Help:
    case TCommand::Version:
        break;
    }
    return {};
}

QStringList Required(TCommand command)
{
    switch (command) {
    case TCommand::Poll:
    case TCommand::Read:
        return {"port", "model", "address"};
    case TCommand::Settings:
        return {"port", "model", "address", "file"};
    case TCommand::Scan:
        return {"port", "model"};
    case TCommand::Send:
        return {"port", "raw"};
    case TCommand::Help:
    case TCommand::Version:
        break;
    }
    return {};
}

// Applies one option; the reason it is refused, empty when accepted.
QString ApplyRaw(TOptions& o, const QString& value)
{
    // The round trip refuses characters outside Latin-1, and a lone "#" is too short to be a
    // request.
    const QByteArray raw = value.toLatin1();
    // The line knows a request by its "#", and a CR would end it early.
    if (!raw.startsWith('#') || raw.size() < 2 || raw.contains('\r') || raw.contains('\n') ||
        QString::fromLatin1(raw) != value)
        return Reason("тело запроса начинается с «#» и состоит из символов ASCII без CR и LF",
                      "the body begins with \"#\" and holds ASCII characters without CR or LF");
    // Nothing on the line is that long: the port would be busy sending it for
    // seconds and the adapter's echo never come whole.
    if (raw.size() + devices::ChecksumWidth > devices::LongestFrame)
        return Reason("запрос длиннее самого длинного кадра протокола (%1 символов с контрольной суммой)",
                      "the request is longer than the longest frame of the protocol (%1 characters with "
                      "the checksum)")
            .arg(devices::LongestFrame);
    o.Raw = raw;
    return QString();
}

QString ApplyFormat(TOptions& o, const QString& name, const QString& value)
{
    if (name == "format") {
        // Names are compared exactly, so "JSON" is refused.
        if (value == "json")
            o.Format = TFormat::Json;
        else if (value == "text")
            o.Format = TFormat::Text;
        else if (value == "csv")
            o.Format = TFormat::Csv;
        else if (value == "influx")
            o.Format = TFormat::Influx;
        else
            return Reason("ожидается json, text, csv или influx", "json, text, csv or influx is expected");
    } else if (name == "csv-dialect") {
        // The dialect only takes effect with csv; CheckTogether refuses it with any other format.
        if (value == "ru")
            o.CsvDialect = TCsvDialect::Russian;
        else if (value == "plain")
            o.CsvDialect = TCsvDialect::Plain;
        else
            return Reason("ожидается ru или plain", "ru or plain is expected");
    }
    return QString();
}

QString Apply(TOptions& o, const QString& name, const QString& value)
{
    // The field is written only on success, so a refused value leaves it as it was, and the result
    // ends Apply for that option.
    auto number = [&](int& field, int low, int high) {
        const auto v = ParseInt(value, low, high);
        if (!v)
            return RangeReason(low, high);
        field = *v;
        return QString();
    };
    if (name == "port") {
        if (value.isEmpty())
            return Reason("пустое имя порта", "an empty port name");
        o.Port = value;
    } else if (name == "baud") {
        // The wide range lets any number parse, and then only the four line speeds are accepted.
        const auto v = ParseInt(value, 0, 1'000'000);
        if (!v || (*v != 2400 && *v != 4800 && *v != 9600 && *v != 19200))
            return Reason("ожидается 2400, 4800, 9600 или 19200", "2400, 4800, 9600 or 19200 is expected");
        o.Baud = *v;
    } else if (name == "model") {
        const auto kind = ParseModel(value);
        if (!kind)
            return Reason("ожидается OV3, SLT, OV4 (или 1) или TRV", "OV3, SLT, OV4 (or 1) or TRV is expected");
        o.Kind = *kind;
    } else if (name == "address") {
        const auto v = ParseInt(value, 0, 999);
        // Text longer than three characters is refused even if the value fits ("0001"). Shorter
        // forms are padded: "7" becomes "007" and "42" becomes "042".
        if (!v || value.size() > 3)
            return Reason("ожидается номер из трёх цифр, от 000 до 999",
                          "a number of three digits, 000 to 999, is expected");
        o.Address = QByteArray::number(*v).rightJustified(3, '0');
    } else if (name == "count") {
        // Count runs from 1 to 10^9. Interval runs from 0 to 3600000 ms, that is, an hour.
        return number(o.Count, 1, 1'000'000'000);
    } else if (name == "interval") {
        return number(o.IntervalMs, 0, 3'600'000);
    } else if (name == "from") {
        return number(o.From, 0, 999);
    } else if (name == "to") {
        return number(o.To, 0, 999);
    } else if (name == "tries") {
        return number(o.Tries, 1, 5);
    } else if (name == "timeout") {
        return number(o.TimeoutMs, 10, 10'000);
    } else if (name == "channel") {
        return number(o.Channel, 1, 9);
    } else if (name == "raw") {
        return ApplyRaw(o, value);
    } else if (name == "format" || name == "csv-dialect") {
        return ApplyFormat(o, name, value);
    } else if (name == "mqtt") {
        if (const QString reason = CheckMqttAddress(value); !reason.isEmpty())
            return reason;
        // Only the checked text is kept; it is parsed into an address again wherever it is used.
        o.Mqtt = value;
    } else if (name == "file") {
        if (value.isEmpty())
            return Reason("пустое имя файла", "an empty file name");
        o.File = value;
    } else if (name == "mqtt-credentials") {
        if (value.isEmpty())
            return Reason("пустое имя файла", "an empty file name");
        o.MqttCredentials = value;
    }
    // A name matched by no branch is accepted without effect. ParseArguments only passes allowed
    // names, and log and calibration never arrive here.
    return QString();
}

QString CommandName(TCommand command)
{
    switch (command) {
    case TCommand::Poll:
        return "poll";
    case TCommand::Scan:
        return "scan";
    case TCommand::Read:
        return "read";
    case TCommand::Send:
        return "send";
    case TCommand::Settings:
        return "settings";
    case TCommand::Help:
    case TCommand::Version:
        break;
    }
    // Help and Version have no name, since they never reach option parsing.
    return QString();
}

} // namespace

QString ModelName(devices::TDeviceKind kind) { return devices::KindListName(kind); }

namespace {

// The word after "settings" or "read": what to do or what to read.
QString ParseWord(const QString& arg, TOptions& o)
{
    // ParseArguments calls this only for read and settings, and only once, so for settings the
    // word is an operation and otherwise it is what to read.
    if (o.Command == TCommand::Settings) {
        static const QList<std::pair<QString, TSettingsOp>> ops = {
            {"save", TSettingsOp::Save}, {"compare", TSettingsOp::Compare}, {"write", TSettingsOp::Write}};
        for (const auto& [name, op] : ops)
            if (arg == name) {
                o.SettingsOp = op;
                return {};
            }
        // BadValue takes the command, the word given and the reason, in that order.
        return Text(TMsg::BadValue)
            .arg("settings", arg, Reason("ожидается save, compare или write", "save, compare or write is expected"));
    }
    static const QList<std::pair<QString, TReadWhat>> whats = {{"settings", TReadWhat::Settings},
                                                               {"statistics", TReadWhat::Statistics},
                                                               {"version", TReadWhat::Version},
                                                               {"calibration", TReadWhat::Calibration}};
    for (const auto& [name, what] : whats)
        if (arg == name) {
            o.What = what;
            return {};
        }
    return Text(TMsg::BadValue)
        .arg("read", arg,
             Reason("ожидается settings, statistics, version или calibration",
                    "settings, statistics, version or calibration is expected"));
}

// What the options given say only together.
QString CheckTogether(const TOptions& o, const QSet<QString>& given, bool whatGiven)
{
    // Required options come first, so a missing one is reported before any combination rule.
    for (const QString& name : Required(o.Command))
        if (!given.contains(name))
            return Text(TMsg::MissingOption).arg("--" + name);
    if (o.Command == TCommand::Read && !whatGiven)
        return Text(TMsg::MissingOption).arg("settings|statistics|version|calibration");
    if (o.Command == TCommand::Settings) {
        if (!whatGiven)
            return Text(TMsg::MissingOption).arg("save|compare|write");
        // A model with no settings passport is refused with the text that passport gives for it.
        if (!passport::ModelOf(o.Kind))
            return passport::NoSettingsText(o.Kind).In(English());
        // Calibration is allowed only for the Torvis kind, and never with compare.
        if (o.Calibration && o.Kind != devices::TDeviceKind::Torvis)
            return Text(TMsg::NoCalibration).arg(ModelName(o.Kind));
        if (o.Calibration && o.SettingsOp == TSettingsOp::Compare)
            return Text(TMsg::UnknownOption).arg("settings compare", "--calibration");
    }
    // For example, "--from 200 --to 100" is refused, naming --to and its value 100.
    if (o.Command == TCommand::Scan && o.From > o.To)
        return Text(TMsg::BadValue)
            .arg("--to", QString::number(o.To),
                 Reason("конец диапазона меньше его начала", "the range ends before it begins"));
    // What a model cannot read is refused with the other mistakes of the command line.
    if (o.Command == TCommand::Read)
        if (const QString refusal = PlanRead(o.Kind, o.What, o.Address, o.Channel).Refusal; !refusal.isEmpty())
            return refusal;
    // These checks run after the whole loop, so "--csv-dialect ru --format csv" is accepted in
    // either order.
    if (given.contains("csv-dialect") && o.Format != TFormat::Csv)
        return Text(TMsg::MissingOption).arg("--format csv");
    if (given.contains("mqtt-credentials") && !given.contains("mqtt"))
        return Text(TMsg::MissingOption).arg("--mqtt");
    return {};
}

} // namespace

TParsed ParseArguments(const QStringList& args)
{
    TParsed parsed;
    TOptions& o = parsed.Options;
    // Each failure returns a copy of what was parsed so far, carrying the message.
    auto fail = [&](const QString& error) {
        parsed.Error = error;
        return parsed;
    };
    // Running with no arguments at all gives the usage text as an error.
    if (args.isEmpty())
        return fail(Text(TMsg::Usage));
    const QString first = args.first();
    // Help as the first word returns with no error, leaving the command at its default.
    if (first == "--help" || first == "-h" || first == "help")
        return parsed;
    if (first == "--version") {
        o.Command = TCommand::Version;
        return parsed;
    }
    static const QList<std::pair<QString, TCommand>> commands = {{"poll", TCommand::Poll},
                                                                 {"scan", TCommand::Scan},
                                                                 {"read", TCommand::Read},
                                                                 {"send", TCommand::Send},
                                                                 {"settings", TCommand::Settings}};
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c.first == first; });
    if (command == commands.end())
        return fail(Text(TMsg::UnknownCommand).arg(first));
    o.Command = command->second;

    const QSet<QString> allowed = OptionsOf(o.Command);
    QSet<QString> given;
    bool whatGiven = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        // --help after the command wins over everything that follows it, even mistakes later on
        // the line.
        if (arg == "--help" || arg == "-h") {
            o.Command = TCommand::Help;
            return parsed;
        }
        if (!arg.startsWith("--")) {
            // Only read and settings take a bare word, and only one of them.
            if ((o.Command != TCommand::Read && o.Command != TCommand::Settings) || whatGiven)
                return fail(Text(TMsg::UnknownOption).arg(CommandName(o.Command), arg));
            if (const QString error = ParseWord(arg, o); !error.isEmpty())
                return fail(error);
            whatGiven = true;
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        bool hasValue = false;
        // The text is split at the first '=': "--raw=#A=B" gives the value "#A=B".
        if (const qsizetype eq = name.indexOf('='); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        if (!allowed.contains(name))
            return fail(Text(TMsg::UnknownOption).arg(CommandName(o.Command), "--" + name));
        // Flags take no value, and a "=..." after one is ignored. Flags are not added to given.
        if (name == "log" || name == "calibration") {
            (name == "log" ? o.Log : o.Calibration) = true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= args.size())
                return fail(Text(TMsg::MissingValue).arg("--" + name));
            // The next argument is taken whole, even one starting with "--": "--port --log" names
            // the port "--log".
            value = args[++i];
        }
        if (const QString reason = Apply(o, name, value); !reason.isEmpty())
            return fail(Text(TMsg::BadValue).arg("--" + name, value, reason));
        // A name repeated later overwrites the earlier value. Only accepted values are recorded in
        // given.
        given.insert(name);
    }
    if (const QString error = CheckTogether(o, given, whatGiven); !error.isEmpty())
        return fail(error);
    return parsed;
}

// ZORVEX_VERSION must be a string literal, because it is joined to the text at compile time.
QString VersionText() { return QStringLiteral("zorvex-cli " ZORVEX_VERSION); }

// The help in both languages, as it is printed.
constexpr const char* HelpRussian = R"(zorvex-cli — обмен с устройствами ZORVEX по линии RS-485 без окна.

Команды:
  poll  --port ПОРТ --model МОДЕЛЬ --address NNN [--count N] [--interval МС] [--mqtt АДРЕС]
        опрашивает состояние и печатает каждый ответ; без --count — пока не остановят
  scan  --port ПОРТ --model МОДЕЛЬ [--from NNN] [--to NNN] [--tries K] [--timeout МС]
        спрашивает каждый адрес K раз и печатает ответившие
  read  settings|statistics|version|calibration --port ПОРТ --model МОДЕЛЬ --address NNN [--channel N]
        читает уставки, статистику, версию или юстировку, где они у модели есть
  send  --port ПОРТ --raw ТЕЛО
        дополняет ТЕЛО контрольной суммой и CR, посылает и печатает ответ
  settings save|compare|write --port ПОРТ --model МОДЕЛЬ --address NNN --file ФАЙЛ [--calibration]
        паспорт уставок: сохраняет уставки устройства в файл, сравнивает их с файлом
        или записывает файл в устройство, проверяя каждую уставку повторным чтением

Параметры:
  --port ПОРТ        порт: имя (ttyUSB0, vsim0) или путь
  --baud B           скорость: 2400, 4800, 9600 или 19200 (по умолчанию 9600)
  --model МОДЕЛЬ     OV3 (Ольвин 3М), SLT (Сельта), OV4 или 1 (Ольвин 4э), TRV (ТОРВИС)
  --address NNN      номер устройства, от 000 до 999
  --count N          poll: сколько ответов напечатать (по умолчанию без конца)
  --interval МС      poll: пауза после каждого ответа (по умолчанию 0)
  --from NNN         scan: первый адрес (по умолчанию 000)
  --to NNN           scan: последний адрес (по умолчанию 999)
  --tries K          scan: попыток на адрес, от 1 до 5 (по умолчанию 1)
  --timeout МС       scan: время ожидания ответа (по умолчанию 300)
  --channel N        read: канал ТОРВИС, 1-8 (9 — типы дискретных входов в settings)
  --raw ТЕЛО         send: тело запроса, начиная с «#», например "#SLT001T"
  --file ФАЙЛ        settings: файл паспорта уставок (JSON)
  --calibration      settings save|write: и заводскую юстировку ТОРВИС (запись — после подтверждения)
  --format ФОРМАТ    json (по умолчанию), text, csv или influx (протокол строк InfluxDB)
  --csv-dialect ru   csv для русской электронной таблицы: время и значения с подписями и единицами,
                     «;», десятичная запятая, UTF-8 с BOM — строки записи значений программы
  --mqtt mqtt://УЗЕЛ[:ПОРТ]/ПРЕФИКС
                     poll: каждый ответ в JSON в тему ПРЕФИКС/<модель>/<адрес>, QoS 1
  --mqtt-credentials ФАЙЛ
                     poll: имя пользователя брокера (первая строка) и пароль (вторая)
  --log              каждый кадр обмена на stderr
  --version          версия программы
  --help             эта справка

Коды завершения:
  0  успех
  1  settings: при сравнении есть различия, при записи не всё подтверждено
  2  неверные аргументы
  3  ошибка порта
  4  нет эха от адаптера (порт, адаптер, проводка)
  5  нет ответа от устройства (адрес, питание, шина)
  6  ответ не прошёл проверку (контрольная сумма, чужой адрес или не тот ответ)
  7  settings: файл отклонён или юстировка не подтверждена; в линию ничего не послано
  129, 130, 143  остановлен сигналом SIGHUP, SIGINT или SIGTERM

Сообщения выводятся на stderr по-русски; LANG=C даёт их по-английски.
Имя и пароль брокера MQTT берутся также из ZORVEX_MQTT_USERNAME и ZORVEX_MQTT_PASSWORD.
)";

// Both texts are printed as they stand, so a change to the options has to be made in each
// language.
constexpr const char* HelpEnglish = R"(zorvex-cli - exchange with ZORVEX devices on an RS-485 line, without a window.

Commands:
  poll  --port PORT --model MODEL --address NNN [--count N] [--interval MS] [--mqtt ADDRESS]
        polls the status and prints each answer; without --count until stopped
  scan  --port PORT --model MODEL [--from NNN] [--to NNN] [--tries K] [--timeout MS]
        asks each address K times and prints those that answer
  read  settings|statistics|version|calibration --port PORT --model MODEL --address NNN [--channel N]
        reads the settings, statistics, version or calibration where the model has them
  send  --port PORT --raw BODY
        frames BODY with its checksum and CR, sends it and prints the answer
  settings save|compare|write --port PORT --model MODEL --address NNN --file FILE [--calibration]
        settings passport: saves the device's settings to a file, compares them with
        the file or writes the file to the device, each setting confirmed by reading it back

Options:
  --port PORT        the port: a name (ttyUSB0, vsim0) or a path
  --baud B           line speed: 2400, 4800, 9600 or 19200 (default 9600)
  --model MODEL      OV3 (Ольвин 3М), SLT (Сельта), OV4 or 1 (Ольвин 4э), TRV (ТОРВИС)
  --address NNN      the device number, 000 to 999
  --count N          poll: answers to print (default: without end)
  --interval MS      poll: pause after each answer (default 0)
  --from NNN         scan: first address (default 000)
  --to NNN           scan: last address (default 999)
  --tries K          scan: tries per address, 1 to 5 (default 1)
  --timeout MS       scan: response timeout (default 300)
  --channel N        read: a ТОРВИС channel, 1-8 (9: the discrete input types with settings)
  --raw BODY         send: the request body, beginning with "#", e.g. "#SLT001T"
  --file FILE        settings: the settings passport file (JSON)
  --calibration      settings save|write: the ТОРВИС factory calibration too (written after a confirmation)
  --format FORMAT    json (default), text, csv or influx (InfluxDB line protocol)
  --csv-dialect ru   csv for a Russian spreadsheet: the time and the values with captions and units,
                     ";", the decimal comma, UTF-8 with a BOM: the rows of the program's value log
  --mqtt mqtt://HOST[:PORT]/PREFIX
                     poll: each answer's JSON to the topic PREFIX/<model>/<address>, QoS 1
  --mqtt-credentials FILE
                     poll: the broker's user name (first line) and password (second)
  --log              every frame of the exchange on stderr
  --version          the program's version
  --help             this help

Exit status:
  0  success
  1  settings: the compare found differences, or the write left settings unconfirmed
  2  bad arguments
  3  port error
  4  no echo from the adapter (port, adapter, wiring)
  5  no answer from the device (address, power, bus)
  6  the answer failed its check (checksum, another address, or not the answer asked for)
  7  settings: the file refused, or the calibration not confirmed; nothing was sent
  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM

Messages go to stderr in Russian; LANG=C gives them in English.
The MQTT user name and password may come from ZORVEX_MQTT_USERNAME and ZORVEX_MQTT_PASSWORD too.
)";

QString HelpText() { return QString::fromUtf8(English() ? HelpEnglish : HelpRussian); }

} // namespace cli
