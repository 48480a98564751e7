#pragma once
// The store writes of the tracking views on chosen keywords, each one unit of
// work saved at once. A failed write or save stores none of its changes and is
// handed to the runner's reporter; the caller gets false and does nothing that
// would build on the change.
#include "Vemra/Store/Keyword.h"

#include <QList>

#include <vector>

namespace Vemra {

class ModelContext;
class TrackingRunner;

namespace KeywordActions {

// The app's keywords (relation order) whose ids are in `ids`; a failed read is
// reported and gives none.
std::vector<Keyword> resolve(const ModelContext &context, TrackingRunner &runner, PersistentID appID,
                             const QList<PersistentID> &ids);
// Sets every keyword's pause flag (the stored row, read again by id) and saves.
bool setPaused(ModelContext &context, TrackingRunner &runner, const std::vector<Keyword> &keywords, bool paused);
// Deletes the keywords (their snapshots and events go with them) and saves.
bool remove(ModelContext &context, TrackingRunner &runner, const std::vector<Keyword> &keywords);
// Starts a rank check of exactly these keywords, in this order, without waiting for it.
void refresh(TrackingRunner &runner, const std::vector<Keyword> &keywords);
// "Pause" when at least one of them is not paused, else "Resume".
bool pausesAll(const std::vector<Keyword> &keywords);

} // namespace KeywordActions

} // namespace Vemra
