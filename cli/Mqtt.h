#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

struct mosquitto;

namespace cli {

// "mqtt://HOST[:PORT]/PREFIX".
struct TMqttAddress {
    QString Host;
    int Port = 1883;
    QString Prefix;
};
std::optional<TMqttAddress> ParseMqttAddress(const QString& text);
// Why an address is refused, in the current language; empty when it holds.
QString CheckMqttAddress(const QString& text);

struct TMqttCredentials {
    QByteArray User; // empty: the broker is not asked to authenticate
    QByteArray Password;
    QString Error; // why the file could not be read
};
// From file when one is given (its first line the user name, its second the
// password), else from ZORVEX_MQTT_USERNAME and ZORVEX_MQTT_PASSWORD.
TMqttCredentials ReadMqttCredentials(const QString& file);

// Publishes answers to a broker through libmosquitto's own network thread, so
// that a broker that is slow or gone never holds up polling. QoS 1 messages
// published while the broker is away wait in libmosquitto's outgoing queue (in
// this process's memory) and go out when it reconnects; a broker that refuses
// or vanishes is retried without end.
class TMqttFeed {
public:
    using TSink = std::function<void(const QString& message)>;
    // statusTopic carries "online" while the poller runs, "offline" after it
    // ends, and the broker's last will says "offline" for a poller that died.
    TMqttFeed(TMqttAddress address, QByteArray statusTopic, TSink err);
    ~TMqttFeed();
    TMqttFeed(const TMqttFeed&) = delete;
    TMqttFeed& operator=(const TMqttFeed&) = delete;

    // Starts the connection in the background; false, with error, only when
    // the client cannot be set up at all.
    bool Start(const TMqttCredentials& credentials, QString& error);
    void Publish(const QByteArray& topic, const QByteArray& payload);
    // Says "offline", waits a little for what is queued to be acknowledged
    // while the broker is there, and disconnects. Tells what was not delivered.
    void Finish();

    // Published and not yet acknowledged by the broker.
    long Pending() const { return FPublished.load() - FAcknowledged.load(); }

    // Messages beyond this many unacknowledged ones are dropped, and stderr
    // says so once: a broker away for days must not take all the memory.
    static constexpr long QueueLimit = 100000;

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    // A message for stderr, from libmosquitto's thread to the program's.
    void Tell(const QString& message);
    QString Where() const;

    TMqttAddress FAddress;
    QByteArray FStatusTopic;
    TSink FErr;
    mosquitto* FClient = nullptr;
    bool FStarted = false;
    std::atomic<long> FPublished{0};
    std::atomic<long> FAcknowledged{0};
    std::atomic<bool> FConnected{false};
    // Written on libmosquitto's thread only.
    bool FLossTold = false;
    bool FRefusalTold = false;
    std::atomic<bool> FQueueFullTold{false};
};

} // namespace cli
