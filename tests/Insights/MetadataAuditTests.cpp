/*
 * Checks the metadata audit of a store listing against fixed listings and keyword facts. Each
 * check function is called on its own first. Then MetadataAudit::findings is shown to merge
 * over-limit, waste, room-left, missing and unchecked findings into one list, sorted by severity,
 * then characters, then title. Small helpers build tracked keyword facts and the AppFacts around
 * them, and filter findings by kind. Expected findings are spelled out field by field, so their
 * titles, details, term lists and character counts pin both the wording and the arithmetic of the
 * audit.
 */
#include "Insights/MetadataAudit.h"

#include <gtest/gtest.h>

using namespace Insights;
using Finding = MetadataFinding;
using std::nullopt;

namespace {

// Builds a tracked keyword fact from a term, a search position and an optional opportunity,
// leaving the other optional values empty.
KeywordFact tracked(const QString& term, std::optional<std::int64_t> position,
                    std::optional<std::int64_t> opportunity = nullopt)
{
    return KeywordFact{term, "us", position, nullopt, nullopt, nullopt, opportunity, true};
}

// Wraps tracked keywords and optional suggestions in AppFacts; the other fields stay fixed, so
// only the two lists vary between tests.
AppFacts factsWith(QList<KeywordFact> keywords, QList<KeywordFact> suggestions = {})
{
    return AppFacts{"ignored by the audit", nullopt, {"us"}, std::move(keywords),
                    std::move(suggestions), nullopt};
}

QString repeat(const QString& piece, int times)
{
    return piece.repeated(times);
}

// Keeps the findings of one kind in their original order.
QList<Finding> ofKind(const QList<Finding>& findings, Finding::Kind kind)
{
    QList<Finding> result;
    for (const Finding& finding : findings)
        if (finding.kind == kind)
            result.append(finding);
    return result;
}

} // namespace

// Raw kind names match case-sensitively, and severities map from 0 to 2 with anything else
// rejected. The id joins kind, field and comma-joined terms with bars, while title, detail and the
// character count stay out of it.
TEST(MetadataFinding, RawValuesAndId) {
    EXPECT_EQ(Finding::kindFromRawValue("roomLeft"), Finding::Kind::roomLeft);
    EXPECT_EQ(Finding::kindFromRawValue("RoomLeft"), nullopt);
    EXPECT_EQ(Finding::fieldFromRawValue("subtitle"), Finding::Field::subtitle);
    EXPECT_EQ(Finding::severityFromRawValue(0), Finding::Severity::problem);
    EXPECT_EQ(Finding::severityFromRawValue(2), Finding::Severity::hint);
    EXPECT_EQ(Finding::severityFromRawValue(3), nullopt);
    EXPECT_LT(Finding::Severity::problem, Finding::Severity::waste);
    const Finding finding{Finding::Kind::waste, Finding::Field::keywords, Finding::Severity::waste,
                          "t", "d", {"photos", "free"}, 12};
    EXPECT_EQ(finding.id(), "waste|keywords|photos,free");
}

// With all fields empty only hints appear. There are no blanks, duplicates or unchecked words.
// "blur" at position 70 is too far down to count as ranked, and the blank competitor term is
// dropped. "photo editor" is not offered as room left, since only single words are. The room
// finding carries 100 characters and sorts ahead of the two hints without a count, whose titles
// then order them.
TEST(MetadataAudit, EmptyListingOnlyGetsRoomAndMissingHints) {
    const AppFacts facts = factsWith({tracked("photo editor", 12), tracked("blur", 70)});
    const QList<Finding> findings = MetadataAudit::findings(
        StoreListing{}, facts, {"collage maker", "  "}, {"camera", "photo editor", "filter"});
    ASSERT_EQ(findings.size(), 3);
    EXPECT_EQ(findings[0], (Finding{Finding::Kind::roomLeft, Finding::Field::keywords,
                                    Finding::Severity::hint, "100 of 100 characters are unused.",
                                    "These fit and are in none of the fields yet.",
                                    {"camera", "filter"}, 100}));
    EXPECT_EQ(findings[1], (Finding{Finding::Kind::missing, Finding::Field::keywords,
                                    Finding::Severity::hint,
                                    "1 keyword you rank for is in none of the fields.",
                                    "You are in the list for them without saying the word. Saying "
                                    "it is the cheapest move there is.",
                                    {"photo editor"}, nullopt}));
    EXPECT_EQ(findings[2], (Finding{Finding::Kind::missing, Finding::Field::keywords,
                                    Finding::Severity::hint,
                                    "1 search your competitors own is in none of the fields.",
                                    "They rank for these and you do not. Standing in the index is "
                                    "the first condition for changing that.",
                                    {"collage maker"}, nullopt}));
}

TEST(MetadataAudit, OverLimitCountsGraphemeClusters) {
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");  // one character, four code units
    // Each case sits on a limit or one character past it: 30 for the name and subtitle, 100 for
    // the keyword field. The two flags make the 30-character name 36 code units long, so it passes
    // only when grapheme clusters are counted. A finding's character count is how far the field
    // runs over: 1 for 31, 4 for 34.
    const struct {
        StoreListing listing;
        QList<Finding> expected;
    } cases[] = {
        {{repeat("a", 28) + flag + flag, "", ""}, {}},
        {{repeat("a", 29) + flag + flag, "", ""},
         {{Finding::Kind::overLimit, Finding::Field::name, Finding::Severity::problem,
           "The name is 31 characters, 30 are allowed.",
           "App Store Connect refuses the field. Everything past the limit is not indexed either.",
           {}, 1}}},
        {{"", repeat("b", 30), ""}, {}},
        {{"", repeat("b", 34), ""},
         {{Finding::Kind::overLimit, Finding::Field::subtitle, Finding::Severity::problem,
           "The subtitle is 34 characters, 30 are allowed.", "App Store Connect refuses the field.",
           {}, 4}}},
        {{"", "", repeat("c", 100)}, {}},
        {{"", "", repeat("c", 101)},
         {{Finding::Kind::overLimit, Finding::Field::keywords, Finding::Severity::problem,
           "The keyword field is 101 characters, 100 are allowed.",
           "App Store Connect refuses the field. Drop the weakest words until it fits.", {}, 1}}},
    };
    // On failure the name and subtitle are printed to tell the cases apart.
    for (const auto& c : cases)
        EXPECT_EQ(MetadataAudit::overLimitFindings(c.listing), c.expected)
            << c.listing.name.toStdString() << c.listing.subtitle.toStdString();

    // All three at once, in field order.
    const QList<Finding> all =
        MetadataAudit::overLimitFindings({repeat("a", 31), repeat("b", 31), repeat("c", 101)});
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].field, Finding::Field::name);
    EXPECT_EQ(all[1].field, Finding::Field::subtitle);
    EXPECT_EQ(all[2].field, Finding::Field::keywords);
}

// Every blank in the keyword field costs a character. "photo editor, camera" has one blank inside
// the phrase and one after the comma, giving 2, and a single blank switches the title to the
// singular.
TEST(MetadataAudit, BlanksInTheKeywordField) {
    const QString detail = "Apple builds the phrases itself, so the field wants single words "
                           "separated by commas and nothing else: film,camera,vintage.";
    EXPECT_EQ(MetadataAudit::wasteFindings({"", "", "photo editor, camera"}),
              (QList<Finding>{{Finding::Kind::waste, Finding::Field::keywords,
                               Finding::Severity::waste, "2 characters go to spaces.", detail, {}, 2}}));
    EXPECT_EQ(MetadataAudit::wasteFindings({"", "", "photo editor"}).value(0).title,
              "1 character goes to spaces.");
    // Only 1 blank counts here: the blank followed by a combining accent forms one cluster with
    // it, leaving the blank in "c d".
    EXPECT_EQ(MetadataAudit::wasteFindings({"", "", QString::fromUtf8("a \u0301b,c d")}).value(0).characters, 1);
    // Nothing but separators: no keywords, so not even the blanks count.
    EXPECT_TRUE(MetadataAudit::wasteFindings({"", "", " , ,  ,"}).isEmpty());
}

TEST(MetadataAudit, WordsAlreadyInTheNameOrSubtitle) {
    // "photos" matches "Photo" in the name regardless of case and plural, and costs its 6 letters
    // plus its comma, 7.
    const QList<Finding> one = MetadataAudit::wasteFindings({"Photo Editor", "", "photos,camera"});
    EXPECT_EQ(one, (QList<Finding>{{Finding::Kind::waste, Finding::Field::keywords,
                                    Finding::Severity::waste,
                                    "1 word is already in the name or subtitle.",
                                    "Apple indexes name, subtitle and keyword field together. A "
                                    "word that stands in one of them weighs no more for standing "
                                    "in two.",
                                    {"photos"}, 7}}));
    // "camera" and "editors" fold onto "Cameras" and "Editor" from the other fields, while "film"
    // stays; the cost is 6 + 1 + 7 + 1 = 15.
    const QList<Finding> two =
        MetadataAudit::wasteFindings({"Photo Editor", "Retro Cameras", "camera,editors,film"});
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(two[0].title, "2 words are already in the name or subtitle.");
    EXPECT_EQ(two[0].terms, (QStringList{"camera", "editors"}));
    EXPECT_EQ(two[0].characters, 15);
}

TEST(MetadataAudit, PluralDuplicatesListTheLaterSpelling) {
    const auto duplicates = [](const QString& field) {
        return ofKind(MetadataAudit::wasteFindings({"", "", field}), Finding::Kind::waste);
    };
    // Only the later of two spellings that fold together is reported, costing its length plus a
    // comma: "news" gives 4 + 1 = 5.
    const QList<Finding> news = duplicates("new,news");
    ASSERT_EQ(news.size(), 1);
    EXPECT_EQ(news[0], (Finding{Finding::Kind::waste, Finding::Field::keywords,
                                Finding::Severity::waste,
                                "1 word repeats a word already in the field.",
                                "Apple folds singular and plural into one, so the second spelling "
                                "only costs characters.",
                                {"news"}, 5}));
    // Each later spelling is listed in lower case, once per repeat.
    EXPECT_EQ(duplicates("cameras,camera,Camera").value(0).terms, (QStringList{"camera", "camera"}));
    // Neither pair is treated as singular and plural of one word.
    EXPECT_TRUE(duplicates("glass,glas").isEmpty());
    EXPECT_TRUE(duplicates("bus,bu").isEmpty());

    // Eight duplicates: the title counts all, the terms name six, the characters sum all.
    const QList<Finding> eight = duplicates("cat,dog,fox,owl,bee,ant,elk,yak,"
                                            "cats,dogs,foxs,owls,bees,ants,elks,yaks");
    ASSERT_EQ(eight.size(), 1);
    EXPECT_EQ(eight[0].title, "8 words repeat a word already in the field.");
    EXPECT_EQ(eight[0].terms, (QStringList{"cats", "dogs", "foxs", "owls", "bees", "ants"}));
    EXPECT_EQ(eight[0].characters, 8 * 5);
}

TEST(MetadataAudit, KeywordsOfIgnoredWordsOnly) {
    // "free app" and "für" consist only of words the index drops, while "free camera" still
    // carries "camera". Their cost is 8 + 1 and 3 + 1, which is 13. wasteFindings lists the blanks
    // finding first although it counts fewer characters, so it does not sort by characters.
    const QList<Finding> findings = MetadataAudit::wasteFindings({"", "", "free app,free camera,für"});
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].title, "2 characters go to spaces.");
    EXPECT_EQ(findings[1], (Finding{Finding::Kind::waste, Finding::Field::keywords,
                                    Finding::Severity::waste, "2 words are ignored by the index.",
                                    QStringLiteral("Apple drops grammar and words like \u201Capp\u201D "
                                                   "or \u201Cfree\u201D before it indexes, so they "
                                                   "never match anything."),
                                    {"free app", QString::fromUtf8("für")}, 13}));
    EXPECT_EQ(MetadataAudit::wasteFindings({"", "", "the"}).value(0).title,
              "1 word is ignored by the index.");
}

// A room finding needs at least 8 unused characters: 93 used characters leave 7, and nothing is
// reported even though "a" would fit.
TEST(MetadataAudit, RoomLeftPicksSingleUnusedWordsThatFit) {
    const QString field92 = repeat("x", 92);
    const QString field93 = repeat("x", 93);
    EXPECT_FALSE(MetadataAudit::roomLeftFinding({"", "", field93}, {"a"}));
    EXPECT_FALSE(MetadataAudit::roomLeftFinding({"", "", repeat("x", 100)}, {"a"}));

    // Room 8: a phrase never qualifies; "fast" (5) wins over "pix" (4), which
    // no longer fits; a later two-letter word still does.
    const auto room = MetadataAudit::roomLeftFinding(
        {"", "", field92}, {"photo editor", "fast", "pix", "go"});
    // Each pick costs its length plus a comma. "fast" takes 5 of the 8, leaving exactly the 3 that
    // "go" needs. The finding reports the 8 free characters, not what the picks use.
    ASSERT_TRUE(room);
    EXPECT_EQ(*room, (Finding{Finding::Kind::roomLeft, Finding::Field::keywords,
                              Finding::Severity::hint, "8 of 100 characters are unused.",
                              "These fit and are in none of the fields yet.", {"fast", "go"}, 8}));

    // Words used in the listing (also as a plural) are skipped; picked words are
    // not added to the used words, only an identical normalised text repeats.
    const auto picks = MetadataAudit::roomLeftFinding(
        {"Photo Lab", "", "filters"}, {"photos", "Filter", "camera", " Camera ", "cameras", ""});
    // "photos" and "Filter" stand in the listing as "Photo" and "filters", " Camera " trims to the
    // already picked "camera", and the blank candidate is dropped; the 7 characters of "filters"
    // leave 93.
    ASSERT_TRUE(picks);
    EXPECT_EQ(picks->terms, (QStringList{"camera", "cameras"}));
    EXPECT_EQ(picks->characters, 93);

    // Neither candidate fits the 8 free characters ("panorama" needs 9 with its comma), yet the
    // finding still appears, with no terms and its own detail.
    const auto none = MetadataAudit::roomLeftFinding({"", "", field92}, {"photograph", "panorama"});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->terms.isEmpty());
    EXPECT_EQ(none->detail,
              "Every character is indexed. Research a few more terms and the field can take them.");
}

TEST(MetadataAudit, MissingRankedKeywordsAndCompetitorGaps) {
    // A tracked keyword counts when it ranks at position 50 or better, or has no position but an
    // opportunity of at least 50; a suggestion does not count here even at 90. A keyword is
    // missing when one of its words appears in none of the three fields, with case and plurals
    // folded; words may be spread across fields, as for "retro cameras". Terms list by position,
    // with unranked ones last.
    const AppFacts facts = factsWith({
        tracked("late", 51),            // not a candidate
        tracked("promising", nullopt, 50),
        tracked("fifty", 50),
        tracked("photo editor", 2),     // covered by the name
        tracked("retro cameras", 7),    // covered: "camera" in the keywords
        tracked("retro film", 7),       // "film" missing
        tracked("weak", nullopt, 49),   // not a candidate
        tracked("   ", 1),              // no words
        KeywordFact::suggestion("suggested", "us", nullopt, nullopt, 90),
    });
    const StoreListing listing{"Photo Editor", "Retro look", "camera"};
    // Competitor terms keep their own spelling in the finding. "Photo Editors" is covered by the
    // name, and the blank term is skipped.
    const QList<Finding> findings =
        MetadataAudit::missingFindings(listing, facts, {"Photo Editors", "Vintage Camera", "Grain",
                                                        ""});
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].title, "3 keywords you rank for are in none of the fields.");
    EXPECT_EQ(findings[0].terms, (QStringList{"retro film", "fifty", "promising"}));
    EXPECT_EQ(findings[1].title, "2 searches your competitors own are in none of the fields.");
    EXPECT_EQ(findings[1].terms, (QStringList{"Vintage Camera", "Grain"}));

    // Seven candidates: the title counts seven, the terms name the six best placed.
    QList<KeywordFact> seven;
    // Added from worst to best position, so keeping the best six needs a sort, not insertion
    // order.
    for (int i = 7; i >= 1; --i)
        seven.append(tracked(QString("term%1").arg(i), i));
    const QList<Finding> many = MetadataAudit::missingFindings({}, factsWith(seven), {});
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many[0].title, "7 keywords you rank for are in none of the fields.");
    EXPECT_EQ(many[0].terms,
              (QStringList{"term1", "term2", "term3", "term4", "term5", "term6"}));
}

TEST(MetadataAudit, UncheckedWordsAreThoseNoFactKnows) {
    // A keyword is unchecked when no tracked keyword or suggestion knows it, with case and plurals
    // folded: "cameras" and "editors" match "camera" and "photo editor", and "film grain" matches
    // the suggestion. Keywords made only of ignored words, such as "free app" and "the", are not
    // reported. The finding carries no character count.
    const AppFacts facts = factsWith({tracked("camera", 3), tracked("photo editor", 3)},
                                     {KeywordFact::suggestion("Film Grain", "us", nullopt, nullopt, nullopt)});
    EXPECT_FALSE(MetadataAudit::uncheckedFinding("", facts));
    EXPECT_FALSE(MetadataAudit::uncheckedFinding("film grain,cameras,free app,editors,the", facts));

    const auto one = MetadataAudit::uncheckedFinding("cameras,vintage,free app", facts);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (Finding{Finding::Kind::unchecked, Finding::Field::keywords,
                             Finding::Severity::hint, "1 word was never checked.",
                             "Vemra knows nothing about these: whether anybody searches for them, "
                             "and where you stand. One check each answers both.",
                             {"vintage"}, nullopt}));
    EXPECT_EQ(MetadataAudit::uncheckedFinding("vintage,retro", facts)->title,
              "2 words were never checked.");
}

TEST(MetadataAudit, FindingsSortBySeverityThenCharactersThenTitle) {
    // 12 blanks and a 6-character duplicate (whose title sorts first); an
    // over-long name; room and two hints of equal (absent) characters.
    const StoreListing listing{repeat("n", 31), "", "zoom,zooms,a b c d e f g h i j k l m"};
    const AppFacts facts = factsWith({tracked("lens", 4)});
    // The name runs 1 over. The keyword field holds 12 blanks between 13 letters and spends 5 + 1
    // = 6 on "zooms". Its 36 characters leave 64 free. "lens" at position 4 is missing. "zoom",
    // "zooms" and the letter phrase are the 3 unchecked keywords. Larger counts sort first,
    // present counts before absent ones, and the two countless hints fall back to their titles.
    const QList<Finding> findings = MetadataAudit::findings(listing, facts, {}, {"grain"});
    QStringList titles;
    for (const Finding& finding : findings)
        titles.append(finding.title);
    EXPECT_EQ(titles, (QStringList{
                          "The name is 31 characters, 30 are allowed.",
                          "12 characters go to spaces.",
                          "1 word repeats a word already in the field.",
                          "64 of 100 characters are unused.",
                          "1 keyword you rank for is in none of the fields.",
                          "3 words were never checked.",
                      }));
}
