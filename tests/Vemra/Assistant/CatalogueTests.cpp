// The tool catalogue and the argument readers, seen from an assistant.
#include "AssistantFixture.h"

using namespace Vemra;
using namespace AssistantTests;

TEST_F(AssistantFixture, CatalogueListsNineToolsWithTheirSchemasAndAnnotations) {
    // The server is built straight from the catalogue, so the listing reflects only the tool
    // definitions.
    VemraMCP::MCPServer server("vemra", "test", "", tools().tools());
    const JSONValue::Array listed = elements(member(server.toolList(), "tools"));
    struct Row {
        const char *name, *title;
        bool readOnly;
        QStringList properties, required;
    };
    // Rows follow catalogue order; property names are expected in alphabetical order, the order in
    // which the schema's properties object is iterated below.
    const std::vector<Row> expected = {
        {"list_apps", "List tracked apps", true, {}, {}},
        {"get_rankings", "Get keyword rankings", true, {"app_id", "market"}, {}},
        {"get_keyword_history", "Get ranking history", true, {"app_id", "days", "market", "term"}, {"term"}},
        {"get_rank_changes", "Get rank changes", true, {"app_id", "days"}, {}},
        {"get_suggestions", "Get keyword suggestions", true, {"app_id", "limit", "market"}, {}},
        {"track_keywords", "Track keywords", false, {"app_id", "market", "terms"}, {"terms"}},
        {"refresh_rankings", "Refresh rankings", false, {"app_id"}, {}},
        {"check_keywords", "Check keywords", false, {"app_id", "market", "terms"}, {"terms"}},
        {"discover_keywords", "Discover keywords", false, {"app_id", "market", "seed"}, {}},
    };
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const JSONValue &tool = listed[i];
        EXPECT_EQ(member(tool, "name"), JSONValue(expected[i].name));
        // destructiveHint is false for every tool, and openWorldHint is the opposite of
        // readOnlyHint: the acting tools reach out to the App Store, the reading ones do not.
        EXPECT_EQ(member(tool, "annotations"), JSONValue::object({{"title", expected[i].title},
                                                                  {"readOnlyHint", expected[i].readOnly},
                                                                  {"destructiveHint", false},
                                                                  {"openWorldHint", !expected[i].readOnly}}));
        const JSONValue schema = member(tool, "inputSchema");
        EXPECT_EQ(member(schema, "type"), JSONValue("object"));
        QStringList properties;
        for (const auto &[key, value] : *member(schema, "properties").asObject())
            properties.append(key);
        EXPECT_EQ(properties, expected[i].properties);
        if (expected[i].required.isEmpty()) {
            // With nothing required, the schema carries no required member at all, not an empty
            // array.
            EXPECT_FALSE(schema["required"]);
        } else {
            JSONValue::Array names;
            for (const QString &name : expected[i].required)
                names.emplace_back(name);
            EXPECT_EQ(member(schema, "required"), JSONValue(names));
        }
    }
    // listed[0] is list_apps: no properties and no required key.
    EXPECT_EQ(member(listed[0], "inputSchema").jsonString(), R"({"properties":{},"type":"object"})");
    EXPECT_EQ(member(listed[0], "description").stringValue(),
              "The apps Vemra tracks, with their markets, keyword counts, open suggestions.");
    // listed[5] is track_keywords; its schema declares the same cap of 10 terms that the terms
    // reader enforces.
    EXPECT_EQ(member(member(member(listed[5], "inputSchema"), "properties"), "terms").jsonString(),
              R"({"description":"Search terms, at most 10.","items":{"type":"string"},"maxItems":10,"minItems":1,"type":"array"})");
    // The two days properties differ: history (listed[2]) allows 1 to 365 with default 30, rank
    // changes (listed[3]) 1 to 90 with default 7.
    EXPECT_EQ(member(member(member(listed[2], "inputSchema"), "properties"), "days").jsonString(),
              R"({"description":"How far back. Default 30.","maximum":365,"minimum":1,"type":"integer"})");
    EXPECT_EQ(member(member(member(listed[3], "inputSchema"), "properties"), "days").jsonString(),
              R"({"description":"How far back. Default 7.","maximum":90,"minimum":1,"type":"integer"})");
    EXPECT_EQ(member(member(member(listed[1], "inputSchema"), "properties"), "market").jsonString(),
              R"({"description":"Two-letter storefront code, e.g. \"us\". Defaults to the app's first market.","type":"string"})");
}

TEST_F(AssistantFixture, TheAppIsTheOnlyOneOrTheOneNamedByAppID) {
    // With no app tracked, even a well-formed app_id fails with the "add one first" message.
    EXPECT_EQ(failure("get_rankings", args({{"app_id", 123}})),
              "No app is tracked yet. The user adds one in Vemra first.");

    addApp(123, "Alpha");
    // With one app tracked, every shape of app_id here resolves to it, including a missing one,
    // null, the text "abc", 123.0 and the text "123".
    for (const JSONValue &given : {JSONValue(JSONValue::Object{}), args({{"app_id", nullptr}}), args({{"app_id", "abc"}}),
                                   args({{"app_id", 123.0}}), args({{"app_id", "123"}})}) {
        SCOPED_TRACE(given.jsonString().toStdString());
        EXPECT_EQ(member(call("get_rankings", given)["app"], "app_id"), JSONValue(123));
    }

    // Apps are listed by when they were added, so Beta, added 200 days ago, comes before Alpha in
    // the messages.
    addApp(456, "Beta", {"us"}, daysAgo(200));   // added earlier: listed first
    const QString list = "Tracked: Beta (456), Alpha (123).";
    // With two apps, an app_id that is absent, null, boolean or fractional, or arguments that are
    // an array rather than an object, all fail with the list of choices.
    for (const JSONValue &given : {JSONValue(JSONValue::Object{}), args({{"app_id", nullptr}}), args({{"app_id", true}}),
                                   args({{"app_id", 12.5}}), JSONValue::array({1})})
        EXPECT_EQ(failure("get_rankings", given), "Several apps are tracked; pass app_id. " + list);
    EXPECT_EQ(failure("get_rankings", args({{"app_id", 999}})), "No tracked app has id 999. " + list);
    // A number given as text and a whole number given as a double both resolve to the matching
    // app.
    EXPECT_EQ(member(call("get_rankings", args({{"app_id", "123"}}))["app"], "name"), JSONValue("Alpha"));
    EXPECT_EQ(member(call("get_rankings", args({{"app_id", 456.0}}))["app"], "name"), JSONValue("Beta"));
}

TEST_F(AssistantFixture, AppNamesGoIntoTheTextsAsTheyStand) {
    // Names that look like placeholders of the texts around them.
    const TrackedApp first = addApp(123, "Save 50%1 %2", {"us"}, daysAgo(200));
    addApp(456, "%1%3 Beta");
    // The expected texts show each name verbatim, so the message must not treat "%1" or "%2"
    // inside a name as a substitution marker.
    const QString list = "Tracked: Save 50%1 %2 (123), %1%3 Beta (456).";
    EXPECT_EQ(failure("get_rankings"), "Several apps are tracked; pass app_id. " + list);
    EXPECT_EQ(failure("get_rankings", args({{"app_id", 999}})), "No tracked app has id 999. " + list);
    // The rejected market is quoted as given, "%2", with no substitution.
    EXPECT_EQ(failure("get_rankings", args({{"app_id", 123}, {"market", "%2"}})),
              "Save 50%1 %2 is tracked in us, not \"%2\". The user adds markets in Vemra.");
    EXPECT_EQ(failure("get_keyword_history", args({{"app_id", 123}, {"term", "%1"}})),
              "Save 50%1 %2 does not track \"%1\". get_rankings lists the tracked keywords.");
    EXPECT_EQ(member(call("get_rankings", args({{"app_id", 123}}))["app"], "name"), JSONValue(first.name));
}

TEST_F(AssistantFixture, AMarketMustBeOneOfTheAppsKnownMarkets) {
    // zz is stored as a market but has no keywords, so the unfiltered listings below hold only us
    // and de.
    const TrackedApp alpha = addApp(123, "Alpha", {"us", "de", "zz"});
    addKeyword(alpha, "photo", "us");
    addKeyword(alpha, "foto", "de");
    const auto markets = [&](JSONValue arguments) {
        QStringList seen;
        for (const JSONValue &keyword : elements(call("get_rankings", std::move(arguments))["keywords"]))
            seen.append(*member(keyword, "market").stringValue());
        return seen;
    };
    // Market codes are matched case-insensitively: "US" selects the us keywords.
    EXPECT_EQ(markets(args({{"market", "US"}})), QStringList{"us"});
    EXPECT_EQ(markets(args({{"market", "de"}})), QStringList{"de"});
    // Not named: all markets.
    EXPECT_EQ(markets(args({{"market", ""}})), (QStringList{"us", "de"}));
    // A market that is not text counts as not named, like the empty string.
    EXPECT_EQ(markets(args({{"market", 5}})), (QStringList{"us", "de"}));

    EXPECT_EQ(failure("get_rankings", args({{"market", "FR"}})),
              "Alpha is tracked in us, de, zz, not \"FR\". The user adds markets in Vemra.");
    // A stored code the storefront table does not know cannot be addressed.
    EXPECT_EQ(failure("get_rankings", args({{"market", "zz"}})),
              "Alpha is tracked in us, de, zz, not \"zz\". The user adds markets in Vemra.");
}

TEST(AssistantReaders, TermsAreNormalisedDistinctAndAtMostTen) {
    using Args = std::initializer_list<std::pair<QString, JSONValue>>;
    // Wraps the members into an arguments object so each case can be written inline.
    const auto terms = [](Args members) { return AssistantTools::terms(JSONValue::object(members)); };
    // Terms are lowercased and their inner whitespace collapsed, so the first two entries merge
    // into one; blank entries and non-strings are dropped.
    EXPECT_EQ(terms({{"terms", JSONValue::array({"Photo Editor", "photo  editor", " ", 7})}}), QStringList{"photo editor"});
    // A single string is split at commas and newlines.
    EXPECT_EQ(terms({{"terms", "a, b\nc"}}), (QStringList{"a", "b", "c"}));

    JSONValue::Array elevenDistinct, tenDistinct;
    for (int i = 0; i < 11; ++i) {
        elevenDistinct.emplace_back(QStringLiteral("term %1").arg(i));
        // Eleven entries whose eleventh repeats "Term  0"; after normalising they are ten distinct
        // terms, so the cap applies after duplicates are merged.
        tenDistinct.emplace_back(QStringLiteral("Term  %1").arg(i % 10));
    }
    EXPECT_EQ(terms({{"terms", JSONValue(tenDistinct)}}).size(), 10);
    // Returns the thrown message, or an empty QString when the reader accepted the input.
    const auto message = [&](Args members) {
        try {
            terms(members);
        } catch (const VemraMCP::MCPToolError &error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(message({{"terms", JSONValue(elevenDistinct)}}), "At most 10 terms per call; split the list.");
    // A missing member, a list holding only blanks and non-strings, a bare number and a string of
    // only separators all leave no term.
    for (Args none : {Args{}, Args{{"terms", JSONValue::array({" ", 3})}}, Args{{"terms", 5}}, Args{{"terms", " ,\n"}}})
        EXPECT_EQ(message(none), "Pass at least one search term in terms.");

    // The single-term reader trims, collapses inner whitespace and lowercases, like the list
    // reader.
    EXPECT_EQ(AssistantTools::term(JSONValue::object({{"term", "  Film   Camera "}})), "film camera");
    // A blank term, a numeric term and a null arguments value are all rejected with the same
    // message.
    for (const JSONValue &bad : {JSONValue::object({{"term", "   "}}), JSONValue::object({{"term", 5}}), JSONValue()}) {
        try {
            AssistantTools::term(bad);
            ADD_FAILURE() << "accepted " << bad.jsonString().toStdString();
        } catch (const VemraMCP::MCPToolError &error) {
            EXPECT_EQ(error.message(), "Pass the keyword as term.");
        }
    }
}
