/*
 * Pins down how listing text is cut into lower-cased words, each carrying the break before it
 * (start, space, conjunction or hard). It also covers how those words feed phrases, singular
 * folding and word removal. Phrases and keepWords both work on the breaks that Word::split
 * records, so a change to split shows up throughout.
 */
#include "KeywordDiscovery/Word.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace KeywordDiscovery;

TEST(WordSplit, CutsListingTextsIntoWordsWithTheirBreaks) {
    struct Case {
        QString text;
        QStringList words;
    };
    // Digits are not words and leave a hard break. A trailing lower-case "'s" is dropped, and
    // other apostrophes inside a word disappear. Commas, plus, slash and the middle dot act as
    // conjunctions; hyphens, emoji and edge quotes act as hard breaks; any whitespace acts as a
    // space.
    const Case cases[] = {
        {"", {}},
        {"2048", {}},
        {" - ", {}},
        {"Daily Habit Tracker", {"daily/start", "habit/space", "tracker/space"}},
        {"Top 10 Games", {"top/start", "games/hard"}},
        {"4K Video", {"k/hard", "video/space"}},
        {"kids' games", {"kids/start", "games/hard"}},
        {"Kid's Games", {"kid/start", "games/space"}},
        {"Kid\u2019s Games", {"kid/start", "games/space"}},
        {"It's", {"it/start"}},
        {"IT'S fine", {"its/start", "fine/space"}},   // only a lower-case s is removed
        {"don't stop", {"dont/start", "stop/space"}},
        {"rock'n'roll", {"rocknroll/start"}},
        {"'Quoted' words", {"quoted/hard", "words/hard"}},
        {"e-mail", {"e/start", "mail/hard"}},
        {"A&B", {"a/start", "b/conjunction"}},
        {"Photo, Video + Music / Art \u00b7 Film", {"photo/start", "video/conjunction", "music/conjunction",
                                                    "art/conjunction", "film/conjunction"}},
        {"Photo - & Video", {"photo/start", "video/hard"}},   // the stronger separator wins
        {"Photo &: Video", {"photo/start", "video/hard"}},
        {"& more", {"more/conjunction"}},
        {"- Pro", {"pro/hard"}},
        {"Photo \u2728 Editor", {"photo/start", "editor/hard"}},
        {"Photo\u00a0Editor\nPro\tMax", {"photo/start", "editor/space", "pro/space", "max/space"}},
        {"\u00c9COLE", {"\u00e9cole/start"}},
        {"Cafe\u0301 Bar", {"caf\u00e9/start", "bar/space"}},   // accents in any encoding give one word
        {"\u5199\u771f\u7de8\u96c6 app", {"\u5199\u771f\u7de8\u96c6/start", "app/space"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(Word::split(c.text)), c.words) << c.text.toStdString();
    // texts returns just the words' texts, without their breaks.
    EXPECT_EQ(Word::texts("Photo Editor - Pro"), (QStringList{"photo", "editor", "pro"}));
}

TEST(WordPhrases, JoinRunsAndBridgeAcrossJoiningSigns) {
    struct Case {
        QString text;
        QStringList phrases;
    };
    // Pairs form only from words joined by a space. A lone word after a conjunction is bridged to
    // the first word of a multi-word run before it, while a hyphen blocks any pair across it.
    const Case cases[] = {
        {"", {}},
        {"Photo", {}},
        {"Daily Habit Tracker", {"daily habit", "habit tracker"}},
        {"Photo Editor & Collage", {"photo editor", "photo collage"}},
        {"Photo Editor & Collage & Frames", {"photo editor", "photo collage", "photo frames"}},
        {"Photo Editor - Collage", {"photo editor"}},
        {"Notes, Lists & Reminders", {}},
        {"Photo Editor & Video Maker", {"photo editor", "video maker"}},
        {"Photo Editor & Editor", {"photo editor"}},   // a bridge equal to a main phrase is listed once
        {"Photo Editor, Collage - Frames & Filters", {"photo editor", "photo collage"}},
        {"& Photo Editor", {"photo editor"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Word::phrases(Word::split(c.text)), c.phrases) << c.text.toStdString();
    // terms joins the words and the phrases into one set.
    EXPECT_EQ(Word::terms(Word::split("Photo Editor")), (QSet<QString>{"photo", "editor", "photo editor"}));
    EXPECT_TRUE(Word::terms({}).isEmpty());
}

TEST(WordSingular, FoldsPluralsOfFourOrMoreCharacters) {
    // Only a final "s" on words of four or more characters is folded. The cases keep "class",
    // "focus" and "analysis" unchanged, and "news" becoming "new" shows the fold goes by spelling
    // alone.
    const std::pair<QString, QString> cases[] = {
        {"apps", "app"}, {"games", "game"}, {"recipes", "recipe"}, {"news", "new"}, {"class", "class"},
        {"focus", "focus"}, {"analysis", "analysis"}, {"bus", "bus"}, {"cats", "cat"}, {"app", "app"}, {"", ""},
        {"caf\u00e9s", "caf\u00e9"},
    };
    for (const auto &[word, folded] : cases)
        EXPECT_EQ(Word::singular(word), folded) << word.toStdString();
}

TEST(WordDropping, CarriesBreaksAcrossRemovedWords) {
    struct Case {
        QString text;
        QSet<QString> removed;
        QStringList kept;
    };
    // A removed conjunction word gives the next kept word a conjunction break, and any other
    // removed word gives a hard one. The hard break wins when both kinds are removed in a row.
    const Case cases[] = {
        {"Photo and Video", {"and"}, {"photo/start", "video/conjunction"}},
        {"Edit the Photos", {"the"}, {"edit/start", "photos/hard"}},
        {"Photo - and Video", {"and"}, {"photo/start", "video/hard"}},
        {"The - Photo", {"the"}, {"photo/start"}},   // a removed first word never strengthens the first kept one
        {"and photo or video", {"and", "or"}, {"photo/start", "video/conjunction"}},
        {"photo the and video", {"the", "and"}, {"photo/start", "video/hard"}},
        {"photo video", {"photo", "video"}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(keepWords(Word::split(c.text), [&](const QString &w) { return c.removed.contains(w); })),
                  c.kept)
            << c.text.toStdString();
    // The set is pinned exactly, so adding or removing a conjunction word fails here.
    EXPECT_EQ(conjunctionWords(), (QSet<QString>{"and", "und", "or", "oder", "et", "y"}));
}
