#pragma once
// The writer of keyword suggestions: discovered candidates become stored
// KeywordSuggestion rows of one app and one storefront, and a term the user
// searched for is recorded. (Starting to track a term deletes its open
// suggestions; that is KeywordTracker's.)
//
// Three promises the research views rely on:
//  - merge and sync never add or refresh a suggestion for a term the app
//    already tracks in that storefront, exactly or in the same canonical form
//    (plural endings folded, word order ignored); only an explicit search
//    records such a term;
//  - a dismissed suggestion stays dismissed when discovery finds it again;
//    only an explicit search brings it back;
//  - an idea a later discovery no longer returns is deleted when it carries
//    nothing worth keeping, and kept but flagged stale when it was measured.
//
// Every operation reads through `context` and writes through `writer`, and
// never saves: the caller saves the writer (or drops it). Storefront codes are
// lower-cased on the way in, so 'US' and 'us' are one market. A failed read
// writes nothing and returns the error; a failed write returns the writer's
// error (the writer has then dropped its unsaved changes). Main thread only.
#include "KeywordDiscovery/KeywordCandidate.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TrackedApp.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace Vemra::SuggestionStore {

// Source names beyond the candidate sources.
inline constexpr const char *searchSource = "search";            // a term the user (or an assistant) searched for
inline constexpr const char *combinationSource = "combination";   // a term of a seed search's combination step
inline constexpr const char *researchSource = "research";         // a competitor's term the user sent to research

// Whether the user put the row there (typed or searched the term, or sent it
// to research): such a row is never deleted by retiring, only flagged stale.
// What autocomplete offers around a searched term is not the user's: it
// carries neither name. (Stores written before that was so hold such offers
// with "search" as well; nothing tells them apart from a typed term that
// autocomplete also offered, so they are kept like typed terms.)
bool isUserEntered(const KeywordSuggestion &suggestion);

// Upsert that keeps the stronger of old and new: a matched row (exact term,
// else canonical form) gains the candidate's sources (and `source`), keeps the
// smaller rank and the higher score, and is no longer stale; a dismissed row is
// left as it is. Unmatched candidates become new rows. Gives the number of rows
// created.
StoreResult<int> merge(const QList<KeywordDiscovery::KeywordCandidate> &candidates, const TrackedApp &app,
                       const QString &storefrontCode, const std::optional<QString> &source, const ModelContext &context,
                       StoreWriter &writer, const QDateTime &now);

// The full merge of one discovery: a row matched by its exact term takes the
// candidate's sources (keeping "search", "research" and "combination"), rank,
// score and brand flag (a dismissed row stays dismissed); a row matched by
// canonical form is merged as above without its score or brand flag changing. With
// `retireMissing`, the storefront's rows the candidates did not match are
// retired: dismissed rows stay, tracked ones are deleted, unmeasured ones are
// deleted unless the user put them there, the others become stale. Gives the
// number of rows created.
StoreResult<int> sync(const QList<KeywordDiscovery::KeywordCandidate> &candidates, const TrackedApp &app,
                       const QString &storefrontCode, bool retireMissing, const ModelContext &context,
                       StoreWriter &writer, const QDateTime &now);

// The retiring of a discovery whose candidates arrived in several lists (each
// already synced or merged): the storefront's rows that none of the lists
// matches, by exact term or else canonical form as sync matches them, are
// retired as sync does with `retireMissing`. Gives the rows deleted or newly
// flagged stale.
StoreResult<int> retire(const std::vector<QList<KeywordDiscovery::KeywordCandidate>> &found, const TrackedApp &app,
                        const QString &storefrontCode, const ModelContext &context, StoreWriter &writer);

// The app's first suggestion of the normalised term in the storefront, no
// longer dismissed or stale and with the source "search"; or a new one (score
// 0, no rank, not brand-like). The term is not tested against tracked keywords.
StoreResult<KeywordSuggestion> upsertSearchedTerm(const QString &term, const TrackedApp &app,
                                                  const QString &storefrontCode, const ModelContext &context,
                                                  StoreWriter &writer, const QDateTime &now);

} // namespace Vemra::SuggestionStore
