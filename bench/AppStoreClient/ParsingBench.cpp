// Cost of reading the App Store's answers: a search page of 200 results with
// 10 listings, a hints answer of 10 terms (XML and binary property list) and a
// lookup answer of one listing. Parsing should stay far below network time.
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/SearchRanking.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <plist/plist.h>

#include <cstdlib>

using namespace AppStoreClient;

namespace {

// Builds one compact search page in which all `results` ids go into the first bubble's results
// list, but only the first `lockups` ids also get a full listing under native-search-lockup, keyed
// by the same id string. With (200, 10), ids 1400000000 to 1400000199 are listed and only
// 1400000000 to 1400000009 have listings, so the parser also meets ids without a listing.
QByteArray searchPage(int results, int lockups) {
    QJsonArray list;
    QJsonObject listings;
    for (int i = 0; i < results; ++i) {
        const QString id = QString::number(1400000000 + i);
        list.append(QJsonObject{{"id", id}, {"type", "software"}, {"entity", "software"}});
        if (i >= lockups)
            continue;
        listings.insert(id, QJsonObject{
            {"id", id},
            {"name", QStringLiteral("Habit Tracker %1").arg(i)},
            {"artistName", QStringLiteral("Developer %1 GmbH").arg(i)},
            {"subtitle", "Build routines that stick"},
            {"bundleId", QStringLiteral("com.example.habit%1").arg(i)},
            {"description", QString("A long description of the app. ").repeated(20)},
            {"artwork", QJsonObject{{"url", QStringLiteral("https://images.example.test/%1/{w}x{h}{c}.{f}").arg(id)},
                                    {"width", 1024}, {"height", 1024}}},
            {"userRating", QJsonObject{{"value", 4.7}, {"ratingCount", 12000 + i}}},
            {"genreNames", QJsonArray{"Productivity", "Health & Fitness"}},
            {"releaseDate", "2021-06-30"},
        });
    }
    // totalCount is fixed at 1200 whatever `results` is, so it never equals the number of ids
    // actually on the page.
    const QJsonObject page{
        {"pageData", QJsonObject{{"bubbles", QJsonArray{QJsonObject{{"name", "software"}, {"totalCount", 1200},
                                                                    {"results", list}}}}}},
        {"storePlatformData", QJsonObject{{"native-search-lockup", QJsonObject{{"results", listings}}}}},
    };
    // Compact output has no whitespace, so the byte count reported by BM_SearchPage is the plain
    // payload.
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

// Builds a property list dictionary whose "hints" array holds `terms` dictionaries, each with
// "term" = "habit tracker i" and "priority" = i, serialized as binary or XML depending on
// `binary`.
QByteArray hintsAnswer(int terms, bool binary) {
    plist_t root = plist_new_dict();
    plist_t hints = plist_new_array();
    for (int i = 0; i < terms; ++i) {
        plist_t hint = plist_new_dict();
        plist_dict_set_item(hint, "term", plist_new_string(QStringLiteral("habit tracker %1").arg(i).toUtf8().constData()));
        plist_dict_set_item(hint, "priority", plist_new_uint(uint64_t(i)));
        plist_array_append_item(hints, hint);
    }
    // Once the array is set into root, the whole tree hangs from root, so the single plist_free
    // below releases every hint too.
    plist_dict_set_item(root, "hints", hints);
    char *data = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(root, &data, &length);
    else
        plist_to_xml(root, &data, &length);
    // The QByteArray constructor copies the bytes, which is why the serializer's buffer can be
    // freed on the next line.
    QByteArray body(data, qsizetype(length));
    std::free(data);
    plist_free(root);
    return body;
}

// One lookup entry with a 1,860-character description (31 characters × 60), wrapped as
// {"resultCount":1,"results":[entry]}.
QByteArray lookupAnswer() {
    const QJsonObject entry{
        {"trackId", 1400000000}, {"trackName", "Habit Tracker"}, {"artistName", "Developer GmbH"},
        {"bundleId", "com.example.habit"}, {"artworkUrl100", "https://images.example.test/100x100bb.jpg"},
        {"description", QString("A long description of the app. ").repeated(60)},
        {"genres", QJsonArray{"Productivity", "Health & Fitness"}}, {"averageUserRating", 4.7},
        {"userRatingCount", 12000}, {"releaseDate", "2019-03-22T07:00:00Z"}, {"primaryGenreName", "Productivity"},
        {"version", "3.2.1"}, {"releaseNotes", "Bug fixes and improvements."},
        {"currentVersionReleaseDate", "2024-11-05T16:20:31Z"},
        {"screenshotUrls", QJsonArray{"https://images.example.test/s1.png", "https://images.example.test/s2.png",
                                      "https://images.example.test/s3.png"}},
        {"minimumOsVersion", "16.0"}, {"sellerUrl", "https://example.com"}, {"formattedPrice", "Free"},
        {"price", 0.0}, {"currency", "USD"}, {"contentAdvisoryRating", "4+"},
        {"trackViewUrl", "https://apps.apple.com/us/app/habit-tracker/id1400000000?uo=4"},
    };
    // Unlike searchPage, this uses the default indented output.
    return QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{entry}}}).toJson();
}

void BM_SearchPage(benchmark::State &state) {
    // The body and `now` are built once, outside the timed loop, so each iteration measures only
    // the parse of identical input at the same instant.
    const QByteArray body = searchPage(200, 10);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        SearchRanking ranking = SearchRankingParser::parse(body, "habit tracker", Storefronts::unitedStates(), now);
        benchmark::DoNotOptimize(ranking);
    }
    // Bytes processed is iterations × body size, so the report shows parse throughput for the
    // page.
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_SearchPage)->Unit(benchmark::kMicrosecond);

void BM_Hints(benchmark::State &state) {
    // A nonzero argument selects the binary property list; the Arg(0) and Arg(1) registrations
    // below give one XML run and one binary run, labelled accordingly.
    const QByteArray body = hintsAnswer(10, state.range(0) != 0);
    for (auto _ : state) {
        QStringList terms = SearchHintsParser::parse(body);
        benchmark::DoNotOptimize(terms);
    }
    state.SetLabel(state.range(0) ? "binary" : "xml");
}
BENCHMARK(BM_Hints)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Lookup(benchmark::State &state) {
    const QByteArray body = lookupAnswer();
    for (auto _ : state) {
        QList<AppSummary> listings = ITunesResultsParser::parse(body);
        benchmark::DoNotOptimize(listings);
    }
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // The application object is created first and lives until main returns, so it spans every
    // benchmark run.
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the program with status 1 before anything runs.
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
