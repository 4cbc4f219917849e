#include "cli/Mqtt.h"

#include "cli/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <mosquitto.h>

#include <cstdlib>

namespace cli {

namespace {

QString Reason(const char* russian, const char* english) { return QString::fromUtf8(English() ? english : russian); }

// libmosquitto is set up once per process and kept until its end.
void InitLibrary()
{
    // The static's initializer runs once even when several threads call at the same time, so
    // mosquitto_lib_init is never repeated; no cleanup call is made.
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    (void)done;
}

} // namespace

std::optional<TMqttAddress> ParseMqttAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mqtt") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    TMqttAddress address;
    address.Host = url.host();
    address.Port = url.port(1883);
    address.Prefix = url.path().mid(1);
    while (address.Prefix.endsWith(QLatin1Char('/')))
        address.Prefix.chop(1);
    // Wildcards name many topics and cannot be published to.
    if (address.Prefix.isEmpty() || address.Prefix.contains(QLatin1Char('+')) ||
        address.Prefix.contains(QLatin1Char('#')) || address.Port <= 0)
        return std::nullopt;
    return address;
}

QString CheckMqttAddress(const QString& text)
{
    // This is checked before the full parse so that an address with credentials gets its own
    // reason, not the general one about the format.
    if (QUrl(text).userInfo().size() > 0)
        return Reason("имя и пароль брокера не пишутся в командной строке: задайте их в --mqtt-credentials ФАЙЛ "
                      "или в ZORVEX_MQTT_USERNAME и ZORVEX_MQTT_PASSWORD",
                      "the broker's user name and password do not go on the command line: give them in "
                      "--mqtt-credentials FILE or in ZORVEX_MQTT_USERNAME and ZORVEX_MQTT_PASSWORD");
    if (!ParseMqttAddress(text))
        return Reason("ожидается mqtt://УЗЕЛ[:ПОРТ]/ПРЕФИКС", "mqtt://HOST[:PORT]/PREFIX is expected");
    // An empty string means the address was accepted.
    return QString();
}

TMqttCredentials ReadMqttCredentials(const QString& file)
{
    TMqttCredentials c;
    // With no file, unset variables give empty values, so there is no user and the broker is not
    // asked to authenticate.
    if (file.isEmpty()) {
        c.User = qgetenv("ZORVEX_MQTT_USERNAME");
        c.Password = qgetenv("ZORVEX_MQTT_PASSWORD");
        return c;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        c.Error = Text(TMsg::CredentialsUnreadable).arg(file, f.errorString());
        return c;
    }
    // The text is split on LF and each CR is removed, so CRLF files read the same. Only the first
    // two lines are used, and a missing second line gives an empty password.
    const QList<QByteArray> lines = f.readAll().split('\n');
    auto line = [&](int i) { return i < lines.size() ? QByteArray(lines[i]).replace('\r', "") : QByteArray(); };
    c.User = line(0);
    c.Password = line(1);
    if (c.User.isEmpty())
        c.Error = Text(TMsg::CredentialsUnreadable).arg(file, Reason("нет имени в первой строке",
                                                                     "no user name on its first line"));
    return c;
}

TMqttFeed::TMqttFeed(TMqttAddress address, QByteArray statusTopic, TSink err)
    : FAddress(std::move(address)), FStatusTopic(std::move(statusTopic)), FErr(std::move(err))
{
}

TMqttFeed::~TMqttFeed()
{
    if (!FClient)
        return;
    // The network thread is forced to stop before mosquitto_destroy, so no callback runs on a
    // destroyed object. After Finish, FStarted is false and only the destroy step is left.
    if (FStarted) {
        mosquitto_disconnect(FClient);
        mosquitto_loop_stop(FClient, true);
    }
    mosquitto_destroy(FClient);
}

QString TMqttFeed::Where() const { return QStringLiteral("%1:%2").arg(FAddress.Host).arg(FAddress.Port); }

bool TMqttFeed::Start(const TMqttCredentials& credentials, QString& error)
{
    InitLibrary();
    // A clean session: what this poller sends waits in its own queue, not the broker's.
    FClient = mosquitto_new(nullptr, true, this);
    if (!FClient) {
        error = QString::fromLocal8Bit(mosquitto_strerror(MOSQ_ERR_NOMEM));
        return false;
    }
    mosquitto_int_option(FClient, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(FClient, &TMqttFeed::OnConnect);
    mosquitto_disconnect_callback_set(FClient, &TMqttFeed::OnDisconnect);
    mosquitto_publish_callback_set(FClient, &TMqttFeed::OnPublish);
    // Reconnects begin after 1 s and grow exponentially to at most 10 s.
    mosquitto_reconnect_delay_set(FClient, 1, 10, true);
    static const char offline[] = "offline";
    // The will must be set before connecting: a retained QoS 1 "offline", sent without the
    // terminating NUL.
    int rc = mosquitto_will_set(FClient, FStatusTopic.constData(), int(sizeof offline - 1), offline, 1, true);
    if (rc == MOSQ_ERR_SUCCESS && !credentials.User.isEmpty())
        rc = mosquitto_username_pw_set(FClient, credentials.User.constData(),
                                       credentials.Password.isEmpty() ? nullptr : credentials.Password.constData());
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_start(FClient);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = QString::fromLocal8Bit(mosquitto_strerror(rc));
        return false;
    }
    // Set here, so the destructor stops the thread even if connect_async fails next.
    FStarted = true;
    // A broker that is not there yet is tried again by the network thread.
    rc = mosquitto_connect_async(FClient, FAddress.Host.toUtf8().constData(), FAddress.Port, 30);
    if (rc != MOSQ_ERR_SUCCESS) {
        // The loss is marked as already told, so the first successful connect reports that the
        // broker is back.
        FLossTold = true;
        Tell(Text(TMsg::MqttUnreachable).arg(Where()));
    }
    return true;
}

void TMqttFeed::Publish(const QByteArray& topic, const QByteArray& payload)
{
    if (!FStarted)
        return;
    // Once 100000 messages are unacknowledged, new ones are dropped. The exchange makes sure the
    // notice is printed once per full spell, and the reset below allows it again after room frees.
    if (Pending() >= QueueLimit) {
        if (!FQueueFullTold.exchange(true))
            Tell(Text(TMsg::MqttQueueFull).arg(QueueLimit));
        return;
    }
    FQueueFullTold = false;
    // The count goes up before publishing, so an acknowledgement that arrives on the network
    // thread first cannot push Pending below zero; it is undone if the publish fails.
    ++FPublished;
    if (mosquitto_publish(FClient, nullptr, topic.constData(), int(payload.size()), payload.constData(), 1, false) !=
        MOSQ_ERR_SUCCESS)
        --FPublished;
}

void TMqttFeed::Finish()
{
    if (!FStarted)
        return;
    static const char offline[] = "offline";
    // The retained "offline" replaces the retained "online" for subscribers. It is counted so that
    // the wait below covers it.
    ++FPublished;
    mosquitto_publish(FClient, nullptr, FStatusTopic.constData(), int(sizeof offline - 1), offline, 1, true);
    // Acknowledgements come on the network thread: only a broker that is there can give them.
    QElapsedTimer waited;
    waited.start();
    // The loop checks every 5 ms for up to 3000 ms. It stops early once everything is
    // acknowledged, or at once if the broker is gone.
    while (Pending() > 0 && FConnected.load() && waited.elapsed() < 3000)
        QThread::msleep(5);
    const long undelivered = Pending();
    mosquitto_disconnect(FClient);
    // false waits for the thread to end by itself after the disconnect.
    mosquitto_loop_stop(FClient, false);
    FStarted = false;
    if (undelivered > 0)
        FErr(QStringLiteral("zorvex-cli: ") + Text(TMsg::MqttUndelivered).arg(undelivered).arg(Where()));
}

void TMqttFeed::Tell(const QString& message)
{
    const QString line = QStringLiteral("zorvex-cli: ") + message;
    QCoreApplication* app = QCoreApplication::instance();
    // From the network thread, the line is queued to the application's thread together with a copy
    // of the sink; without an application, or when already on its thread, it is written at once.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [sink = FErr, line] { sink(line); }, Qt::QueuedConnection);
    else
        FErr(line);
}

void TMqttFeed::OnConnect(mosquitto* client, void* self, int rc)
{
    auto* feed = static_cast<TMqttFeed*>(self);
    // A nonzero rc is the broker's refusal. It is told once, until a successful connect clears
    // FRefusalTold.
    if (rc != 0) {
        if (!feed->FRefusalTold) {
            feed->FRefusalTold = true;
            feed->Tell(Text(TMsg::MqttRefused).arg(feed->Where(), QString::fromUtf8(mosquitto_connack_string(rc))));
        }
        return;
    }
    feed->FConnected = true;
    feed->FRefusalTold = false;
    static const char online[] = "online";
    // On every connect or reconnect, a retained "online" overwrites the will, counted like any
    // other publish.
    ++feed->FPublished;
    mosquitto_publish(client, nullptr, feed->FStatusTopic.constData(), int(sizeof online - 1), online, 1, true);
    if (feed->FLossTold) {
        feed->FLossTold = false;
        feed->Tell(Text(TMsg::MqttBack).arg(feed->Where()));
    }
}

void TMqttFeed::OnDisconnect(mosquitto*, void* self, int rc)
{
    auto* feed = static_cast<TMqttFeed*>(self);
    feed->FConnected = false;
    // rc 0: our own disconnect at the end.
    if (rc != 0 && !feed->FLossTold) {
        feed->FLossTold = true;
        feed->Tell(Text(TMsg::MqttLost).arg(feed->Where()));
    }
}

void TMqttFeed::OnPublish(mosquitto*, void* self, int)
{
    auto* feed = static_cast<TMqttFeed*>(self);
    // Every QoS 1 acknowledgement counts, whatever its mid; Pending counts on each publish being
    // acknowledged exactly once.
    ++feed->FAcknowledged;
}

} // namespace cli
