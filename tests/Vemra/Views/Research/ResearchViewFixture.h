#pragma once
// The world of the research views in their tests: the keyword views' world
// (on-disk store, tracking runner, buffered analytics, private defaults,
// virtual time) plus a discovery service whose requests are only recorded
// (until realDiscovery() gives it its own work back) and a metrics service
// whose jobs are only recorded (held while `hold` is set, or done as the
// application does them while `performs` is set).
//
// Measured numbers and top-app lists come about as in the application: the
// scripted App Store is told what it answers for a term (answer()), and the
// metrics service measures (analyze(), measurePopularity()). So a rank, the
// stored list of the same search, the difficulty drawn from that list and the
// popularity drawn from autocomplete always belong together.
#include "../Keywords/KeywordViewFixture.h"
#include "../../Discovery/DiscoveryTestSupport.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"

#include "KeywordMetrics/PopularityEstimate.h"
#include "Platform/Async.h"

#include "support/StableShuffle.h"

#include <QMap>

#include <cmath>

namespace ResearchViewTests {

class RecordingMetrics : public Vemra::MetricsService {
public:
    using MetricsService::MetricsService;
    QList<Vemra::MetricsJob> jobs;
    // While set, a job reports (0, 4) and waits for `release`.
    bool hold = false;
    // While set, a job is recorded and done as the application does it.
    bool performs = false;
    Platform::AsyncEvent release;

protected:
    QCoro::Task<void> run(Vemra::MetricsJob job, std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                          Platform::CancellationToken token) override {
        jobs << job;
        if (performs) {
            co_await MetricsService::run(job, std::move(client), token);
            co_return;
        }
        if (hold) {
            setTotal(4);
            setCompleted(0);
            try {
                co_await release.wait(token);
            } catch (const Platform::CancellationError &) {
            }
        }
        co_return;
    }
};

class ResearchViewFixture : public KeywordViewTests::KeywordViewFixture {
protected:
    ResearchViewFixture() : KeywordViewFixture(true) {}

    void SetUp() override {
        KeywordViewFixture::SetUp();
        metrics = std::make_unique<RecordingMetrics>(context(), appStore, appStore, clock);
        discovery = std::make_unique<Vemra::DiscoveryService>(context(), appStore, appStore, clock);
        discovery->setMetrics(metrics.get());
        discovery->setAnalytics(probe.service.get());
        discovery->setFirstCheck(Vemra::KeywordTracker::checksBy(*runner));
        environment.analytics = probe.service.get();
        discovery->queue().setPerform([this](Vemra::DiscoveryRequest request, Platform::CancellationToken)
                                          -> QCoro::Task<void> {
            requests << request;
            co_return;
        });
        environment.discovery = discovery.get();
        environment.metrics = metrics.get();
    }
    void TearDown() override {
        metrics->release.notifyAll();
        settle();
        discovery.reset();
        metrics.reset();
        KeywordViewFixture::TearDown();
    }

    Vemra::KeywordSuggestion suggestion(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us",
                                        double score = 1, const QStringList &sources = {"autocomplete"}) {
        Vemra::KeywordSuggestion s(term, code, sources, std::nullopt, score, clock->now().addDays(-1), false, false);
        s.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), s));
        return s;
    }
    void save(const Vemra::KeywordSuggestion &s) { EXPECT_TRUE(StoreTest::updateSaved(context(), s)); }
    std::optional<Vemra::KeywordSuggestion> reread(Vemra::PersistentID id) {
        return context().fetch<Vemra::KeywordSuggestion>(id).valueOr(std::nullopt);
    }

    // What the (scripted) App Store answers for one search term.
    struct Answer {
        std::optional<int> ownAt;   // the app's place in the results; none: not among them
        QList<qint64> leading;      // apps answered first, in this order (after the app when it is first)
        int depth = 250;            // how many results the search answers
        // Where autocomplete offers the term, which its popularity is drawn
        // from: 0 to 7, at that place after its first word; 8 and on, at place
        // − 8 only after a few more letters (terms of two words or more);
        // negative, never.
        int hintPlace = 0;
    };
    // From now on the App Store answers `term` in `code` as `a` says. The
    // other results come from a pool of apps, each with the same name,
    // ratings and age in every list, in an order of the term's own.
    void answer(const Vemra::TrackedApp &app, const QString &term, const QString &code, const Answer &a) {
        names.insert(app.adamID, app.name);
        QList<qint64> pool;
        for (qint64 id = poolStart; id < poolStart + poolSize; ++id)
            if (id != app.adamID && !a.leading.contains(id))
                pool << id;
        const quint32 seed = TestSupport::stableShuffle(pool, term + "|" + code);   // the same order for the same search
        QList<qint64> ids = a.leading + pool;
        ids.resize(a.depth - (a.ownAt && *a.ownAt <= a.depth ? 1 : 0));
        if (a.ownAt && *a.ownAt <= a.depth)
            ids.insert(*a.ownAt - 1, app.adamID);
        QList<AppStoreClient::AppSummary> listings;
        for (qint64 id : ids)
            listings << listingOf(id);
        scripted->setRanking(term, code, ids, a.depth + qint64(seed % 400), listings);   // more announced than answered

        const QStringList prefixes = KeywordMetrics::PopularityEstimate::prefixes(term);
        const int level = a.hintPlace >= 8 ? 1 : 0;
        if (a.hintPlace >= 0 && level < prefixes.size()) {
            QMap<int, QString> &offered = hints[code + "\n" + prefixes[level]];
            int place = a.hintPlace - 8 * level;
            while (offered.contains(place) && offered.value(place) != term)
                ++place;
            offered.insert(place, term);
        }
        scripted->setHintsHandler([this](const QString &prefix, const AppStoreClient::Storefront &storefront) {
            const QMap<int, QString> offered = hints.value(storefront.code() + "\n" + prefix);
            QStringList list;
            const int count = offered.isEmpty() ? 0 : offered.lastKey() + 1;
            for (int place = 0; place < count; ++place)
                list << offered.value(place, prefix + QStringLiteral(" for kids %1").arg(place));
            return list;
        });
    }
    // A listing of the pool (or a named app): ratings, age and rating as the
    // search page gives them.
    AppStoreClient::AppSummary listingOf(qint64 id) const {
        static const char *first[] = {"Lumi", "Pixa", "Glow", "Vivid", "Prism", "Mosaic", "Nova", "Canvas",
                                      "Focus", "Aura", "Halo", "Iris", "Kodo", "Retro", "Bright", "Echo", "Juno"};
        AppStoreClient::AppSummary listing = TestSupport::FakeAppStoreSearching::listing(id);
        const quint32 mix = quint32(id) * 2654435761u;
        listing.name = names.value(id, QStringLiteral("%1 %2").arg(QLatin1String(first[mix % 17]),
                                                                  appWords.value(int((mix >> 8) % quint32(appWords.size())))));
        listing.developer = QStringLiteral("%1 Labs").arg(QLatin1String(first[(mix >> 4) % 17]));
        // From ten ratings to a million, as many of each order; more young apps than old ones.
        const double many = double((mix >> 3) % 1000) / 1000.0;
        const double old = double((mix >> 7) % 1000) / 1000.0;
        listing.ratingCount = qint64(std::pow(10.0, 1.0 + 5.0 * many));
        listing.averageRating = 3.6 + double((mix >> 5) % 14) / 10.0;
        listing.releaseDate = clock->now().addDays(-qint64(20 + 3'000 * std::pow(old, 1.5)));
        return listing;
    }
    // Analyses the suggestions as the Analyze action does (a user's job of
    // the metrics service, against the scripted App Store); returns once the
    // results are stored.
    void analyze(const Vemra::TrackedApp &app, const QList<Vemra::PersistentID> &ids) {
        Vemra::MetricsService analyst(context(), scripted, scripted, clock);
        TestSupport::runTask(analyst.measure(ids, app.persistentID));
    }
    // Measures the popularity of the app's terms as the refresh after a
    // tracking run does (a background job of the metrics service).
    void measurePopularity(const Vemra::TrackedApp &app, const QStringList &terms) {
        Vemra::MetricsService analyst(context(), scripted, scripted, clock);
        TestSupport::runTask(analyst.enqueue(Vemra::MetricsJob::popularity(app.persistentID, terms), true));
    }

    // The rank checks asked of the (scripted) App Store, as "term@code".
    QStringList rankChecks() const {
        QStringList result;
        for (const auto &call : scripted->calls(TestSupport::FakeAppStoreSearching::Operation::ranking))
            result << call.term + "@" + call.storefront.code();
        return result;
    }
    // The "keywords_added" events sent so far, as (count, source).
    QList<std::pair<int, QString>> keywordsAdded() {
        QList<std::pair<int, QString>> result;
        for (const auto &event : probe.events())
            if (event.name == "keywords_added")
                result.append({event.params.value("count").toInt(), event.params.value("source").toString()});
        return result;
    }

    // Builds the widget in light and in dark, shows it at `size`, checks that
    // it shows whole (ViewTest::laidOutWhole; only texts in `mayCut` may be
    // cut) and what `check` asks, and saves research-<name>-<light|dark>.png.
    template <class Make>
    void researchScreenshots(const QString &name, QSize size, Make make,
                             const std::function<void(QWidget &)> &check = {}, const QStringList &mayCut = {}) {
        for (auto scheme : {Vemra::ColorScheme::light, Vemra::ColorScheme::dark}) {
            Vemra::Appearance::shared().setSchemeOverride(scheme);
            QApplication::setPalette(Vemra::Appearance::widgetPalette(scheme));
            std::unique_ptr<QWidget> widget = make();
            showWindow(*widget, size);
            animations->advance(600);
            EXPECT_TRUE(ViewTest::laidOutWhole(*widget, mayCut)) << name.toStdString();
            if (check)
                check(*widget);
            ViewTest::saveScreenshot(*widget, QStringLiteral("research-%1-%2")
                                                  .arg(name, scheme == Vemra::ColorScheme::light ? "light" : "dark"));
        }
        Vemra::Appearance::shared().setSchemeOverride(Vemra::ColorScheme::light);
        QApplication::setPalette(Vemra::Appearance::widgetPalette(Vemra::ColorScheme::light));
    }

    DiscoveryTest::AnalyticsProbe probe;
    std::unique_ptr<RecordingMetrics> metrics;
    std::unique_ptr<Vemra::DiscoveryService> discovery;
    QList<Vemra::DiscoveryRequest> requests;
    // The apps answer() draws results from, named from these words unless named here.
    static constexpr qint64 poolStart = 9000;
    static constexpr qint64 poolSize = 400;
    QStringList appWords = {"Photo Editor", "Camera", "Collage Maker", "Filters", "Studio", "Photo Lab",
                            "Retouch", "Cam", "Pic Art", "Photo Booth", "Effects", "Frames"};
    QHash<qint64, QString> names;
    QHash<QString, QMap<int, QString>> hints;   // code + "\n" + prefix → the terms offered, by place
};

} // namespace ResearchViewTests
