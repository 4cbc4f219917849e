// zorvex-cli: the exchange with the four models without a window.

#include "cli/Messages.h"
#include "cli/Mqtt.h"
#include "cli/Options.h"
#include "cli/Session.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

void Line(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // A progress line is rewritten in place and ends with its CR.
    if (!text.endsWith('\r'))
        std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const cli::TParsed parsed = cli::ParseArguments(args);
    if (!parsed.Error.isEmpty()) {
        Line(stderr, QStringLiteral("zorvex-cli: ") + parsed.Error);
        if (!args.isEmpty())
            Line(stderr, cli::Text(cli::TMsg::Usage));
        return cli::ExitUsage;
    }
    if (parsed.Options.Command == cli::TCommand::Help) {
        Line(stdout, cli::HelpText());
        return cli::ExitOk;
    }
    if (parsed.Options.Command == cli::TCommand::Version) {
        Line(stdout, cli::VersionText());
        return cli::ExitOk;
    }
    // Ctrl+C, a kill and a hang-up end the run between two events, so the port
    // is closed and everything printed so far is whole.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGHUP);
    // Blocked before any thread starts (the MQTT feed's), so that none takes them.
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    const cli::TOptions& o = parsed.Options;
    const auto err = [](const QString& text) { Line(stderr, text); };

    std::unique_ptr<cli::TMqttFeed> feed;
    QByteArray topic;
    if (!o.Mqtt.isEmpty()) {
        const cli::TMqttCredentials credentials = cli::ReadMqttCredentials(o.MqttCredentials);
        if (!credentials.Error.isEmpty()) {
            err(QStringLiteral("zorvex-cli: ") + credentials.Error);
            err(cli::Text(cli::TMsg::Usage));
            return cli::ExitUsage;
        }
        const cli::TMqttAddress address = *cli::ParseMqttAddress(o.Mqtt);
        topic = (address.Prefix + QLatin1Char('/')).toUtf8() + devices::KindTag(o.Kind) + '/' + o.Address;
        feed = std::make_unique<cli::TMqttFeed>(address, topic + "/status", err);
        if (QString error; !feed->Start(credentials, error)) {
            err(QStringLiteral("zorvex-cli: MQTT: ") + error);
            return cli::ExitPort;
        }
    }

    cli::TCliSession session([](const QString& text) { Line(stdout, text); }, err);
    session.FProgressInPlace = ::isatty(STDERR_FILENO);
    session.ConfirmCalibration = [](const QString& prompt) {
        const QByteArray text = prompt.toUtf8();
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
        std::fflush(stderr);
        std::string answer;
        std::getline(std::cin, answer);
        // An answer that came from a pipe left no line end of its own on the terminal.
        if (!::isatty(STDIN_FILENO))
            std::fputc('\n', stderr);
        const QString word = QString::fromStdString(answer).trimmed().toLower();
        return word == QStringLiteral("да") || word == QStringLiteral("yes");
    };
    if (feed)
        session.OnRecord = [&](const cli::TRecord&, const QString& json) { feed->Publish(topic, json.toUtf8()); };

    const int fd = ::signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK);
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        signalfd_siginfo info{};
        const ssize_t n = ::read(fd, &info, sizeof info);
        session.Stop(128 + (n == sizeof info ? static_cast<int>(info.ssi_signo) : SIGTERM));
    });
    const int status = session.Run(o);
    if (feed)
        feed->Finish();
    return status;
}
