// The feeds against the servers plants run: Debian's mosquitto and influxdb,
// started on free loopback ports in folders of the test's own.
#include "support/SimFixture.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef ZORVEX_CLI_BINARY
#error "ZORVEX_CLI_BINARY must name the zorvex-cli executable"
#endif

namespace {

// A server the test needs. CI installs them all and sets ZORVEX_REQUIRE_SERVERS,
// so there a missing one fails; elsewhere the test says what to install and skips.
QString ServerBinary(const QString& name, const QStringList& dirs)
{
    const QString path = QStandardPaths::findExecutable(name, dirs);
    return path.isEmpty() ? QStandardPaths::findExecutable(name) : path;
}

#define REQUIRE_SERVER(path, name)                                                                                     \
    do {                                                                                                               \
        if ((path).isEmpty()) {                                                                                        \
            if (qEnvironmentVariableIntValue("ZORVEX_REQUIRE_SERVERS"))                                                \
                FAIL() << name << " is not installed, and ZORVEX_REQUIRE_SERVERS says it must be";                     \
            GTEST_SKIP() << name << " is not installed: scripts/setup.sh installs it (CI requires it)";                \
        }                                                                                                              \
    } while (false)

// A loopback port nobody listens on now.
int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

bool Listening(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// One HTTP/1.0 exchange on loopback: the status code and the body.
std::pair<int, QByteArray> Http(int port, const QByteArray& method, const QByteArray& target,
                                const QByteArray& body = {})
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return {0, {}};
    }
    const QByteArray request = method + ' ' + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n = ::send(s, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    QByteArray reply;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, n);
    ::close(s);
    const qsizetype head = reply.indexOf("\r\n\r\n");
    return {reply.mid(9, 3).toInt(), head < 0 ? QByteArray() : reply.mid(head + 4)};
}

QString UserName()
{
    const passwd* p = ::getpwuid(::geteuid());
    return p ? QString::fromLocal8Bit(p->pw_name) : QStringLiteral("root");
}

class FeedTest : public SimTest {
protected:
    void TearDown() override
    {
        for (QProcess* p : {&Cli, &Broker, &Subscriber, &Influx})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000))
                    p->kill();
                p->waitForFinished();
            }
        SimTest::TearDown();
    }
    void StartCli(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LANG", "C");
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        Cli.setProcessEnvironment(env);
        Cli.start(QStringLiteral(ZORVEX_CLI_BINARY), args + QStringList{"--port", QDir(Dir.path()).filePath(PortName)});
        ASSERT_TRUE(Cli.waitForStarted());
    }
    // What the program printed so far, whole lines only.
    void Collect()
    {
        if (Cli.state() == QProcess::NotRunning && Cli.bytesAvailable() == 0)
            return CollectReceived();
        while (Cli.canReadLine())
            Out << QString::fromUtf8(Cli.readLine()).chopped(1);
        Err += QString::fromUtf8(Cli.readAllStandardError());
        CollectReceived();
    }
    void CollectReceived()
    {
        while (Subscriber.state() != QProcess::NotRunning && Subscriber.canReadLine())
            Received << QString::fromUtf8(Subscriber.readLine()).chopped(1);
    }
    bool Until(const std::function<bool()>& cond)
    {
        return WaitFor([&] {
            Collect();
            return cond();
        });
    }

    QProcess Cli, Broker, Subscriber, Influx;
    QStringList Out, Received;
    QString Err;
};

// Every answer polled reaches a subscriber with its values, while the broker
// is stopped and started again under a poller that never pauses; the broker's
// loss and return are said once each, and the poller's status ends "offline".
TEST_F(FeedTest, MqttCarriesEveryAnswerThroughABrokerRestart)
{
    const QString mosquitto = ServerBinary("mosquitto", {"/usr/sbin"});
    const QString sub = ServerBinary("mosquitto_sub", {});
    REQUIRE_SERVER(mosquitto, "mosquitto");
    REQUIRE_SERVER(sub, "mosquitto_sub (mosquitto-clients)");
    const int port = FreePort();
    QFile conf(QDir(Dir.path()).filePath("mosquitto.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The broker keeps the subscriber's session over its restart, as a plant's does.
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence true\n"
                              "persistence_location %2/\nuser %3\n")
                   .arg(port)
                   .arg(Dir.path(), UserName())
                   .toUtf8());
    conf.close();
    auto startBroker = [&] {
        Broker.setProcessChannelMode(QProcess::MergedChannels);
        Broker.start(mosquitto, {"-c", conf.fileName()});
        return Broker.waitForStarted() && WaitFor([&] { return Listening(port); });
    };
    ASSERT_TRUE(startBroker());
    Subscriber.start(sub, {"-h", "127.0.0.1", "-p", QString::number(port), "-t", "plant/#", "-q", "1", "-c", "-i",
                           "zorvex-feed-test", "-v"});
    ASSERT_TRUE(Subscriber.waitForStarted());
    // A retained message tells that the subscription stands.
    QProcess probe;
    probe.start(ServerBinary("mosquitto_pub", {}),
                {"-h", "127.0.0.1", "-p", QString::number(port), "-t", "plant/ready", "-m", "1", "-q", "1", "-r"});
    ASSERT_TRUE(probe.waitForFinished());
    ASSERT_TRUE(Until([&] { return Received.contains("plant/ready 1"); }));

    StartSim({"--fast", "--devices", "SLT:001"});
    StartCli({"poll", "--model", "SLT", "--address", "001", "--interval", "20", "--mqtt",
              QStringLiteral("mqtt://127.0.0.1:%1/plant").arg(port)});
    ASSERT_TRUE(Until([&] { return Received.size() >= 10; })) << Err.toStdString();

    Broker.terminate();
    ASSERT_TRUE(Broker.waitForFinished());
    ASSERT_TRUE(Until([&] { return Err.contains("lost"); })) << Err.toStdString();
    const qsizetype polledBeforeDown = Out.size();
    // Polling goes on without the broker.
    ASSERT_TRUE(Until([&] { return Out.size() >= polledBeforeDown + 10; }));
    ASSERT_TRUE(startBroker());
    ASSERT_TRUE(Until([&] { return Err.contains("back"); })) << Err.toStdString();
    const qsizetype polledBack = Out.size();
    ASSERT_TRUE(Until([&] { return Out.size() >= polledBack + 10; }));
    Cli.terminate();
    ASSERT_TRUE(Cli.waitForFinished());
    EXPECT_EQ(Cli.exitCode(), 143);
    Collect();

    const QString topic = QStringLiteral("plant/SLT/001 ");
    ASSERT_TRUE(Until([&] {
        QSet<QString> got;
        for (const QString& line : Received)
            if (line.startsWith(topic))
                got.insert(line.mid(topic.size()));
        for (const QString& answer : Out)
            if (!got.contains(answer))
                return false;
        return Received.last() == "plant/SLT/001/status offline";
    })) << Received.size() << " received of " << Out.size();
    QStringList answers;
    for (const QString& line : Received)
        if (line.startsWith(topic))
            answers << line.mid(topic.size());
    // QoS 1 is at least once: a message in flight when the broker stopped may
    // come twice; nothing else does, and nothing comes that was not polled.
    const QSet<QString> polled(Out.begin(), Out.end());
    for (const QString& answer : answers)
        EXPECT_TRUE(polled.contains(answer)) << answer.toStdString();
    EXPECT_LE(answers.size() - polled.size(), 20);
    const QJsonObject first = QJsonDocument::fromJson(answers.first().toUtf8()).object();
    EXPECT_EQ(first["address"].toString(), "001");
    EXPECT_TRUE(first["values"].toObject()["ch1_current"].isDouble());
    EXPECT_EQ(Err.count("lost"), 1) << Err.toStdString();
    EXPECT_EQ(Err.count("back"), 1) << Err.toStdString();
}

// The line protocol as a real server takes it: what was written is what a
// query gives back, tags, numbers, flags, texts and time stamps alike.
TEST_F(FeedTest, InfluxTakesTheLineProtocol)
{
    const QString influxd = ServerBinary("influxd", {"/usr/bin"});
    REQUIRE_SERVER(influxd, "influxd (influxdb)");
    const int http = FreePort();
    const int rpc = FreePort();
    QFile conf(QDir(Dir.path()).filePath("influxdb.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("reporting-disabled = true\nbind-address = \"127.0.0.1:%1\"\n"
                              "[meta]\n  dir = \"%2/meta\"\n"
                              "[data]\n  dir = \"%2/data\"\n  wal-dir = \"%2/wal\"\n  query-log-enabled = false\n"
                              "[http]\n  bind-address = \"127.0.0.1:%3\"\n  log-enabled = false\n"
                              "[monitor]\n  store-enabled = false\n"
                              "[continuous_queries]\n  enabled = false\n")
                   .arg(rpc)
                   .arg(Dir.path())
                   .arg(http)
                   .toUtf8());
    conf.close();
    Influx.setProcessChannelMode(QProcess::MergedChannels);
    Influx.start(influxd, {"-config", conf.fileName()});
    ASSERT_TRUE(Influx.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return Http(http, "GET", "/ping").first == 204; }, 30000))
        << Influx.readAll().toStdString();
    ASSERT_EQ(Http(http, "POST", "/query?q=CREATE%20DATABASE%20plant").first, 200);

    StartSim({"--fast", "--devices", "SLT:001,OV3:002"});
    StartCli({"poll", "--model", "SLT", "--address", "001", "--count", "5", "--format", "influx"});
    ASSERT_TRUE(Cli.waitForFinished());
    Collect();
    ASSERT_EQ(Cli.exitCode(), 0) << Err.toStdString();
    StartCli({"read", "settings", "--model", "OV3", "--address", "002", "--format", "influx"});
    ASSERT_TRUE(Cli.waitForFinished());
    Collect();
    ASSERT_EQ(Out.size(), 6);
    const auto written = Http(http, "POST", "/write?db=plant&precision=ns", Out.join('\n').toUtf8());
    ASSERT_EQ(written.first, 204) << written.second.toStdString();

    auto query = [&](const QString& q) {
        const auto reply = Http(http, "GET",
                                "/query?db=plant&epoch=ns&q=" + QUrl::toPercentEncoding(q));
        return QJsonDocument::fromJson(reply.second)["results"][0]["series"][0].toObject();
    };
    const QJsonObject status =
        query("SELECT ch1_count, ch2_current, ch1_sensor, ch1_depressurised FROM zorvex_status "
              "WHERE model = 'SLT' AND address = '001'");
    const QJsonArray rows = status["values"].toArray();
    ASSERT_EQ(rows.size(), 5) << QJsonDocument(status).toJson().toStdString();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(Out[i].toStdString());
        const QJsonArray row = rows[i].toArray();
        // The row is the line: its time stamp and its fields, read back typed.
        EXPECT_TRUE(Out[i].endsWith(' ' + QString::number(row[0].toInteger())));
        EXPECT_TRUE(Out[i].contains(QStringLiteral(",ch1_count=%1,").arg(row[1].toInteger())));
        EXPECT_TRUE(Out[i].contains(QStringLiteral(",ch2_current=%1,").arg(row[2].toDouble())));
        EXPECT_EQ(row[3].toString(), QStringLiteral("0-5 мА"));
        EXPECT_EQ(row[4].toBool(), false);
    }
    const QJsonObject settings = query("SELECT pressure_low, line_speed FROM zorvex_settings WHERE model = 'OV3'");
    ASSERT_EQ(settings["values"].toArray().size(), 1) << QJsonDocument(settings).toJson().toStdString();
    EXPECT_EQ(settings["values"][0][1].toDouble(), 1.5);
    const QJsonObject tags = query("SHOW TAG VALUES FROM zorvex_status WITH KEY = port");
    EXPECT_EQ(tags["values"][0][1].toString(), QDir(Dir.path()).filePath(PortName));
}

} // namespace
