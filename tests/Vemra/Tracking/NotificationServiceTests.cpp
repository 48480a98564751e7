/*
 * Drives NotificationService with a fake center and checks what it posts and which event ids it
 * reports as delivered. Alerts are grouped per app: a group of four becomes one summary, while
 * three still post singly, ordered by importance with ties kept in input order. The texts are
 * compared exactly. Other tests cover how the authorization status and the settings switch decide
 * whether the center is queried, asked or posted to, and how a failed post leaves out only its own
 * events. The D-Bus center is tested with no session bus and on a private bus whose recorder keeps
 * each notification's hints.
 */
#include "TrackingFixture.h"

#include "support/FakeDesktop.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"

#include <QDBusConnection>
#include <QTemporaryDir>

using namespace Vemra;
using TrackingTests::FakeNotificationCenter;
using Kind = RankingEngine::RankEventKind;

namespace {

// Every alert is in storefront us, which the bodies show as (US).
RankAlert alert(PersistentID id, const QString &app, const QString &term, Kind kind, std::optional<qint64> from,
                std::optional<qint64> to) {
    RankAlert a;
    a.eventID = id;
    a.appName = app;
    a.term = term;
    a.storefrontCode = "us";
    a.kind = kind;
    a.from = from;
    a.to = to;
    return a;
}

// The service and the tests share one center, so tests set its status and failing titles and read
// back its posts.
struct NotificationFixture : ::testing::Test {
    QTemporaryDir dir;
    // Settings live in a new file in the temporary folder, so each test starts from its own
    // defaults.
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    std::shared_ptr<FakeNotificationCenter> center = std::make_shared<FakeNotificationCenter>();
    NotificationService service{center, defaults};

    // Runs the coroutine to its end and returns the ids the service reports as delivered.
    QSet<PersistentID> deliver(QList<RankAlert> alerts) { return TestSupport::runTask(service.deliver(std::move(alerts))); }
    QStringList titles() const {
        QStringList out;
        for (const auto &p : center->posted)
            out << p.title;
        return out;
    }
};

} // namespace

TEST_F(NotificationFixture, GroupsPerAppWithExactTexts) {
    const QList<RankAlert> alerts = {
        alert(1, "Zeta", "focus", Kind::moved, 60, 40),
        alert(2, "Lumo", "habit tracker", Kind::firstRanked, std::nullopt, 12),
        alert(3, "Lumo", "mood", Kind::moved, 50, 10),          // 140
        alert(4, "Lumo", "journal", Kind::leftTop50, 45, 200),  // 399
        alert(5, "Lumo", "diary", Kind::enteredTop50, 60, 50),  // 310
        alert(6, "Zeta", "sleep", Kind::droppedOut, 90, std::nullopt),
    };
    // All six ids count as delivered, including the four behind Lumo's summary.
    EXPECT_EQ(deliver(alerts), (QSet<PersistentID>{1, 2, 3, 4, 5, 6}));
    // Lumo (four alerts) sorts before Zeta and gets one summary from its most important alert.
    ASSERT_EQ(center->posted.size(), 3);
    EXPECT_EQ(center->posted[0].title, "Lumo: 4 ranking changes");
    // The summary body names the firstRanked alert, shown as 250+ since it had no earlier
    // position.
    EXPECT_EQ(center->posted[0].body, "Biggest move: ‘habit tracker’ (US) 250+ → #12");
    // Zeta: droppedOut 90 → 250+ (400 + 99) before moved 60 → 40 (100 + 20).
    EXPECT_EQ(center->posted[1].title, "Zeta dropped out of the top 250");
    EXPECT_EQ(center->posted[1].body, "‘sleep’ (US): #90 → 250+");
    EXPECT_EQ(center->posted[2].title, "Zeta moved in the ranking");
    EXPECT_EQ(center->posted[2].body, "‘focus’ (US): #60 → #40");
}

// Three alerts of one app are still posted one by one, highest score first.
TEST_F(NotificationFixture, ThreeAlertsAreSingleAndOrderedByImportanceStably) {
    const QList<RankAlert> alerts = {
        alert(1, "Lumo", "a", Kind::moved, 50, 10),           // 140
        alert(2, "Lumo", "b", Kind::enteredTop10, 12, 10),    // 502
        alert(3, "Lumo", "c", Kind::moved, 90, 50),           // 140, keeps its place after a
    };
    deliver(alerts);
    EXPECT_EQ(titles(), (QStringList{"Lumo entered the top 10", "Lumo moved in the ranking", "Lumo moved in the ranking"}));
    EXPECT_EQ(center->posted[1].body, "‘a’ (US): #50 → #10");
    EXPECT_EQ(center->posted[2].body, "‘c’ (US): #90 → #50");
}

TEST_F(NotificationFixture, PermissionDecidesWhatIsPosted) {
    using S = NotificationAuthorizationStatus;
    struct Case {
        S status;
        S afterRequest;
        bool posted;
        int requests;
    };
    // Denied and ephemeral post nothing and never ask; only notDetermined asks, once, and posts
    // only when the answer is authorized; provisional posts without asking.
    for (const Case c : {Case{S::authorized, S::authorized, true, 0}, Case{S::provisional, S::provisional, true, 0},
                         Case{S::denied, S::authorized, false, 0}, Case{S::ephemeral, S::authorized, false, 0},
                         Case{S::notDetermined, S::authorized, true, 1}, Case{S::notDetermined, S::denied, false, 1}}) {
        center->posted.clear();
        center->requests = 0;
        center->status = c.status;
        center->afterRequest = c.afterRequest;
        const auto delivered = deliver({alert(7, "Lumo", "a", Kind::moved, 20, 10)});
        EXPECT_EQ(delivered.isEmpty(), !c.posted) << int(c.status);
        EXPECT_EQ(center->posted.size(), c.posted ? 1 : 0) << int(c.status);
        EXPECT_EQ(center->requests, c.requests) << int(c.status);
    }
}

TEST_F(NotificationFixture, NothingIsAskedForAnEmptyListOrWhenSwitchedOff) {
    // An empty list returns before the center is queried.
    EXPECT_TRUE(deliver({}).isEmpty());
    EXPECT_EQ(center->statusQueries, 0);

    // When switched off, the center is neither queried nor asked, even though its status is
    // notDetermined.
    defaults.setValue(TrackingSettingsKeys::notificationsEnabled, false);
    center->status = NotificationAuthorizationStatus::notDetermined;
    EXPECT_TRUE(deliver({alert(1, "Lumo", "a", Kind::moved, 20, 10)}).isEmpty());
    EXPECT_EQ(center->statusQueries, 0);
    EXPECT_EQ(center->requests, 0);

    defaults.setValue(TrackingSettingsKeys::notificationsEnabled, "maybe");   // not a Boolean: on
    EXPECT_TRUE(notificationsEnabledSetting(defaults));
}

TEST_F(NotificationFixture, AFailedPostLeavesOnlyItsEventsOut) {
    TestSupport::LogCapture log;
    center->failingTitles = {"Lumo left the top 10"};
    // The first post throws; the service logs it and still posts the second, so only id 2 is
    // delivered.
    const auto delivered = deliver({alert(1, "Lumo", "a", Kind::leftTop10, 8, 30), alert(2, "Lumo", "b", Kind::moved, 30, 20)});
    EXPECT_EQ(delivered, QSet<PersistentID>{2});
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Notification could not be delivered: The service refused it."));

    // A failed summary leaves the whole group out.
    center->failingTitles = {"Lumo: 4 ranking changes"};
    QList<RankAlert> four;
    for (int i = 0; i < 4; ++i)
        four << alert(10 + i, "Lumo", "t", Kind::moved, 30, 20);
    EXPECT_TRUE(deliver(four).isEmpty());
}

TEST(DBusNotificationCenter, WithoutASessionBusNothingIsAuthorisedOrPosted) {
    // The test main points the session bus at a socket that does not exist.
    auto center = std::make_shared<DBusNotificationCenter>();
    // The bus cannot be reached, and the status comes back as denied rather than as an error.
    EXPECT_EQ(TestSupport::runTask(center->authorizationStatus()), NotificationAuthorizationStatus::denied);
    QTemporaryDir dir;
    Platform::UserDefaults defaults(dir.filePath("d.ini"));
    NotificationService service(center, defaults);
    RankAlert a;
    a.eventID = 1;
    a.appName = "Lumo";
    EXPECT_TRUE(TestSupport::runTask(service.deliver({a})).isEmpty());
    // After deliver, the service reports the denied status it got from the center.
    EXPECT_EQ(service.authorizationStatus(), NotificationAuthorizationStatus::denied);
}

namespace {

// org.freedesktop.Notifications on a private bus: keeps the hints of every Notify.
class HintRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One map per Notify call, in call order.
    QList<QVariantMap> hints;

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &, const QStringList &,
                const QVariantMap &notificationHints, int) {
        hints << notificationHints;
        // Returns the running count as the notification id, so each call gets a new, nonzero one.
        return uint(hints.size());
    }
    QStringList GetCapabilities() { return {}; }
};

} // namespace

TEST(DBusNotificationCenter, NotificationsNameTheDesktopEntry) {
    TestSupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    HintRecorder recorder;
    QDBusConnection service = bus.connection();
    ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &recorder, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));

    // The center uses its own named connection to the private bus, apart from the one the recorder
    // is registered on.
    DBusNotificationCenter center(QDBusConnection::connectToBus(bus.address(), "notifications-client"));
    TestSupport::runTask(center.add("event-1", "Photo Lab", "photo editor moved up"));
    // The named client connection is closed before the bus and the recorder go out of scope.
    QDBusConnection::disconnectFromBus("notifications-client");
    ASSERT_EQ(recorder.hints.size(), 1);
    EXPECT_EQ(recorder.hints[0].value("desktop-entry").toString(), "com.velquarisoft.Vemra");
}

#include "NotificationServiceTests.moc"
