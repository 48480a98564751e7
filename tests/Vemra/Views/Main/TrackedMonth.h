#pragma once
// A month of tracking for the main window's pictures, produced the way a user
// produces it: keywords are added through the keyword tracker (their first
// check follows at once), the daily full refresh of the tracking runner checks
// every keyword against the scripted App Store, the runner's follow-ups let
// the metrics service measure popularity from autocomplete, a keyword is
// paused through the tracking views' own action, and each day the window's
// selection check researches the app's first market when its suggestions are
// missing or stale (discovery, then the background analysis). The only
// records written directly are the apps (the run needs an app to rank).
//
// The App Store the month runs against: every search answers a page of 250
// ids (a niche term fewer). Its first ten mix established apps from one pool
// (as many as the term's plan says are crowding it) with small, young ones of
// that search alone, ordered by how well their names and subtitles name the
// term, their ratings and a little daily noise; the rest of the pool and
// listing-less ids follow. The user's app stands at the day's rank from its
// plan (or is left out); in a search nobody tracks it ranks when its own
// listing names every word. The listings carry ratings and release dates, so
// the difficulty follows from them. Autocomplete offers each planned term
// where its plan says, so its popularity does, and fills its lists with what
// else people type around these apps. Looking up the app or a pool app finds
// its listing.
//
// What the month leaves: ranks that climb, fall, hold and swing; a keyword that
// dropped out of the results two days ago and one the app never ranks for; a
// keyword paused ten days ago; one added six days ago (no weekly change yet)
// and two added on the last morning, whose popularity could not be measured
// (autocomplete answered "rate limited"); a niche search with two results,
// too few for a difficulty. The clock ends three hours after the last run.
// A month cut short at day 0 is the first session: the keywords, one check each.
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Tracking/KeywordTracker.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Keywords/KeywordActions.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "KeywordMetrics/PopularityEstimate.h"
#include "Platform/Clock.h"
#include "support/FakeAppStoreSearching.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace MainViewTests {

class TrackedMonth {
public:
    static constexpr int days = 30;   // checks on days 0 to 30, at 09:00 of each
    static constexpr qint64 ownID = 1001;
    static constexpr int pageSize = 250;

    // One tracked term and what happens to it.
    struct Plan {
        const char *term;
        const char *market;
        std::optional<int> first;       // the rank on the day it is added; none: never found
        std::optional<int> last;        // the rank on the last day, on the line from `first`
        int swing = 0;                  // places it wanders off that line, day by day
        int addedOn = 0;                // the day it is added
        std::optional<int> goneFrom;    // not found from this day on
        int pausedOn = -1;              // paused through the table's action on this day
        int results = pageSize;         // ids on the search page
        // Where autocomplete offers the term: after its first word (0), after
        // all but its last word and two letters (1), only inside a longer hint
        // (2), never (-1); `hintIndex` is its place in that list.
        int hintList = -1;
        int hintIndex = 0;
        // How many of the first ten results are established apps (the pool
        // below); the others are small, young ones, so a crowded search is hard.
        int crowd = 10;
    };

    // Index 0 is "photo editor", the keyword the pictures open in the detail.
    static const std::vector<Plan> &plans() {
        static const std::vector<Plan> list = {
            {"photo editor", "us", 14, 6, 1, 0, {}, -1, pageSize, 0, 0, 10},
            {"collage maker", "us", 22, 31, 2, 0, {}, -1, pageSize, 0, 1, 9},
            {"picture editor", "us", 9, 9, 0, 0, {}, -1, pageSize, 0, 3, 7},
            {"photo filters", "us", 48, 27, 3, 0, {}, -1, pageSize, 0, 4, 9},
            {"retouch", "gb", 4, 2, 0, 0, {}, -1, pageSize, 0, 2, 6},
            {"selfie camera", "us", 88, 120, 4, 0, {}, -1, pageSize, 0, 1, 9},
            {"photo effects", "us", 35, 35, 2, 0, {}, -1, pageSize, 1, 1, 7},
            {"background eraser", "us", 150, 205, 6, 0, 29, -1, pageSize, 0, 2, 8},
            {"film camera", "us", {}, {}, 0, 0, {}, -1, pageSize, 0, 5, 5},
            {"vintage filter", "gb", 12, 4, 1, 0, {}, -1, pageSize, 1, 2, 4},
            {"photo grid", "us", 7, 5, 1, 0, {}, -1, pageSize, 1, 0, 6},
            {"blur background", "us", 64, 52, 3, 0, {}, -1, pageSize, 0, 1, 6},
            {"face tune", "us", 19, 26, 1, 0, {}, -1, pageSize, 1, 0, 7},
            {"photo frame", "us", 3, 1, 0, 0, {}, -1, pageSize, 1, 3, 5},
            {"story maker", "gb", 110, 95, 6, 0, {}, -1, pageSize, 0, 3, 7},
            {"aesthetic filters", "us", 30, 18, 2, 0, {}, -1, pageSize, 2, 0, 4},
            {"image enhancer", "us", 72, 58, 4, 0, {}, -1, pageSize, 0, 2, 6},
            {"remove object", "us", 41, 38, 2, 0, {}, 20, pageSize, 0, 4, 6},
            {"raw editor", "us", 130, 175, 5, 0, {}, -1, pageSize, -1, 0, 2},
            {"portrait mode", "gb", 7, 11, 1, 0, {}, -1, pageSize, 1, 5, 5},
            {"light leaks", "us", 2, 2, 0, 0, {}, -1, 2, -1, 0, 1},
            {"photo collage", "us", 16, 12, 2, 0, {}, -1, pageSize, 0, 2, 8},
            {"photo presets", "us", 55, 70, 3, 0, {}, -1, pageSize, 1, 6, 4},
            {"color grading", "us", 33, 24, 2, 0, {}, -1, pageSize, 1, 2, 4},
            {"double exposure", "gb", 6, 3, 1, 0, {}, -1, pageSize, 1, 3, 2},
            {"hdr camera", "us", 80, 80, 0, days, {}, -1, pageSize, 0, 6, 3},
            {"photo booth", "us", 180, 150, 8, 0, {}, -1, pageSize, 0, 7, 3},
            {"cartoon photo", "us", 24, 24, 0, 0, {}, -1, pageSize, 0, 6, 6},
            {"sky replace", "us", 11, 8, 1, 24, {}, -1, pageSize, 1, 1, 2},
            {"photo resize", "gb", 40, 40, 0, days, {}, -1, pageSize, 1, 5, 4},
        };
        return list;
    }

    // The app's rank on `day` by its plan (index `index` in plans()).
    static std::optional<qint64> rankOn(int index, int day) {
        const Plan &plan = plans()[index];
        if (!plan.first || day < plan.addedOn || (plan.goneFrom && day >= *plan.goneFrom))
            return std::nullopt;
        static constexpr int wander[] = {0, 1, 0, -1, -1, 1, 0};
        const int span = days - plan.addedOn;
        const double along = span > 0 ? double(day - plan.addedOn) / span : 1.0;
        const double line = *plan.first + (*plan.last - *plan.first) * along;
        return std::max<qint64>(1, std::lround(line) + plan.swing * wander[(day + 3 * index) % 7]);
    }

    // The user's app as the App Store lists it on `start`, the month's first day.
    static AppStoreClient::AppSummary ownListing(const QDateTime &start) {
        AppStoreClient::AppSummary mine;
        mine.id = ownID;
        mine.name = QStringLiteral("Photo Lab");
        mine.developer = QStringLiteral("Lumen Studio");
        mine.subtitle = QStringLiteral("Edit, retouch & share photos");
        mine.bundleID = QStringLiteral("com.lumenstudio.photolab");
        mine.genres = {QStringLiteral("Photo & Video")};
        mine.averageRating = 4.6;
        mine.ratingCount = 4'200;
        mine.releaseDate = start.addDays(-700);
        return mine;
    }

    struct World {
        Vemra::ModelContext &context;
        Vemra::TrackingRunner &runner;
        Vemra::MetricsService &metrics;
        Vemra::AnalyticsService *analytics;
        TestSupport::FakeAppStoreSearching &appStore;
        std::shared_ptr<Platform::VirtualClock> clock;
        // The window's check on selecting the app; none: no discovery.
        Vemra::DiscoveryService *discovery = nullptr;
    };

    // Runs the month for `app` (App Store id ownID, tracking "us" and "gb")
    // up to `lastDay` (0: the day the keywords were added, and nothing after);
    // gives the ids of the keywords in plans() order, 0 for those not added
    // by then. The App Store keeps answering as on that day.
    static std::vector<Vemra::PersistentID> run(const World &world, const Vemra::TrackedApp &app,
                                                int lastDay = days) {
        auto month = std::shared_ptr<TrackedMonth>(new TrackedMonth(world));
        world.appStore.setRankingHandler([month](const QString &term, const AppStoreClient::Storefront &storefront) {
            return month->ranking(term, storefront);
        });
        world.appStore.setHintsHandler([month](const QString &prefix, const AppStoreClient::Storefront &storefront) {
            return month->hints(prefix, storefront);
        });
        // Looking up the app, or one of its rivals, finds its listing.
        world.appStore.setListing(ownID, ownListing(month->m_start));
        for (const Competitor &competitor : pool())
            world.appStore.setListing(competitor.id, month->listing(competitor));
        return month->runFor(app, lastDay);
    }

private:
    struct Competitor {
        qint64 id;
        const char *name;
        const char *subtitle;
        qint64 ratings;
        double years;
    };

    static const std::vector<Competitor> &pool() {
        static const std::vector<Competitor> list = {
            {9101, "Lumina: Photo Editor", "Filters, effects & retouch", 420'000, 8},
            {9102, "Pixelbloom", "Collage maker & photo grid", 185'000, 6},
            {9103, "Retrograde Cam", "Vintage film camera filters", 96'000, 5},
            {9104, "Glowfix", "Face tune & selfie camera", 310'000, 7},
            {9105, "Snapforge Studio", "Picture editor with presets", 54'000, 4},
            {9106, "Erasely", "Background eraser & remove object", 128'000, 5},
            {9107, "Tonelab", "Color grading & raw editor", 23'000, 3},
            {9108, "Framekit", "Photo frame & collage", 41'000, 6},
            {9109, "Storyweave", "Story maker for social posts", 150'000, 4},
            {9110, "Dreamlens", "Aesthetic filters & light leaks", 67'000, 3},
            {9111, "Clarify AI", "Image enhancer & photo resize", 88'000, 2},
            {9112, "Bokehly", "Blur background & portrait mode", 72'000, 4},
            {9113, "Toonify Me", "Cartoon photo & avatar maker", 240'000, 3},
            {9114, "Skyswap", "Sky replace & photo effects", 19'000, 2},
            {9115, "Duotone", "Double exposure photo editor", 8'600, 5},
            {9116, "HDR Pro Camera", "Manual camera with bracketing", 35'000, 9},
            {9117, "Boothbox", "Photo booth strips for parties", 12'000, 6},
            {9118, "Resizer", "Resize & crop photos", 44'000, 7},
            {9119, "Mosaic Grid", "Photo grid for your feed", 26'000, 5},
            {9120, "Inkwell Filters", "Photo filters & effects", 58'000, 8},
            {9121, "Quickcut", "Remove object from any photo", 31'000, 2},
            {9122, "Rawtherapy", "RAW editor for pros", 5'200, 6},
            {9123, "Portraitly", "Portrait mode for any photo", 47'000, 3},
            {9124, "Leakcraft", "Light leaks & film dust", 1'800, 1},
            {9125, "Selfie Studio", "Beauty camera & retouch", 520'000, 9},
            {9126, "Collage Maker Plus", "Layouts, grids & frames", 135'000, 8},
            {9127, "Picture Editor Pro", "Crop, adjust & filter", 76'000, 10},
            {9128, "Vintagio", "Vintage filter & grain", 15'000, 4},
            {9129, "Facetone", "Face tune & retouch", 99'000, 5},
            {9130, "Presetly", "Photo presets & color grading", 38'000, 2},
            {9131, "Canvasly", "Design anything", 900'000, 9},
            {9132, "Momento", "Share your moments", 1'200'000, 10},
        };
        return list;
    }

    explicit TrackedMonth(const World &world) : m_world(world), m_start(world.clock->now()) {}

    static quint32 mix(const QString &text, qint64 salt) {
        quint32 hash = 2166136261u ^ quint32(salt * 2654435761u);
        for (const QChar c : text)
            hash = (hash ^ c.unicode()) * 16777619u;
        return hash;
    }

    std::optional<int> planIndex(const QString &term, const QString &code) const {
        for (int i = 0; i < int(plans().size()); ++i)
            if (term == QLatin1String(plans()[i].term) && code == QLatin1String(plans()[i].market))
                return i;
        return std::nullopt;
    }

    AppStoreClient::AppSummary listing(const Competitor &competitor) const {
        AppStoreClient::AppSummary summary;
        summary.id = competitor.id;
        summary.name = QString::fromUtf8(competitor.name);
        summary.subtitle = QString::fromUtf8(competitor.subtitle);
        static const char *const makers[] = {" Labs", " Inc.", " Studio", " Apps"};
        summary.developer = summary.name.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(':')) +
                            QLatin1String(makers[competitor.id % std::size(makers)]);
        summary.averageRating = 4.0 + double(competitor.id % 9) / 10.0;
        summary.ratingCount = competitor.ratings;
        summary.releaseDate = m_start.addDays(-qint64(competitor.years * 365.25));
        summary.genres = {QStringLiteral("Photo & Video")};
        return summary;
    }

    // The first id of the small apps of a search: a block of its own per term.
    static qint64 smallBase(const QString &term, std::optional<int> index) {
        return index ? 20'000 + 1'000 * qint64(*index) : 1'000'000 + 1'000 * qint64(mix(term, 3) % 100'000);
    }

    // The small app at place `k` of the long tail of a search: few ratings,
    // under three years old; every third names the term.
    AppStoreClient::AppSummary smallApp(const QString &term, qint64 base, int k) const {
        static const char *const heads[] = {"Nova", "Pix", "Loom", "Fable", "Ember", "Quill", "Hue", "Vela", "Orbit",
                                            "Mint", "Lark", "Tidal"};
        static const char *const tails[] = {"cam", "ly", " Lab", "shot", "snap", "tone", "frame", "lens"};
        const quint32 hash = mix(term, k + 101);
        AppStoreClient::AppSummary summary;
        summary.id = base + k;
        summary.name =
            QLatin1String(heads[hash % std::size(heads)]) + QLatin1String(tails[(hash / 16) % std::size(tails)]);
        summary.developer = summary.name + QStringLiteral(" Apps");
        summary.subtitle = k % 3 == 0 ? term.left(1).toUpper() + term.mid(1) + QStringLiteral(" made simple")
                                      : QStringLiteral("Edit and share photos");
        summary.averageRating = 3.6 + double(hash % 13) / 10.0;
        summary.ratingCount = 20 + qint64(hash % 2'500);
        summary.releaseDate = m_start.addDays(-(100 + qint64((hash / 8) % 900)));
        summary.genres = {QStringLiteral("Photo & Video")};
        return summary;
    }

    // How well a listing answers the term: the share of its words that the
    // name or subtitle names, its ratings, and noise that moves a little each day.
    double score(const QString &term, const AppStoreClient::AppSummary &app) const {
        const QStringList words = term.split(QLatin1Char(' '));
        const QString text = (app.name + QLatin1Char(' ') + app.subtitle.value_or(QString())).toLower();
        int named = 0;
        for (const QString &word : words)
            named += text.contains(word) ? 1 : 0;
        const double noise =
            double(mix(term, app.id) % 100) / 50.0 + double(mix(term, app.id * 31 + m_day) % 100) / 200.0;
        return 10.0 * named / words.size() + std::log10(double(app.ratingCount.value_or(1))) + noise;
    }

    AppStoreClient::SearchRanking ranking(const QString &term, const AppStoreClient::Storefront &storefront) const {
        AppStoreClient::SearchRanking result;
        result.term = term;
        result.storefront = storefront;
        result.fetchedAt = m_world.clock->now();
        // A term nobody tracks still has its page; the app ranks for it when
        // its own listing names every word.
        const auto index = planIndex(term, storefront.code());
        const int crowd = index ? plans()[*index].crowd : 6;
        const int results = index ? plans()[*index].results : pageSize;
        const qint64 base = smallBase(term, index);
        std::optional<qint64> own;
        if (index) {
            own = rankOn(*index, m_day);
        } else {
            const AppStoreClient::AppSummary mine = ownListing(m_start);
            const QString text = (mine.name + QLatin1Char(' ') + mine.subtitle.value_or(QString())).toLower();
            const QStringList words = term.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const auto named = [&](const QString &word) { return text.contains(word); };
            if (!words.isEmpty() && std::all_of(words.begin(), words.end(), named))
                own = 3 + qint64(mix(term, 5) % 40);
        }
        using Scored = std::pair<double, AppStoreClient::AppSummary>;
        const auto byScore = [](const Scored &a, const Scored &b) { return a.first > b.first; };

        // The established apps in the order they answer the term; the first
        // `crowd` share the first ten places with the small apps.
        std::vector<Scored> established;
        for (const Competitor &competitor : pool()) {
            AppStoreClient::AppSummary app = listing(competitor);
            established.emplace_back(score(term, app), std::move(app));
        }
        std::stable_sort(established.begin(), established.end(), byScore);
        std::vector<Scored> first(established.begin(), established.begin() + crowd);
        for (int k = 0; k < 10 - crowd; ++k) {
            AppStoreClient::AppSummary app = smallApp(term, base, k);
            first.emplace_back(score(term, app), std::move(app));
        }
        std::stable_sort(first.begin(), first.end(), byScore);
        first.insert(first.end(), established.begin() + crowd, established.end());

        const int others = results - (own ? 1 : 0);
        for (const auto &[value, app] : first) {
            if (result.appIDs.size() >= others)
                break;
            result.appIDs << app.id;
            result.apps.insert(app.id, app);
        }
        for (int k = 10 - crowd; result.appIDs.size() < others; ++k)
            result.appIDs << base + k;
        if (own) {
            result.appIDs.insert(qsizetype(*own - 1), ownID);
            result.apps.insert(ownID, ownListing(m_start));
        }
        result.totalCount = results < pageSize ? results : 300 + qint64(mix(term, 7) % 900);
        return result;
    }

    // What else people type around these apps: autocomplete offers these too.
    static const QStringList &vocabulary() {
        static const QStringList list = {
            "photo album", "photo scanner", "photo vault", "photo widget", "photo editor free", "photo editor ai",
            "photo to cartoon", "photo enhancer", "photo cleaner", "picture collage", "picture frame",
            "picture in picture", "collage", "collage app", "collage video", "editor", "edit photos", "edit video",
            "retouch photo", "retouch ai", "share photos", "selfie", "selfie editor", "film", "film grain",
            "film filter", "film emulation", "vintage camera", "vintage photo", "blur", "blur photo", "face editor",
            "face swap", "story", "story templates", "aesthetic", "aesthetic wallpaper", "image", "image converter",
            "remove background", "remove bg", "raw camera", "portrait", "portrait editor", "light meter",
            "color picker", "color palette", "hdr photo", "cartoon", "cartoon yourself", "sky guide", "lab",
            "lens blur", "photo presets free", "double tap", "double exposure camera", "booth", "grid", "frame",
        };
        return list;
    }

    // Autocomplete: the planned terms at their places, the other places
    // taken by what else people type that starts with the prefix; lists that
    // hold a planned term are made long enough for its place.
    QStringList hints(const QString &prefix, const AppStoreClient::Storefront &storefront) const {
        QStringList placed(12);
        QStringList planned;
        QStringList here;   // planned terms offered in this list
        for (const Plan &plan : plans()) {
            if (QLatin1String(plan.market) != storefront.code())
                continue;
            const QString term = QString::fromUtf8(plan.term);
            planned << term;
            const QStringList prefixes = KeywordMetrics::PopularityEstimate::prefixes(term);
            if (plan.hintList == 2 && prefixes.value(0) == prefix)
                placed[0] = term + QStringLiteral(" for instagram");
            if ((plan.hintList == 0 || plan.hintList == 1) && prefixes.value(plan.hintList) == prefix) {
                placed[plan.hintIndex] = term;
                here << term;
            }
        }
        // A hint may not name a planned term that is not offered here: it would change its popularity.
        const auto allowed = [&](const QString &hint) {
            return !planned.contains(hint) && std::none_of(planned.begin(), planned.end(), [&](const QString &term) {
                return !here.contains(term) && hint.startsWith(term);
            });
        };
        QStringList others;
        for (const QString &hint : vocabulary())
            if (hint.startsWith(prefix) && hint != prefix && allowed(hint))
                others << hint;
        if (!here.isEmpty()) {
            static const char *const endings[] = {"app", "free", "pro", "hd", "online", "ai", "studio", "for iphone"};
            for (const char *ending : endings) {
                const QString hint = prefix + QLatin1Char(' ') + QLatin1String(ending);
                if (allowed(hint) && !others.contains(hint))
                    others << hint;
            }
        }
        qsizetype next = 0;
        for (QString &slot : placed)
            if (slot.isEmpty() && next < others.size())
                slot = others[next++];
        placed.removeAll(QString());
        return placed;
    }

    // The day's full refresh, and the popularity measurements it queues.
    void refreshAll() {
        TestSupport::runTask(m_world.runner.refreshAllKeywords());
        settle();
    }
    void settle() {
        TestSupport::drainEvents();
        EXPECT_TRUE(TestSupport::spinUntil(
            [this] { return !m_world.runner.isRefreshing() && !m_world.metrics.hasRun(); }));
    }
    // Adds the plans' keywords of `day` as the add-keywords sheet does; their first check runs.
    void add(const Vemra::TrackedApp &app, int day, std::vector<Vemra::PersistentID> &ids) {
        std::vector<Vemra::TermInMarket> terms;
        for (const Plan &plan : plans())
            if (plan.addedOn == day)
                terms.push_back({QString::fromUtf8(plan.term), QString::fromUtf8(plan.market)});
        if (terms.empty())
            return;
        const Vemra::TrackOutcome outcome =
            Vemra::KeywordTracker(m_world.context, m_world.runner, m_world.analytics, m_world.clock)
                .track(app.persistentID, terms, Vemra::KeywordsAddedSource::manual);
        EXPECT_TRUE(outcome.stored());
        for (const Vemra::Keyword &keyword : outcome.created) {
            const auto index = planIndex(keyword.term, keyword.storefrontCode);
            EXPECT_TRUE(index.has_value()) << keyword.term.toStdString();
            if (index)
                ids[*index] = keyword.persistentID;
        }
        settle();
    }
    void pause(int day, const std::vector<Vemra::PersistentID> &ids) {
        for (int i = 0; i < int(plans().size()); ++i) {
            if (plans()[i].pausedOn != day)
                continue;
            const auto keyword = m_world.context.fetch<Vemra::Keyword>(ids[i]);
            ASSERT_TRUE(keyword.ok() && *keyword);
            EXPECT_TRUE(Vemra::KeywordActions::setPaused(m_world.context, m_world.runner, {**keyword}, true));
        }
    }

    // The user opens the window on the app: as on selecting it, the app's
    // first market is researched when its suggestions are missing or stale.
    void openWindow(const Vemra::TrackedApp &app) {
        if (!m_world.discovery)
            return;
        const auto stored = m_world.context.fetch<Vemra::TrackedApp>(app.persistentID);
        ASSERT_TRUE(stored.ok() && *stored);
        TestSupport::runTask(m_world.discovery->discoverIfNeeded(**stored, (*stored)->marketCodes().front()));
        settle();
    }

    std::vector<Vemra::PersistentID> runFor(const Vemra::TrackedApp &app, int lastDay) {
        EXPECT_EQ(app.adamID, ownID);
        std::vector<Vemra::PersistentID> ids(plans().size(), 0);
        for (m_day = 0; m_day <= lastDay; ++m_day) {
            if (m_day > 0) {
                m_world.clock->advance(86'400);
                refreshAll();
            }
            pause(m_day, ids);
            if (m_day == days) {
                // The last morning's additions meet a rate-limited autocomplete.
                m_world.appStore.fail(TestSupport::FakeAppStoreSearching::Operation::hints,
                                      AppStoreClient::AppStoreClientError::rateLimited(60));
                add(app, m_day, ids);
                m_world.appStore.clearErrors();
            } else {
                add(app, m_day, ids);
            }
            openWindow(app);
        }
        m_day = lastDay;
        m_world.clock->advance(3 * 3'600);
        TestSupport::drainEvents();
        return ids;
    }

    World m_world;
    QDateTime m_start;
    int m_day = 0;
};

} // namespace MainViewTests
