/*
 * Checks that WindowIconBadge publishes its update badge as LauncherEntry Update signals, and that
 * it still follows the model when no session bus is reachable. The first test starts a private
 * dbus-daemon and connects a listener and a sender to it. It then records each Update signal the
 * badge sends while the fake update checker first offers an update and then marks it skipped. The
 * second test points the session bus address at a path with no bus and reads the badge's own shown
 * state.
 */
#include "AppModelTestSupport.h"
#include "ui/WindowIconBadge.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

// A session bus of the test's own, ended with it.
class PrivateSessionBus
{
public:
    PrivateSessionBus()
    {
        // With --print-address=1, dbus-daemon writes the bus address to standard output, which is
        // read as the first line below.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        // Waits up to a minute for a whole line. If none comes, the address is empty, and the
        // connection asserts in the test fail.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(60'000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }

    ~PrivateSessionBus()
    {
        // Named connections are closed before the daemon stops, so no connection outlives its bus.
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.terminate();
        daemon_.waitForFinished(60'000);
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QDBusConnection connect(const QString& name)
    {
        // Remembers each name so the destructor can disconnect it.
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

class SignalRecorder final : public QObject
{
    Q_OBJECT

public:
    std::vector<QDBusMessage> messages;

public slots:
    // Emits recorded only after storing the message, so when a QSignalSpy wait returns, the
    // message is already in messages.
    void record(const QDBusMessage& message)
    {
        messages.push_back(message);
        emit recorded();
    }

signals:
    void recorded();
};

AvailableUpdate update(const QString& version)
{
    return AvailableUpdate{version, QStringLiteral("1.0.0"),
                           QUrl(QStringLiteral("https://pallowmere.org/download/") + version),
                           QUrl(QStringLiteral("https://pallowmere.org")), std::nullopt};
}

QVariantMap propertiesOf(const QDBusMessage& message)
{
    // Argument 1 of Update is the a{sv} property map. Argument 0 is the application URI.
    return qdbus_cast<QVariantMap>(message.arguments().value(1));
}

TEST(LauncherEntryTest, TheBadgeComesAndGoesOnTheSessionBusWithTheApplicationsID)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pallowmere.Pallowmere"));
    PrivateSessionBus bus;
    QDBusConnection listener = bus.connect(QStringLiteral("launcher-listener"));
    QDBusConnection sender = bus.connect(QStringLiteral("launcher-sender"));
    ASSERT_TRUE(listener.isConnected());
    ASSERT_TRUE(sender.isConnected());
    SignalRecorder recorder;
    // An empty service and path match Update signals from any sender and object on this bus.
    ASSERT_TRUE(listener.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), &recorder, SLOT(record(QDBusMessage))));
    QSignalSpy recorded(&recorder, &SignalRecorder::recorded);

    AppModelFixture fixture;
    FakeUpdateChecker& checker = *fixture.checker;
    checker.available = update(QStringLiteral("2.4.0"));
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    // Given the sender connection, the badge signals over the private bus rather than the real
    // session bus.
    WindowIconBadge badge(*model, LauncherEntry(sender));
    // An update that is already available when the model is made gets announced as the badge
    // starts.
    ASSERT_TRUE(recorded.wait(60'000)) << "an update known at launch";

    checker.skipped = true;
    checker.announce();
    ASSERT_TRUE(recorded.wait(60'000)) << "skipped";

    // Exactly two signals, one to show and one to hide, with none repeated.
    ASSERT_EQ(recorder.messages.size(), 2U);
    for (const QDBusMessage& message : recorder.messages) {
        EXPECT_EQ(message.type(), QDBusMessage::SignalMessage);
        EXPECT_EQ(message.signature(), QStringLiteral("sa{sv}"));
        EXPECT_EQ(message.arguments().value(0).toString(),
                  QStringLiteral("application://org.pallowmere.Pallowmere.desktop"));
        // The count stays 1 in both signals, and only count-visible changes, from true to false.
        EXPECT_EQ(propertiesOf(message).value(QStringLiteral("count")).toLongLong(), 1);
    }
    EXPECT_EQ(propertiesOf(recorder.messages[0]).value(QStringLiteral("count-visible")), QVariant(true));
    EXPECT_EQ(propertiesOf(recorder.messages[1]).value(QStringLiteral("count-visible")), QVariant(false));
}

TEST(LauncherEntryTest, WithoutASessionBusTheWindowIconStillFollowsTheModel)
{
    // No bus listens at that path, so the badge cannot connect.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pallowmere-test-bus");
    AppModelFixture fixture;
    FakeUpdateChecker& checker = *fixture.checker;
    checker.available = update(QStringLiteral("2.4.0"));
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    WindowIconBadge badge(*model);
    EXPECT_TRUE(badge.isShown());
    checker.skipped = true;
    checker.announce();
    EXPECT_FALSE(badge.isShown());
    // The failed connection confirms that the badge's state above came from the model alone.
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
}

} // namespace
} // namespace pallowmere

#include "LauncherEntryTest.moc"
