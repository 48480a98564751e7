// The suggestion store against an on-disk store: merge, sync with and without
// retiring, and searched terms.
#include "Vemra/Discovery/SuggestionStore.h"

#include "DiscoveryTestSupport.h"

using namespace Vemra;
using KeywordDiscovery::CandidateSource;
using KeywordDiscovery::KeywordCandidate;

namespace {

// Builds a candidate whose defaults are a single autocomplete source, no autocomplete rank and a
// score of 3, so each test spells out only the fields it varies.
KeywordCandidate candidate(const QString &term, KeywordDiscovery::CandidateSources sources = {CandidateSource::autocomplete},
                           std::optional<qint64> rank = std::nullopt, double score = 3) {
    return KeywordCandidate::make(term, std::move(sources), rank, score);
}

// The helpers give every store call its own writer and then save it, so each call's effects are on
// disk before the next assertion reads them back.
class SuggestionStoreTest : public DiscoveryTest::DiscoveryStoreFixture {
protected:
    // Returns the count the merge reports as created, which the tests compare with the number of
    // new rows. It returns -1 when the call errors, after the failed expectation has been
    // recorded. The storefront code defaults to "us" and the extra source name to none.
    int merge(const QList<KeywordCandidate> &candidates, const QString &code = "us",
              std::optional<QString> source = std::nullopt) {
        auto writer = context().writer();
        const auto created =
            SuggestionStore::merge(candidates, app, code, source, context(), writer, clock->now());
        // The error message is streamed into the failure output, so a broken store call explains
        // itself instead of only surfacing as a wrong count.
        EXPECT_TRUE(created.ok()) << created.error().message.toStdString();
        EXPECT_TRUE(writer.save());
        return created.valueOr(-1);
    }
    // Same shape as merge. The retire flag decides whether rows that the candidates no longer
    // match are retired, which means deleted or flagged stale, as the retiring tests below show.
    int sync(const QList<KeywordCandidate> &candidates, bool retire, const QString &code = "us") {
        auto writer = context().writer();
        const auto created = SuggestionStore::sync(candidates, app, code, retire, context(), writer, clock->now());
        EXPECT_TRUE(created.ok()) << created.error().message.toStdString();
        EXPECT_TRUE(writer.save());
        return created.valueOr(-1);
    }
    // A difficulty of 40 is enough for the retiring tests to treat a row as measured, and measured
    // rows are flagged stale rather than deleted.
    KeywordSuggestion measured(const QString &term) {
        auto row = addSuggestion(term);
        row.difficulty = 40;
        update(row);
        return row;
    }
};

} // namespace

// "photo editor" is tracked in us. Its exact, plural and reordered forms all count as that tracked
// term there, so neither merge nor sync (even with retiring on) creates a row for any of them.
TEST_F(SuggestionStoreTest, TrackedTermsInAnyCanonicalFormAreNeverSuggested) {
    addKeyword(app, "photo editor", "us");
    const QList<KeywordCandidate> forms{candidate("photo editor", {CandidateSource::title}, std::nullopt, 4),
                                        candidate("photo editors"), candidate("editor photo")};
    EXPECT_EQ(merge(forms, "us"), 0);
    EXPECT_EQ(sync(forms, true, "us"), 0);
    EXPECT_TRUE(suggestions("us").empty());
    // Nothing is tracked in de: the three forms are one idea there.
    EXPECT_EQ(merge(forms, "de"), 1);
    // The single row keeps the first candidate's term, not the plural or the reordered form.
    EXPECT_EQ(terms("de"), QStringList{"photo editor"});
}

// The stored row starts with score 4.0, autocomplete rank 6 and the stale flag set, so every field
// can be seen losing or winning against the merge.
TEST_F(SuggestionStoreTest, MergeKeepsTheStrongerOfOldAndNew) {
    auto row = addSuggestion("budget app", "us", {"autocomplete", "title"}, 4.0);
    row.autocompleteRank = 6;
    row.isStale = true;
    update(row);
    // Moving the clock 60 s makes the refreshed discoveredAt distinguishable from the insert time.
    clock->advance(60);

    // The incoming score 2.5 loses to the stored 4.0 and the incoming rank 3 beats the stored 6.
    // Sources are united with the merge's own "combination" name and come back sorted. The call
    // returns 0 because no row was created.
    EXPECT_EQ(merge({candidate("budget app", {CandidateSource::autocomplete}, 3, 2.5)}, "us", "combination"), 0);
    auto merged = *suggestion("budget app");
    EXPECT_EQ(merged.score, 4.0);
    EXPECT_EQ(merged.autocompleteRank, 3);
    EXPECT_EQ(merged.sourcesRaw, (QStringList{"autocomplete", "combination", "title"}));
    EXPECT_EQ(merged.discoveredAt, clock->now());
    EXPECT_FALSE(merged.isStale);

    // Each field keeps its stronger value on its own: score 5.1 now beats 4.0, while rank 9 loses
    // to the stored 3.
    merge({candidate("budget app", {CandidateSource::description}, 9, 5.1)});
    merged = *suggestion("budget app");
    EXPECT_EQ(merged.score, 5.1);
    EXPECT_EQ(merged.autocompleteRank, 3);
    EXPECT_EQ(merged.sourcesRaw, (QStringList{"autocomplete", "combination", "description", "title"}));

    // A plural form finds the stored row; the stored term stays.
    merge({candidate("budget apps", {CandidateSource::competitorTitle})});
    // Only the stored term remains, so the plural matched the existing row instead of adding a
    // second one.
    EXPECT_EQ(terms(), QStringList{"budget app"});
    EXPECT_TRUE(suggestion("budget app")->sourcesRaw.contains("competitorTitle"));
    // An empty candidate list is valid input and creates nothing.
    EXPECT_EQ(merge({}), 0);
}

// Unlike merge, sync overwrites score and rank with the discovery's values, even when they are
// weaker. Only the "search" and "combination" names survive from the old sources.
TEST_F(SuggestionStoreTest, SyncTakesTheDiscoverysViewButKeepsSearchAndCombinationNames) {
    auto row = addSuggestion("budget app", "us", {"combination", "search", "title"}, 4.0);
    row.autocompleteRank = 2;
    update(row);
    auto plural = addSuggestion("photo editors", "us", {"title"}, 4.0);

    sync({candidate("budget app", {CandidateSource::autocomplete}, std::nullopt, 2.5),
          candidate("photo editor", {CandidateSource::autocomplete}, 1, 9.0)},
         false);
    const auto synced = *suggestion("budget app");
    // The weaker 2.5 replaces 4.0, and the candidate's missing rank clears the stored rank of 2.
    EXPECT_EQ(synced.score, 2.5);
    EXPECT_EQ(synced.autocompleteRank, std::nullopt);
    // "title" is dropped because the discovery no longer reports it.
    EXPECT_EQ(synced.sourcesRaw, (QStringList{"autocomplete", "combination", "search"}));
    // A canonical match is merged: sources united, score kept, term kept.
    const auto folded = *suggestion("photo editors");
    EXPECT_EQ(folded.score, 4.0);
    // Here the candidate's rank 1 is taken, even though its score 9.0 is not.
    EXPECT_EQ(folded.autocompleteRank, 1);
    EXPECT_EQ(folded.sourcesRaw, (QStringList{"autocomplete", "title"}));
    // Still two rows: the singular "photo editor" candidate created none of its own.
    EXPECT_EQ(suggestions().size(), 2u);
}

TEST_F(SuggestionStoreTest, ADismissedSuggestionStaysDismissedUntilSearchedFor) {
    auto row = addSuggestion("budget app", "us", {"title"}, 4.0, StoreTest::at(-3));
    row.isDismissed = true;
    update(row);

    // A merge leaves a dismissed row wholly untouched: its sources, its score and its earlier
    // discoveredAt are all unchanged.
    merge({candidate("budget app", {CandidateSource::autocomplete}, 1, 9.0)});
    auto stored = *suggestion("budget app");
    EXPECT_EQ(stored.sourcesRaw, QStringList{"title"});
    EXPECT_EQ(stored.score, 4.0);
    EXPECT_EQ(stored.discoveredAt, StoreTest::at(-3));
    EXPECT_TRUE(stored.isDismissed);

    auto brandy = candidate("budget app", {CandidateSource::autocomplete}, 1, 9.0);
    brandy.isBrandLike = true;
    // Sync, by contrast, rewrites the dismissed row's sources, score, rank and brand-like flag,
    // but keeps the dismissal.
    sync({brandy}, true);
    stored = *suggestion("budget app");
    EXPECT_EQ(stored.sourcesRaw, QStringList{"autocomplete"});
    EXPECT_EQ(stored.score, 9.0);
    EXPECT_EQ(stored.autocompleteRank, 1);
    EXPECT_TRUE(stored.isBrandLike);
    EXPECT_TRUE(stored.isDismissed);

    auto writer = context().writer();
    // The term in a different case and the storefront in upper case still resolve to the same row,
    // which is returned with the same persistentID.
    const auto found = SuggestionStore::upsertSearchedTerm("Budget App", app, "US", context(), writer, clock->now());
    ASSERT_TRUE(found.ok() && writer.save());
    EXPECT_EQ(found->persistentID, stored.persistentID);
    stored = *suggestion("budget app");
    // Searching is what clears a dismissal. It adds "search" to the sources and leaves the score
    // at 9.0.
    EXPECT_FALSE(stored.isDismissed);
    EXPECT_EQ(stored.sourcesRaw, (QStringList{"autocomplete", "search"}));
    EXPECT_EQ(stored.score, 9.0);
}

// Rows in play: two unmeasured rows, one measured row, one dismissed row, one measured row whose
// term becomes tracked, and one row in de.
TEST_F(SuggestionStoreTest, RetiringDeletesUnmeasuredIdeasAndFlagsMeasuredOnesStale) {
    addSuggestion("kept");
    addSuggestion("gone");
    const auto wasMeasured = measured("measured");
    auto dismissed = addSuggestion("dismissed");
    dismissed.isDismissed = true;
    update(dismissed);
    measured("now tracked");
    addKeyword(app, "now tracked");
    const auto german = addSuggestion("german", "de");

    // Interim snapshots never retire.
    EXPECT_EQ(sync({candidate("fresh")}, false), 1);
    // The six us rows are kept, gone, measured, dismissed, now tracked and fresh. The de row is
    // not counted.
    EXPECT_EQ(suggestions().size(), 6u);

    // The final list names only "kept" and "fresh". "gone" is deleted as unmeasured, and "now
    // tracked" is deleted despite its difficulty because its term is tracked. "measured" is
    // flagged stale, and "dismissed" stays without the flag. The call returns 0 because "fresh"
    // already exists.
    EXPECT_EQ(sync({candidate("kept"), candidate("fresh")}, true), 0);
    EXPECT_EQ(terms(), (QStringList{"kept", "measured", "dismissed", "fresh"}));
    const auto stale = *suggestion("measured");
    EXPECT_TRUE(stale.isStale);
    EXPECT_EQ(stale.difficulty, 40);
    EXPECT_FALSE(suggestion("dismissed")->isStale);
    EXPECT_EQ(terms("de"), QStringList{"german"});   // other markets untouched

    // Found again: no longer stale.
    sync({candidate("measured")}, false);
    EXPECT_FALSE(suggestion("measured")->isStale);
    // Un-staling keeps the same row, identified by persistentID, rather than replacing it.
    EXPECT_EQ(suggestion("measured")->persistentID, wasMeasured.persistentID);

    // An empty final list retires the rest.
    sync({}, true);
    // "kept" and "fresh" are unmeasured and go. The measured row is flagged stale a second time
    // and the dismissed row stays.
    EXPECT_EQ(terms(), (QStringList{"measured", "dismissed"}));
    EXPECT_TRUE(suggestion("measured")->isStale);
}

// A discovery that no longer finds what the user put there (a typed or
// searched term, a competitor's term sent to research) flags it stale instead
// of deleting it; a term the user has since tracked still goes.
TEST_F(SuggestionStoreTest, RetiringNeverDeletesWhatTheUserPutThere) {
    // Each row gives a term, its stored source names, and whether it must survive the retiring
    // sync.
    struct Row {
        const char *term;
        QStringList sources;
        bool kept;
    };
    const Row rows[] = {
        {"typed term", {"search"}, true},
        {"sent to research", {"competitorTitle", "research"}, true},
        // A typed term autocomplete offers too; older stores also hold offers
        // around a searched term so, and nothing tells the two apart.
        {"searched and found", {"autocomplete", "search"}, true},
        {"only discovered", {"competitorTitle"}, false},
        {"tracked since", {"research"}, false},
    };
    // A score of 0 and no difficulty mean that none of these rows counts as measured, so only
    // their sources decide their fate.
    for (const Row &row : rows)
        addSuggestion(row.term, "us", row.sources, 0);
    addKeyword(app, "tracked since");

    // A later discovery refreshes the row without dropping the name.
    sync({candidate("searched and found", {CandidateSource::autocomplete}, 3, 2.8)}, false);
    // An autocomplete-only sync keeps the "search" name on the row.
    EXPECT_EQ(suggestion("searched and found")->sourcesRaw, (QStringList{"autocomplete", "search"}));
    sync({candidate("sent to research", {CandidateSource::title}, std::nullopt, 4.5)}, false);
    // "research" is kept as the user's name, "competitorTitle" is dropped because this discovery
    // no longer reports it, and "title" is added.
    EXPECT_EQ(suggestion("sent to research")->sourcesRaw, (QStringList{"research", "title"}));

    // Rows carrying "search" or "research" survive retiring but are flagged stale. The
    // competitor-only row is deleted, and so is the tracked term despite its "research" source.
    sync({candidate("fresh")}, true);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.term);
        const auto stored = suggestion(row.term);
        // Asserting first stops the stale check from dereferencing a row that is expected to be
        // gone.
        ASSERT_EQ(stored.has_value(), row.kept);
        if (stored) {
            EXPECT_TRUE(stored->isStale);
        }
    }
    EXPECT_TRUE(suggestion("fresh"));
}

// A discovery whose candidates came in several lists retires once, over all
// of them: a row any list matches (by exact term or canonical form) stays, the
// rest retire as sync retires them.
TEST_F(SuggestionStoreTest, RetiringOverSeveralListsKeepsWhatAnyOfThemMatches) {
    addSuggestion("yoga");
    addSuggestion("photo editors");
    addSuggestion("gone");
    measured("faded");
    auto writer = context().writer();
    // Retiring takes one candidate list per source list. "editor photo" in the second list matches
    // the stored "photo editors" by canonical form.
    const auto retired =
        SuggestionStore::retire({{candidate("yoga")}, {candidate("editor photo")}}, app, "us", context(), writer);
    ASSERT_TRUE(retired.ok());
    EXPECT_TRUE(writer.save());
    // The returned count adds the deleted rows to the flagged rows, here 1 + 1.
    EXPECT_EQ(*retired, 2);   // "gone" deleted, "faded" flagged
    EXPECT_EQ(terms(), (QStringList{"yoga", "photo editors", "faded"}));
    EXPECT_TRUE(suggestion("faded")->isStale);
    // A canonical match counts as found, so that row is not flagged.
    EXPECT_FALSE(suggestion("photo editors")->isStale);
}

TEST_F(SuggestionStoreTest, OfTwoRowsWithOneTermOnlyTheFirstIsMatched) {
    const auto first = addSuggestion("yoga", "us", {"title"}, 1.0);
    const auto second = addSuggestion("yoga", "us", {"title"}, 1.0);
    // With two rows of one term, merge and sync update only the first, by insertion order, to
    // score 5.0.
    merge({candidate("yoga", {CandidateSource::autocomplete}, 2, 5.0)});
    sync({candidate("yoga", {CandidateSource::autocomplete}, 2, 5.0)}, true);
    const auto rows = suggestions();
    // Retiring keeps the second row because its term appears in the final list, yet its score
    // stays at 1.0.
    ASSERT_EQ(rows.size(), 2u);   // the second stays: its term was refreshed
    EXPECT_EQ(rows[0].persistentID, first.persistentID);
    EXPECT_EQ(rows[0].score, 5.0);
    EXPECT_EQ(rows[1].persistentID, second.persistentID);
    EXPECT_EQ(rows[1].score, 1.0);
}

TEST_F(SuggestionStoreTest, StorefrontCodesInAnyCaseAreOneMarket) {
    // "US" creates the row; the later "us" merge finds it and returns 0.
    EXPECT_EQ(merge({candidate("yoga")}, "US"), 1);
    EXPECT_EQ(merge({candidate("yoga")}, "us"), 0);
    // Mixed case "Us" writes into the same market as the two lower-case lookups below.
    EXPECT_EQ(sync({candidate("pilates")}, false, "Us"), 1);
    EXPECT_EQ(terms("us"), (QStringList{"yoga", "pilates"}));

    auto writer = context().writer();
    ASSERT_TRUE(SuggestionStore::upsertSearchedTerm("Yoga", app, "US", context(), writer, clock->now()).ok());
    ASSERT_TRUE(writer.save());
    // A searched term in another case and an upper-case code adds no row; it only adds the
    // "search" name to the existing "yoga" row.
    EXPECT_EQ(terms("us"), (QStringList{"yoga", "pilates"}));
    EXPECT_TRUE(suggestion("yoga")->sourcesRaw.contains("search"));
}

TEST_F(SuggestionStoreTest, ASearchedTermIsRecordedPerMarketEvenWhenTracked) {
    addSuggestion("meditation", "de");
    addKeyword(app, "yoga", "us");
    auto writer = context().writer();
    // The padded, capitalised input is found afterwards as "meditation" in us. The de row of the
    // same term is not reused; a new us row is made.
    const auto created = SuggestionStore::upsertSearchedTerm("  Meditation ", app, "us", context(), writer, clock->now());
    // The term is tracked in us, but the search is still recorded as a suggestion row.
    const auto tracked = SuggestionStore::upsertSearchedTerm("yoga", app, "us", context(), writer, clock->now());
    ASSERT_TRUE(created.ok() && tracked.ok() && writer.save());
    const auto row = *suggestion("meditation", "us");
    EXPECT_EQ(row.sourcesRaw, QStringList{"search"});
    // A searched row starts with score 0, no rank, not brand-like, and discovered now.
    EXPECT_EQ(row.score, 0.0);
    EXPECT_EQ(row.autocompleteRank, std::nullopt);
    EXPECT_FALSE(row.isBrandLike);
    EXPECT_EQ(row.discoveredAt, clock->now());
    EXPECT_TRUE(suggestion("yoga", "us"));
    EXPECT_EQ(terms("de"), QStringList{"meditation"});
}

TEST_F(SuggestionStoreTest, AnUnreadableStoreWritesNothing) {
    addSuggestion("kept");
    auto writer = context().writer();
    {
        // While this guard lives, reads of the suggestion table fail. It ends at the closing
        // brace, before the checks below read the table.
        StoreTest::RefusedReads refused(context(), "ZKEYWORDSUGGESTION");
        EXPECT_FALSE(SuggestionStore::sync({}, app, "us", true, context(), writer, clock->now()).ok());
        EXPECT_FALSE(SuggestionStore::merge({candidate("new")}, app, "us", std::nullopt, context(), writer,
                                            clock->now()).ok());
    }
    // Both failed calls left nothing pending on the writer, so the stored row is unchanged.
    EXPECT_FALSE(writer.hasChanges());
    EXPECT_EQ(terms(), QStringList{"kept"});
}
