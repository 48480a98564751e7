/*
 * Builds a MetadataPlan from an app's keyword facts. entries normalises and scores each distinct
 * term from keywords and suggestions. plan then puts multiword phrases into the name after the
 * brand, or else the subtitle, and single words into the keyword field. A term that does not fit
 * becomes a leftover with a reason. A Planning value holds the running field lengths and the set
 * of folded words already used, shared by placePhrase and placeWord. All phrases are placed before
 * any word, so words are checked against the name and subtitle as planned.
 */
#include "Insights/MetadataPlanner.h"

#include "Insights/InsightText.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Insights {

namespace {

using std::int64_t;

// Opportunity wins when present. Otherwise popularity is scaled by ease: difficulty 40 and
// popularity 70 give 60 × 70 / 100 = 42. Missing popularity gives 0; missing difficulty gives
// popularity unchanged.
int64_t baseScore(const KeywordFact& fact)
{
    if (fact.opportunity)
        return *fact.opportunity;
    if (!fact.popularity)
        return 0;
    if (!fact.difficulty)
        return *fact.popularity;
    const double value = (100.0 - double(*fact.difficulty)) * double(*fact.popularity) / 100.0;
    // std::round rounds halves away from zero. Out-of-scale metrics only need to
    // land on the right side of the final clamp.
    return static_cast<int64_t>(std::clamp(std::round(value), -1000.0, 1000.0));
}

// Tracked terms at position 10 or better lose 20, and those at 11 to 50 gain 10. For example,
// opportunity 15 at position 3 gives -5, clamped to 0. The first clamp keeps the adjustment far
// from overflow.
int64_t score(const KeywordFact& fact)
{
    int64_t value = std::clamp<int64_t>(baseScore(fact), -1000, 1000);
    if (fact.isTracked && fact.position) {
        if (*fact.position <= 10)
            value -= 20;
        else if (*fact.position <= 50)
            value += 10;
    }
    return std::clamp<int64_t>(value, 0, 100);
}

QString priority(int64_t score)
{
    return QStringLiteral("Priority ") + QString::number(score) + QStringLiteral(". ");
}

// The working state of one planning call.
struct Planning {
    int64_t titleLimit;
    int64_t subtitleLimit;
    int64_t keywordLimit;
    int64_t titleLength;
    int64_t subtitleLength = 0;
    int64_t keywordLength = 0;
    QSet<QString> usedWords;
    MetadataPlan plan;

    // The field's length after adding `length` characters, one separator
    // included when the field already holds something.
    static int64_t cost(int64_t fieldLength, int64_t length)
    {
        // For example, an empty field plus a 5-character term gives 5, and a 12-character field
        // plus the same term gives 18.
        return fieldLength == 0 ? length : fieldLength + 1 + length;
    }

    // Tries the name, then the subtitle, then leftovers. Only placed phrases add their words to
    // usedWords. With an empty brand the name starts at 0, so the first phrase needs no separator.
    void placePhrase(const QString& term, int64_t score)
    {
        const int64_t length = Platform::Text::graphemeCount(term);
        if (const int64_t total = cost(titleLength, length); total <= titleLimit) {
            titleLength = total;
            plan.title.append({term, score,
                               priority(score)
                                   + QStringLiteral("The name is the strongest field, so the best "
                                                    "phrase belongs there.")});
            usedWords.unite(InsightText::foldedWords({term}));
        } else if (const int64_t total = cost(subtitleLength, length); total <= subtitleLimit) {
            subtitleLength = total;
            plan.subtitle.append({term, score,
                                  priority(score)
                                      + QStringLiteral("The subtitle is indexed almost as strongly "
                                                       "as the name.")});
            usedWords.unite(InsightText::foldedWords({term}));
        } else {
            plan.leftovers.append({term, score,
                                   priority(score)
                                       + QStringLiteral("The name and the subtitle have no room "
                                                        "left for this phrase.")});
        }
    }

    void placeWord(const QString& term, int64_t score)
    {
        // The checks run in order: ignored, already used, then room. An ignored word is a leftover
        // even when the field has room. usedWords also holds earlier keyword-field words, so a
        // later word folding to the same form is turned away.
        if (InsightText::ignoredWords().contains(term)) {
            plan.leftovers.append({term, score,
                                   priority(score)
                                       + QStringLiteral("Apple ignores this word, so it would only "
                                                        "cost characters.")});
            return;
        }
        if (usedWords.contains(InsightText::foldPlural(term))) {
            plan.leftovers.append({term, score,
                                   priority(score)
                                       + QStringLiteral("The name or the subtitle already carries "
                                                        "this word.")});
            return;
        }
        // The caller keeps looping after a word that does not fit, so later shorter words can
        // still be placed.
        const int64_t total = cost(keywordLength, Platform::Text::graphemeCount(term));
        if (total <= keywordLimit) {
            keywordLength = total;
            plan.keywordField.append(term);
            usedWords.unite(InsightText::foldedWords({term}));
            return;
        }
        plan.leftovers.append(
            {term, score, priority(score) + QStringLiteral("The keyword field is full.")});
    }
};

} // namespace

QString MetadataPlan::keywordFieldText() const
{
    return keywordField.join(u',');
}

const MetadataPlan& MetadataPlan::empty()
{
    static const MetadataPlan plan;
    return plan;
}

// A term found in both lists keeps its first slot and the higher score. Terms that normalise to
// nothing are dropped. The final order is score descending, then scalar text order.
QList<MetadataPlanner::Entry> MetadataPlanner::entries(const AppFacts& facts)
{
    QList<Entry> result;
    QHash<QString, qsizetype> slotByTerm;
    for (const QList<KeywordFact>* list : {&facts.keywords, &facts.suggestions}) {
        for (const KeywordFact& fact : *list) {
            QString term = RankingEngine::KeywordNormalizer::normalize(fact.term);
            if (term.isEmpty())
                continue;
            const int64_t value = score(fact);
            const auto found = slotByTerm.constFind(term);
            if (found == slotByTerm.cend()) {
                slotByTerm.insert(term, result.size());
                result.append({std::move(term), value});
            } else if (value > result[*found].score) {
                result[*found].score = value;
            }
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return Platform::Text::compareScalarOrder(a.term, b.term) < 0;
    });
    return result;
}

MetadataPlan MetadataPlanner::plan(const AppFacts& facts, const QString& brand,
                                   int64_t titleLimit, int64_t subtitleLimit,
                                   int64_t keywordLimit)
{
    const QList<Entry> scored = entries(facts);
    // Without any scored term the shared empty plan is returned, whatever the brand and limits.
    if (scored.isEmpty())
        return MetadataPlan::empty();

    // The brand's length starts the name's length, and its folded words seed usedWords so no
    // keyword repeats it.
    const QString normalizedBrand = RankingEngine::KeywordNormalizer::normalize(brand);
    Planning planning{titleLimit,
                      subtitleLimit,
                      keywordLimit,
                      Platform::Text::graphemeCount(normalizedBrand),
                      0,
                      0,
                      InsightText::foldedWords({normalizedBrand}),
                      {}};

    // Two passes over the same sorted list: every phrase is placed before any single word.
    for (const Entry& entry : scored) {
        if (entry.term.contains(u' '))
            planning.placePhrase(entry.term, entry.score);
    }
    for (const Entry& entry : scored) {
        if (!entry.term.contains(u' '))
            planning.placeWord(entry.term, entry.score);
    }

    MetadataPlan& plan = planning.plan;
    // Leftovers from both passes are resorted together, so phrases and words interleave by score,
    // then term.
    std::stable_sort(plan.leftovers.begin(), plan.leftovers.end(),
                     [](const MetadataPlan::Placement& a, const MetadataPlan::Placement& b) {
                         if (a.score != b.score)
                             return a.score > b.score;
                         return Platform::Text::compareScalarOrder(a.term, b.term) < 0;
                     });
    // This equals the grapheme length of keywordFieldText: the words plus one comma between
    // neighbours.
    plan.keywordFieldLength = planning.keywordLength;
    return std::move(plan);
}

} // namespace Insights
