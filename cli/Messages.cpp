/*
 * Holds every text the command line prints in Russian and English, and picks one by a single flag
 * set from the locale at start. Text looks a message up by its enum value, in a table whose order
 * a compile-time check ties to TMsg. The port component's Russian-only messages go through
 * PortMessage, which tries an exact table, then patterns that carry names, then a marked fallback.
 * SetEnglish changes the flag for every later call, and ScanSummaryText adds the plural forms each
 * language needs.
 */
#include "cli/Messages.h"

#include <QRegularExpression>

#include <cstdlib>
#include <iterator>

namespace cli {

namespace {

// Set during static initialization from the environment, before main runs. SetEnglish may override
// it later, and only texts fetched after that change language.
bool FEnglish = EnglishWanted();

// A text in both languages with no message tag, for tables whose key is the Russian text itself.
struct TPair {
    const char* Russian;
    const char* English;
};

// Each entry carries its TMsg so that the check below can prove the entry at index i is message i.
struct TText {
    TMsg Msg;
    const char* Russian;
    const char* English;
};

// Every text in both languages, looked up by what it says.
constexpr TText Texts[] = {
    {TMsg::Usage, "Использование: zorvex-cli КОМАНДА --port ПОРТ [параметры]; zorvex-cli --help",
     "Usage: zorvex-cli COMMAND --port PORT [options]; zorvex-cli --help"},
    {TMsg::UnknownCommand, "неизвестная команда «%1»", "unknown command \"%1\""},
    {TMsg::UnknownOption, "команда %1 не знает параметра %2", "command %1 takes no option %2"},
    {TMsg::MissingValue, "у параметра %1 нет значения", "option %1 needs a value"},
    {TMsg::MissingOption, "не задан параметр %1", "option %1 is missing"},
    {TMsg::BadValue, "неверное значение %1 «%2»: %3", "bad value of %1 \"%2\": %3"},
    {TMsg::NotForModel, "у модели «%1» нет чтения «%2»", "model \"%1\" has no \"%2\" to read"},
    {TMsg::PortError, "ошибка порта %1: %2", "port %1: %2"},
    {TMsg::PortLost, "порт %1 пропал (адаптер отключён?)", "port %1 vanished (adapter unplugged?)"},
    {TMsg::AdapterWait, "порт %1 пропал (адаптер отключён?); ожидание того же адаптера…",
     "port %1 vanished (adapter unplugged?); waiting for the same adapter…"},
    {TMsg::AdapterBack, "порт %1 снова открыт, опрос продолжен: связи не было %2 с",
     "port %1 open again, polling goes on: the line was gone for %2 s"},
    {TMsg::NoEcho, "нет эха от адаптера (проверьте порт, адаптер, проводку)",
     "no echo from the adapter (check the port, the adapter, the wiring)"},
    {TMsg::NoAnswer, "нет ответа от устройства %1 (проверьте адрес, питание, шину)",
     "no answer from device %1 (check the address, the power, the bus)"},
    {TMsg::BadChecksum, "ответ с неверной контрольной суммой: %1", "answer with a wrong checksum: %1"},
    {TMsg::UnexpectedAnswer, "ответ не на этот запрос: %1", "answer to another request: %1"},
    {TMsg::ScanProgress, "Поиск: адрес %1 (%2 из %3), найдено %4", "Scanning: address %1 (%2 of %3), found %4"},
    {TMsg::ScanSummary, "Найдено устройств: %1 из %2 за %3 с", "Found %1 among %2 in %3 s"},
    {TMsg::ForeignAnswer, "на запрос к устройству %2 ответило устройство %1: %3",
     "device %1 answered the request to device %2: %3"},
    {TMsg::ScanBadAnswers, "ответы не прошли проверку по адресам: %1",
     "answers failed their check at the addresses: %1"},
    {TMsg::LinkLostGoingOn, "%1; опрос продолжается", "%1; polling goes on"},
    {TMsg::AnswersAgain, "устройство %1 снова отвечает", "device %1 answers again"},
    {TMsg::CredentialsUnreadable, "не читается файл имени и пароля брокера %1: %2",
     "cannot read the broker credentials file %1: %2"},
    {TMsg::MqttUnreachable, "брокер MQTT %1 недоступен; публикация начнётся, когда он появится",
     "MQTT broker %1 is unreachable; publishing starts when it is there"},
    {TMsg::MqttLost, "связь с брокером MQTT %1 потеряна; ответы ждут в очереди, опрос продолжается",
     "MQTT broker %1 lost; answers wait in the queue, polling goes on"},
    {TMsg::MqttBack, "брокер MQTT %1 снова на связи; публикация продолжается",
     "MQTT broker %1 is back; publishing goes on"},
    {TMsg::MqttRefused, "брокер MQTT %1 отказал в подключении: %2", "MQTT broker %1 refused the connection: %2"},
    {TMsg::MqttQueueFull,
     "в очереди MQTT уже %1 неподтверждённых сообщений; новые ответы не публикуются, пока брокер "
     "не примет очередь",
     "%1 MQTT messages wait unacknowledged; new answers are not published until the broker takes them"},
    {TMsg::MqttUndelivered, "сообщений не доставлено брокеру MQTT %2: %1",
     "%1 messages not delivered to MQTT broker %2"},
    {TMsg::NoCalibration, "у модели «%1» нет заводской юстировки", "model \"%1\" has no factory calibration"},
    {TMsg::PassportUnreadable, "файл %1 не читается: %2", "cannot read file %1: %2"},
    {TMsg::PassportRefused, "файл %1 отклонён, в линию ничего не послано: %2", "file %1 refused, nothing was sent: %2"},
    {TMsg::PassportOtherModel, "файл снят с модели «%1», а выбрана «%2»",
     "the file is of model \"%1\", the device asked is \"%2\""},
    {TMsg::PassportOtherAddress, "файл снят с устройства %1, работа идёт с устройством %2",
     "the file was read from device %1; this run is with device %2"},
    {TMsg::PassportNotSaved, "паспорт не сохранён в %1: %2", "the passport was not saved to %1: %2"},
    {TMsg::PassportSaved, "уставок сохранено: %1, в файл %2", "%1 settings saved to %2"},
    {TMsg::PassportSame, "все %1 уставок совпадают с файлом", "all %1 settings are as in the file"},
    {TMsg::PassportDiffer, "отличаются от файла уставок: %1 из %2", "%1 of %2 settings differ from the file"},
    {TMsg::PassportWritten, "записано и подтверждено: %1, записано, но прочитано другое: %2, не записано: %3",
     "written and confirmed: %1, written but read back different: %2, not written: %3"},
    {TMsg::PassportCut, "прервано на шаге %1 из %2 (%3): %4", "cut at step %1 of %2 (%3): %4"},
    {TMsg::PassportAcknowledged, "; записей, подтверждённых устройством до этого: %1",
     "; writes the device acknowledged before it: %1"},
    {TMsg::PassportStopped, "остановлено", "stopped"},
    {TMsg::PassportBadAnswer, "устройство трижды ответило не на этот запрос: %1",
     "the device answered another request three times: %1"},
    {TMsg::PassportColumnsSave, "ключ\tуставка\tзначение\tединицы", "key\tsetting\tvalue\tunit"},
    {TMsg::PassportColumns, "ключ\tуставка\tфайл\tустройство\tитог", "key\tsetting\tfile\tdevice\tresult"},
    {TMsg::PassportSameValue, "совпадает", "same"},
    {TMsg::PassportDifferentValue, "отличается", "differs"},
    {TMsg::PassportNotRead, "не прочитано", "not read"},
    {TMsg::CalibrationConfirm,
     "Записать в устройство %1 заводскую юстировку всех 8 каналов из файла? Это калибровка завода: "
     "неверная испортит все измерения. Введите «да», чтобы записать: ",
     "Write the factory calibration of all 8 channels from the file to device %1? It is the factory's "
     "calibration: a wrong one spoils every measurement. Type \"yes\" to write it: "},
    {TMsg::CalibrationNotConfirmed, "заводская юстировка не подтверждена: ничего не записано",
     "the factory calibration was not confirmed: nothing was written"},
};

// A message added without its texts, or out of their order, does not compile.
constexpr bool EveryMessageInItsPlace()
{
    // Reading Texts[i] past the table's end is not a constant expression, so a table shorter than
    // TMsg also fails to compile here.
    for (int i = 0; i < static_cast<int>(TMsg::Count); ++i)
        if (Texts[i].Msg != static_cast<TMsg>(i))
            return false;
    // Catches extra entries past Count, which the loop never reaches.
    return std::size(Texts) == static_cast<std::size_t>(TMsg::Count);
}
static_assert(EveryMessageInItsPlace());

// A direct index into Texts, valid for every message by the check above. Count itself lies past
// the table and must not be passed.
TPair PairOf(TMsg msg)
{
    const TText& text = Texts[static_cast<int>(msg)];
    return {text.Russian, text.English};
}

// The port component's messages, as it raises them.
constexpr TPair PortMessages[] = {
    {"Попытка открыть несуществующий COM-порт", "no such serial port"},
    {"Порт занят другой программой", "the port is in use by another program"},
    {"Ошибка записи в порт", "writing to the port failed"},
    {"Ошибка чтения из порта", "reading from the port failed"},
    {"Ошибка функции PurgeComm", "the port's buffers could not be emptied (PurgeComm failed)"},
    {"Ошибка функции SetCommState", "the line settings could not be set (SetCommState failed): is it a serial port?"},
    {"Ошибка функции SetCommTimeouts", "the port's timeouts could not be set (SetCommTimeouts failed)"},
    {"Ошибка функции SetupComm", "the port could not be set up (SetupComm failed): is it a serial port?"},
    {"Ошибка функции ClearCommError", "the port's state could not be read (ClearCommError failed)"},
    {"Ошибка функции GetCommModemStatus", "the modem lines could not be read (GetCommModemStatus failed)"},
    {"Ошибка функции EscapeCommFunction", "RTS or DTR could not be switched (EscapeCommFunction failed)"},
    {"Нельзя менять свойство, пока порт открыт", "a setting of the port cannot change while it is open"},
};

// The port's messages that carry names: each Russian form with the English made of its captures.
QString NamedPortMessage(const QString& russian)
{
    // Each pattern is compiled afresh on every call. All are anchored at the start, so a message
    // that merely contains one of these phrases does not match.
    auto match = [&](const char* pattern) { return QRegularExpression(QString::fromUtf8(pattern)).match(russian); };
    // The busy port with its holder named after a colon. The capture runs to the end of the
    // message.
    if (const auto m = match("^Порт занят другой программой: (.+)$"); m.hasMatch())
        return QStringLiteral("the port is in use by another program: %1").arg(m.captured(1));
    // This form names the group that has access, and the English puts the group and user into a
    // ready usermod command. Captures /dev/ttyUSB0, u, /dev/ttyUSB0 and dialout give "sudo usermod
    // -aG dialout u".
    if (const auto m = match("^Нет доступа к порту (.+): у пользователя (.+) нет прав на (.+)\\. Доступ к нему есть "
                             "у группы (.+): добавьте пользователя");
        m.hasMatch())
        return QStringLiteral("no access to port %1: user %2 may not use %3. Group %4 may: add the user to that "
                              "group (sudo usermod -aG %4 %2) and log in again.")
            .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
    // The user is already in the group but the session began before that, so the English says only
    // to log in again.
    if (const auto m = match("^Нет доступа к порту (.+): пользователь (.+) уже в группе (.+), но сеанс начат до этого");
        m.hasMatch())
        return QStringLiteral("no access to port %1: user %2 is in group %3, but this session began before that. "
                              "Log in again.")
            .arg(m.captured(1), m.captured(2), m.captured(3));
    // The third capture is lazy so that the optional owner and group part goes to captures 4 and 5
    // and is not swallowed into the device name. Without that part, %4 is empty and the text reads
    // "may not use /dev/ttyS0. Ask…". With it, " (owner root, group dialout)" follows the device.
    if (const auto m = match("^Нет доступа к порту (.+): у пользователя (.+) нет прав на (.+?)"
                             "(?: \\(владелец (.+), группа (.+)\\))?\\. Попросите администратора");
        m.hasMatch())
        return QStringLiteral("no access to port %1: user %2 may not use %3%4. Ask the administrator for access to "
                              "the device.")
            .arg(m.captured(1), m.captured(2), m.captured(3),
                 m.captured(4).isEmpty() ? QString()
                                         : QStringLiteral(" (owner %1, group %2)").arg(m.captured(4), m.captured(5)));
    // An empty result means none of the three forms matched, and PortMessage then falls back.
    return QString();
}

} // namespace

bool EnglishWanted()
{
    // The first variable that is set and not empty decides alone. With LC_ALL unset,
    // LC_MESSAGES=ru_RU.UTF-8 and LANG=en_US.UTF-8 the answer is Russian. "C.UTF-8" or any value
    // beginning with "en" counts as English, and nothing set at all gives Russian.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        const QString locale = QString::fromLocal8Bit(value);
        return locale == "C" || locale.startsWith("C.") || locale == "POSIX" || locale.startsWith("en");
    }
    return false;
}

// Affects only texts produced after the call. Strings already built keep their language.
void SetEnglish(bool english) { FEnglish = english; }

bool English() { return FEnglish; }

// The table's literals are UTF-8, hence fromUtf8. Placeholders such as %1 come back unfilled, for
// the caller's arg().
QString Text(TMsg msg)
{
    const TPair pair = PairOf(msg);
    return QString::fromUtf8(FEnglish ? pair.English : pair.Russian);
}

QString PortMessage(const QString& russian)
{
    // In Russian the component's own wording is already right and is returned untouched.
    if (!FEnglish)
        return russian;
    // Exact matches come first, so the bare "Порт занят другой программой" never reaches the
    // pattern that expects a name after a colon.
    for (const TPair& pair : PortMessages)
        if (russian == QString::fromUtf8(pair.Russian))
            return QString::fromUtf8(pair.English);
    // A pattern's translation is used only when it is not empty, which is how NamedPortMessage
    // reports that nothing matched.
    if (const QString named = NamedPortMessage(russian); !named.isEmpty())
        return named;
    // A message this program does not know yet: said as it is, marked as the port's own.
    return QStringLiteral("the port reports: ") + russian;
}

QString ScanSummaryText(int found, int addresses, const QString& seconds)
{
    // English gives each count its own singular or plural noun. Found 1 among 5 in "2.0" gives
    // "Found 1 device among 5 addresses in 2.0 s".
    if (FEnglish)
        return Text(TMsg::ScanSummary)
            .arg(found == 1 ? QStringLiteral("1 device") : QStringLiteral("%1 devices").arg(found),
                 addresses == 1 ? QStringLiteral("1 address") : QStringLiteral("%1 addresses").arg(addresses), seconds);
    // "из 1 адреса", "из 21 адреса", but "из 11 адресов", "из 5 адресов".
    const bool one = addresses % 10 == 1 && addresses % 100 != 11;
    // The found count stays a bare number after "Найдено устройств:", and only the address count
    // takes a noun. Found 3 among 111 gives "Найдено устройств: 3 из 111 адресов за … с", since
    // 111 % 100 is 11.
    return Text(TMsg::ScanSummary)
        .arg(QString::number(found), QStringLiteral("%1 %2").arg(addresses).arg(one ? "адреса" : "адресов"), seconds);
}

} // namespace cli
