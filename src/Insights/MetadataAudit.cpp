/*
 * Audits a listing's name, subtitle and keyword field and produces MetadataFinding records. It
 * flags fields over their limits, keyword characters spent on blanks, and keywords that repeat the
 * title, repeat each other or consist only of ignored words. It also reports unused keyword room
 * with proposals that fit, tracked or competitor terms that appear in no field, and keywords with
 * no known facts. findings runs the checks in a fixed order, then stable-sorts by severity, then
 * characters descending, then title. Lengths are grapheme counts from Platform::Text, and words
 * are compared after InsightText::foldPlural. MetadataFinding also maps its enums to and from raw
 * text or integers and builds an id.
 */
#include "Insights/MetadataAudit.h"

#include "Insights/InsightText.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QSet>

#include <algorithm>

namespace Insights {

namespace {

using std::int64_t;
using Finding = MetadataFinding;

// Findings name at most this many terms. The count in the title and the characters value still
// cover the full list.
constexpr qsizetype namedTermLimit = 6;

// Counts grapheme clusters, not UTF-16 units, so a letter with a combining mark counts as one
// character against the limits.
int64_t length(const QString& text)
{
    return Platform::Text::graphemeCount(text);
}

QString num(int64_t value)
{
    return QString::number(value);
}

// QList::first(n) needs n within the list's size, hence the min. For example, nine terms give the
// first six, and three terms stay three.
QStringList named(const QStringList& terms)
{
    return terms.first(std::min(terms.size(), namedTermLimit));
}

// Name, subtitle and every keyword, as plural-folded words.
QSet<QString> usedWords(const StoreListing& listing, const QStringList& keywords)
{
    QStringList texts{listing.name, listing.subtitle};
    texts.append(keywords);
    return InsightText::foldedWords(texts);
}

// True when at least one of the term's words, after foldPlural, is in the set. A term that yields
// no words gives false.
bool anyWordFoldedIn(const QString& term, const QSet<QString>& set)
{
    const QStringList words = InsightText::words(term);
    return std::any_of(words.cbegin(), words.cend(), [&](const QString& word) {
        return set.contains(InsightText::foldPlural(word));
    });
}

// std::all_of over an empty range is true, so a term that yields no words counts as made only of
// ignored words.
bool onlyIgnoredWords(const QString& term)
{
    const QStringList words = InsightText::words(term);
    const QSet<QString>& ignored = InsightText::ignoredWords();
    return std::all_of(words.cbegin(), words.cend(),
                       [&](const QString& word) { return ignored.contains(word); });
}

// A term is covered when it has words and each of them, folded, is used.
bool isCovered(const QStringList& words, const QSet<QString>& used)
{
    // An empty word list would otherwise pass all_of and count as covered. An empty used set can
    // cover nothing.
    if (words.isEmpty() || used.isEmpty())
        return false;
    return std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
        return used.contains(InsightText::foldPlural(word));
    });
}

// Builds a problem finding whose characters value is the excess. For example, a 34-character name
// against 30 gives "The name is 34 characters, 30 are allowed." and characters 4.
Finding overLimit(Finding::Field field, int64_t length, int64_t limit, const QString& label,
                  const QString& detail)
{
    return Finding{Finding::Kind::overLimit, field, Finding::Severity::problem,
                   QStringLiteral("The ") + label + QStringLiteral(" is ") + num(length)
                       + QStringLiteral(" characters, ") + num(limit)
                       + QStringLiteral(" are allowed."),
                   detail, {}, length - limit};
}

// The characters value is what deleting every listed term would free, computed over the full list
// even though only six terms are named.
Finding waste(const QString& title, const QString& detail, const QStringList& listed)
{
    return Finding{Finding::Kind::waste, Finding::Field::keywords, Finding::Severity::waste,
                   title, detail, named(listed), MetadataAudit::freedCharacters(listed)};
}

// Carries no character count, so the final sort treats it as -1 and places it after hints that
// have a count.
Finding missing(const QString& title, const QString& detail, const QStringList& listed)
{
    return Finding{Finding::Kind::missing, Finding::Field::keywords, Finding::Severity::hint,
                   title, detail, named(listed), std::nullopt};
}

} // namespace

// The trailing return covers a value outside the enumerators, such as one produced by a cast.
QString MetadataFinding::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::overLimit: return QStringLiteral("overLimit");
    case Kind::waste: return QStringLiteral("waste");
    case Kind::roomLeft: return QStringLiteral("roomLeft");
    case Kind::missing: return QStringLiteral("missing");
    case Kind::unchecked: return QStringLiteral("unchecked");
    }
    return {};
}

QString MetadataFinding::rawValue(Field field)
{
    switch (field) {
    case Field::name: return QStringLiteral("name");
    case Field::subtitle: return QStringLiteral("subtitle");
    case Field::keywords: return QStringLiteral("keywords");
    }
    return {};
}

// Linear search comparing against each kind's raw text with case-sensitive QString equality.
// Unknown text gives nullopt.
std::optional<MetadataFinding::Kind> MetadataFinding::kindFromRawValue(const QString& raw)
{
    for (Kind kind : {Kind::overLimit, Kind::waste, Kind::roomLeft, Kind::missing, Kind::unchecked}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::optional<MetadataFinding::Field> MetadataFinding::fieldFromRawValue(const QString& raw)
{
    for (Field field : {Field::name, Field::subtitle, Field::keywords}) {
        if (rawValue(field) == raw)
            return field;
    }
    return std::nullopt;
}

// Only 0, 1 and 2, the enumerators' values, convert. Anything else gives nullopt rather than an
// out-of-range enum.
std::optional<MetadataFinding::Severity> MetadataFinding::severityFromRawValue(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<Severity>(raw);
}

// For example, a waste finding on keywords with terms photo and film gives
// "waste|keywords|photo,film".
QString MetadataFinding::id() const
{
    return rawValue(kind) + u'|' + rawValue(field) + u'|' + terms.join(u',');
}

// Each term costs its grapheme count plus one. For example, {"film", "camera"} gives 5 + 7 = 12,
// and an empty list gives 0.
int64_t MetadataAudit::freedCharacters(const QStringList& terms)
{
    int64_t total = 0;
    for (const QString& term : terms)
        total += length(term) + 1;
    return total;
}

// Each field is checked on its own, so there are up to three findings, in name, subtitle, keyword
// order. A length equal to the limit passes. The keyword field is measured raw, blanks and commas
// included.
QList<MetadataFinding> MetadataAudit::overLimitFindings(const StoreListing& listing)
{
    QList<Finding> result;
    if (const int64_t n = length(listing.name); n > nameLimit)
        result.append(overLimit(Finding::Field::name, n, nameLimit, QStringLiteral("name"),
                                QStringLiteral("App Store Connect refuses the field. Everything "
                                               "past the limit is not indexed either.")));
    if (const int64_t n = length(listing.subtitle); n > subtitleLimit)
        result.append(overLimit(Finding::Field::subtitle, n, subtitleLimit,
                                QStringLiteral("subtitle"),
                                QStringLiteral("App Store Connect refuses the field.")));
    if (const int64_t n = listing.keywordFieldLength(); n > keywordLimit)
        result.append(overLimit(Finding::Field::keywords, n, keywordLimit,
                                QStringLiteral("keyword field"),
                                QStringLiteral("App Store Connect refuses the field. Drop the "
                                               "weakest words until it fits.")));
    return result;
}

// Returns before counting blanks, so a field whose pieces all normalise to nothing gets no spaces
// finding at all.
QList<MetadataFinding> MetadataAudit::wasteFindings(const StoreListing& listing)
{
    const QStringList keywords = listing.keywords();
    QList<Finding> result;
    if (keywords.isEmpty())
        return result;

    // Characters that are a lone blank; a blank carrying a combining mark is another character.
    const QStringList characters = Platform::Text::graphemes(listing.keywordField);
    // For example, "film, camera ,vintage" has 2 lone blanks. A blank inside a multiword keyword
    // counts too.
    if (const int64_t blanks = characters.count(QStringLiteral(" ")); blanks >= 1)
        result.append(Finding{Finding::Kind::waste, Finding::Field::keywords,
                              Finding::Severity::waste,
                              num(blanks)
                                  + Platform::Text::plural(blanks, QStringLiteral(" character goes to spaces."),
                                                           QStringLiteral(" characters go to spaces.")),
                              QStringLiteral("Apple builds the phrases itself, so the field wants "
                                             "single words separated by commas and nothing else: "
                                             "film,camera,vintage."),
                              {}, blanks});

    // A keyword is in the title when any one of its folded words appears among the folded words of
    // the name or subtitle.
    const QSet<QString> titleWords = InsightText::foldedWords({listing.name, listing.subtitle});
    QStringList inTitle;
    QSet<QString> keys;
    QStringList duplicates;
    QStringList ignored;
    for (const QString& keyword : keywords) {
        const QStringList words = InsightText::words(keyword);
        QStringList folded;
        folded.reserve(words.size());
        for (const QString& word : words)
            folded.append(InsightText::foldPlural(word));

        if (std::any_of(folded.cbegin(), folded.cend(),
                        [&](const QString& word) { return titleWords.contains(word); }))
            inTitle.append(keyword);

        // The key is the folded words in their order, so "camera film" and "film camera" differ.
        // The first spelling is kept, and only later ones are listed as duplicates.
        const QString key = folded.join(u' ');
        if (keys.contains(key))
            duplicates.append(keyword);
        else
            keys.insert(key);

        // One keyword can land in several lists, so its characters can count toward more than one
        // waste finding.
        if (onlyIgnoredWords(keyword))
            ignored.append(keyword);
    }

    // Each category yields at most one finding, with wording chosen by n. For example, n = 1 gives
    // "1 word is already in the name or subtitle."
    if (const int64_t n = inTitle.size(); n >= 1)
        result.append(waste(num(n)
                                + Platform::Text::plural(n, QStringLiteral(" word is"), QStringLiteral(" words are"))
                                + QStringLiteral(" already in the name or subtitle."),
                            QStringLiteral("Apple indexes name, subtitle and keyword field "
                                           "together. A word that stands in one of them weighs no "
                                           "more for standing in two."),
                            inTitle));
    if (const int64_t n = duplicates.size(); n >= 1)
        result.append(waste(num(n)
                                + Platform::Text::plural(n, QStringLiteral(" word repeats"),
                                                         QStringLiteral(" words repeat"))
                                + QStringLiteral(" a word already in the field."),
                            QStringLiteral("Apple folds singular and plural into one, so the "
                                           "second spelling only costs characters."),
                            duplicates));
    if (const int64_t n = ignored.size(); n >= 1)
        result.append(waste(num(n)
                                + Platform::Text::plural(n, QStringLiteral(" word is"), QStringLiteral(" words are"))
                                + QStringLiteral(" ignored by the index."),
                            QStringLiteral("Apple drops grammar and words like \u201Capp\u201D or "
                                           "\u201Cfree\u201D before it indexes, so they never "
                                           "match anything."),
                            ignored));
    return result;
}

std::optional<MetadataFinding> MetadataAudit::roomLeftFinding(const StoreListing& listing,
                                                              const QStringList& proposals)
{
    // Room is the limit minus the raw field length. Fewer than 8 free characters, or a field
    // already over the limit, gives no finding.
    const int64_t room = keywordLimit - listing.keywordFieldLength();
    if (room < 8)
        return std::nullopt;

    const QSet<QString> used = usedWords(listing, listing.keywords());
    QStringList picked;
    int64_t spent = 0;
    // Greedy in the given order: empty or multiword proposals, words already in any field and
    // words already picked are skipped. A word that does not fit is passed over while later ones
    // may still fit. For example, with room 12, "retro" costs 6, "analog" would reach 13 and is
    // skipped, and "lomo" brings the total to 11.
    for (const QString& proposal : proposals) {
        const QString word = RankingEngine::KeywordNormalizer::normalize(proposal);
        if (word.isEmpty() || word.contains(u' '))
            continue;
        if (used.contains(InsightText::foldPlural(word)) || picked.contains(word))
            continue;
        const int64_t cost = length(word) + 1;
        if (spent + cost <= room) {
            picked.append(word);
            spent += cost;
        }
    }

    // The finding is returned even when nothing fit. Its detail then changes, its terms are empty
    // and its characters value is the room.
    return Finding{Finding::Kind::roomLeft, Finding::Field::keywords, Finding::Severity::hint,
                   num(room) + QStringLiteral(" of ") + num(keywordLimit)
                       + QStringLiteral(" characters are unused."),
                   picked.isEmpty()
                       ? QStringLiteral("Every character is indexed. Research a few more terms "
                                        "and the field can take them.")
                       : QStringLiteral("These fit and are in none of the fields yet."),
                   picked, room};
}

QList<MetadataFinding> MetadataAudit::missingFindings(const StoreListing& listing,
                                                      const AppFacts& facts,
                                                      const QStringList& gaps)
{
    const QSet<QString> used = usedWords(listing, listing.keywords());
    QList<Finding> result;

    // A tracked keyword qualifies with a position of 50 or better, or an opportunity of 50 or
    // more. Either one suffices.
    QList<KeywordFact> candidates;
    for (const KeywordFact& fact : facts.trackedKeywords()) {
        if ((fact.position && *fact.position <= 50) || (fact.opportunity && *fact.opportunity >= 50))
            candidates.append(fact);
    }
    // Positioned facts come first, by ascending position. Facts without a position follow and keep
    // their original order because the sort is stable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const KeywordFact& a, const KeywordFact& b) {
                         if (!a.position || !b.position)
                             return a.position.has_value() && !b.position.has_value();
                         return *a.position < *b.position;
                     });
    QStringList ranked;
    // A term is listed unless every one of its folded words is already used, so a single missing
    // word is enough to list it.
    for (const KeywordFact& fact : candidates) {
        const QStringList words = InsightText::words(fact.term);
        if (!words.isEmpty() && !isCovered(words, used))
            ranked.append(fact.term);
    }
    if (const int64_t n = ranked.size(); n >= 1)
        result.append(missing(num(n)
                                  + Platform::Text::plural(n, QStringLiteral(" keyword you rank for is"),
                                                           QStringLiteral(" keywords you rank for are"))
                                  + QStringLiteral(" in none of the fields."),
                              QStringLiteral("You are in the list for them without saying the "
                                             "word. Saying it is the cheapest move there is."),
                              ranked));

    // Gap terms pass the same coverage test in their given order, with no ranking filter.
    QStringList gapTerms;
    for (const QString& gap : gaps) {
        const QStringList words = InsightText::words(gap);
        if (!words.isEmpty() && !isCovered(words, used))
            gapTerms.append(gap);
    }
    if (const int64_t n = gapTerms.size(); n >= 1)
        result.append(missing(num(n)
                                  + Platform::Text::plural(n, QStringLiteral(" search your competitors own is"),
                                                           QStringLiteral(" searches your competitors own are"))
                                  + QStringLiteral(" in none of the fields."),
                              QStringLiteral("They rank for these and you do not. Standing in "
                                             "the index is the first condition for changing that."),
                              gapTerms));
    return result;
}

std::optional<MetadataFinding> MetadataAudit::uncheckedFinding(const QString& keywordField,
                                                               const AppFacts& facts)
{
    // Wraps the text in a listing with only the keyword field to reuse its parsing: split on
    // commas, normalise, drop empties.
    const QStringList keywords = StoreListing{{}, {}, keywordField}.keywords();
    if (keywords.isEmpty())
        return std::nullopt;

    QSet<QString> knownTerms;
    QSet<QString> knownWords;
    // Both checked keywords and suggestions count as known. Their terms are normalised so they
    // compare directly with the normalised keywords.
    for (const QList<KeywordFact>* list : {&facts.keywords, &facts.suggestions}) {
        for (const KeywordFact& fact : *list) {
            const QString term = RankingEngine::KeywordNormalizer::normalize(fact.term);
            knownTerms.insert(term);
            // The term is in normal form already: its words are its blank-separated pieces.
            for (const QString& word : term.split(u' ', Qt::SkipEmptyParts))
                knownWords.insert(InsightText::foldPlural(word));
        }
    }

    QStringList listed;
    // Skips a keyword that is a known term, is made only of ignored words, or shares any folded
    // word with a known term. For example, "vintage film" is skipped when "film" is known.
    for (const QString& keyword : keywords) {
        if (knownTerms.contains(keyword) || onlyIgnoredWords(keyword)
            || anyWordFoldedIn(keyword, knownWords))
            continue;
        listed.append(keyword);
    }
    if (listed.isEmpty())
        return std::nullopt;
    const int64_t n = listed.size();
    // Carries no character count, so it sorts after hints that have one.
    return Finding{Finding::Kind::unchecked, Finding::Field::keywords, Finding::Severity::hint,
                   num(n) + Platform::Text::plural(n, QStringLiteral(" word was"), QStringLiteral(" words were"))
                       + QStringLiteral(" never checked."),
                   QStringLiteral("Vemra knows nothing about these: whether anybody searches for "
                                  "them, and where you stand. One check each answers both."),
                   named(listed), std::nullopt};
}

QList<MetadataFinding> MetadataAudit::findings(const StoreListing& listing, const AppFacts& facts,
                                               const QStringList& gaps,
                                               const QStringList& proposals)
{
    // The append order is the last tie-break, because stable_sort keeps it when severity,
    // characters and title all match.
    QList<Finding> result = overLimitFindings(listing);
    result.append(wasteFindings(listing));
    if (auto room = roomLeftFinding(listing, proposals))
        result.append(std::move(*room));
    result.append(missingFindings(listing, facts, gaps));
    if (auto unchecked = uncheckedFinding(listing.keywordField, facts))
        result.append(std::move(*unchecked));

    // Severity ascends (problem, waste, hint). Characters then descend, with a missing count as -1
    // so it sorts after any count. For example, waste findings freeing 12 and 7 characters sort 12
    // first.
    std::stable_sort(result.begin(), result.end(), [](const Finding& a, const Finding& b) {
        if (a.severity != b.severity)
            return a.severity < b.severity;
        const int64_t charactersA = a.characters.value_or(-1);
        const int64_t charactersB = b.characters.value_or(-1);
        if (charactersA != charactersB)
            return charactersA > charactersB;
        return Platform::Text::compareScalarOrder(a.title, b.title) < 0;
    });
    return result;
}

} // namespace Insights
