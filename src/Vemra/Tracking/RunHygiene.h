#pragma once
// Checks around every tracking run: whether a result list is complete enough to
// record, and pruning of the packed result lists of old snapshots (their
// positions stay). Never saves: the caller's writer does.
//
// Plausibility: the App Store sometimes answers with a list far shorter than
// usual. The reference is the number of ids the earlier checks of the job's
// keywords actually received: for each keyword the stored result list of its
// latest snapshot (a snapshot without a stored list gives no reference), the
// largest over the job. Below 100 anything goes; otherwise the new list needs
// at least half the reference. (The totals the App Store announces are not a
// reference: a page carries only part of the announced results, so comparing
// with them would reject a term on every run and never record it again.)
// A short list is still accepted when the previous answer for the same term and
// storefront (the stored top-apps row, written for every answer, rejected ones
// included) came from an earlier request and was short as well: a drop that
// lasts is real, and the keyword is recorded again on the next run at the
// latest instead of being locked out until its old lists are pruned.
#include "AppStoreClient/SearchRanking.h"
#include "Vemra/Store/RankSnapshot.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TermTopApps.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace Vemra {

class StoreWriter;

namespace RunHygiene {

inline constexpr qint64 plausibilityFloor = 100;
inline constexpr qint64 resultListRetention = 7'776'000;   // 90 days of 86,400 s

// The reference of a job from the latest snapshots of its keywords (absent: none).
std::optional<qint64> reference(const std::vector<std::optional<RankSnapshot>> &latestSnapshots);
// `previousAnswer`: the stored top-apps row of the ranking's term and storefront
// as it was before this ranking was stored.
bool isPlausible(const AppStoreClient::SearchRanking &ranking,
                 const std::vector<std::optional<RankSnapshot>> &latestSnapshots,
                 const std::optional<TermTopApps> &previousAnswer);

// Clears the packed result lists of snapshots fetched more than 90 days before
// `now` through `writer`. False (and logged) when that failed.
bool pruneResultLists(const QDateTime &now, StoreWriter &writer);

} // namespace RunHygiene

} // namespace Vemra
