#pragma once
// The world of the research views in their tests: the keyword views' world
// (on-disk store, tracking runner, buffered analytics, private defaults,
// virtual time) plus a discovery service whose requests are only recorded
// (until realDiscovery() gives it its own work back) and a metrics service
// whose jobs are only recorded (or held while `holdMetrics` is set).
#include "../Keywords/KeywordViewFixture.h"
#include "../../Discovery/DiscoveryTestSupport.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"

#include "Platform/Async.h"

namespace ResearchViewTests {

class RecordingMetrics : public Vemra::MetricsService {
public:
    using MetricsService::MetricsService;
    QList<Vemra::MetricsJob> jobs;
    // While set, a job reports (0, 4) and waits for `release`.
    bool hold = false;
    Platform::AsyncEvent release;

protected:
    QCoro::Task<void> run(Vemra::MetricsJob job, std::shared_ptr<AppStoreClient::AppStoreSearching>,
                          Platform::CancellationToken token) override {
        jobs << job;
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
};

} // namespace ResearchViewTests
