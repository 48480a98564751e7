/*
 * Acts on a selection of one app's keywords. resolve turns IDs into Keyword values, setPaused and
 * remove stage their edits on one writer and save once, and refresh queues a rank check on the
 * runner. Failures are reported through the runner and give an empty list or false.
 */
#include "Vemra/Views/Keywords/KeywordActions.h"

#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include <QSet>

#include <algorithm>

namespace Vemra {

namespace KeywordActions {

std::vector<Keyword> resolve(const ModelContext &context, TrackingRunner &runner, PersistentID appID,
                             const QList<PersistentID> &ids) {
    if (ids.isEmpty())
        return {};
    // Keeps the context's order, not the order of ids. Unknown IDs are dropped, and an ID listed
    // twice is resolved once.
    auto keywords = context.keywords(appID);
    if (!keywords.ok()) {
        runner.report(keywords.error());
        return {};
    }
    const QSet<PersistentID> wanted(ids.begin(), ids.end());
    std::vector<Keyword> resolved;
    for (Keyword &keyword : *keywords)
        if (wanted.contains(keyword.persistentID))
            resolved.push_back(std::move(keyword));
    return resolved;
}

bool setPaused(ModelContext &context, TrackingRunner &runner, const std::vector<Keyword> &keywords, bool paused) {
    auto writer = context.writer();
    for (const Keyword &keyword : keywords) {
        // Each keyword is fetched again, so the update starts from the stored record rather than
        // the caller's copy.
        auto stored = context.fetch<Keyword>(keyword.persistentID);
        if (!stored.ok()) {
            // Drops the updates already staged before reporting, so nothing is saved.
            writer.discard();
            runner.report(stored.error());
            return false;
        }
        if (!*stored)
            continue;   // deleted meanwhile
        Keyword changed = **stored;
        changed.isPaused = paused;
        if (!writer.update(changed))
            break;
    }
    if (!writer.save()) {
        runner.report(writer.error());
        return false;
    }
    return true;
}

bool remove(ModelContext &context, TrackingRunner &runner, const std::vector<Keyword> &keywords) {
    auto writer = context.writer();
    for (const Keyword &keyword : keywords)
        if (!writer.remove(keyword))
            break;
    if (!writer.save()) {
        runner.report(writer.error());
        return false;
    }
    return true;
}

void refresh(TrackingRunner &runner, const std::vector<Keyword> &keywords) {
    // An empty selection queues no task.
    if (keywords.empty())
        return;
    QList<PersistentID> ids;
    for (const Keyword &keyword : keywords)
        ids.append(keyword.persistentID);
    // The task runs on its own; the runner queues it behind a run under way.
    runner.refresh(std::move(ids), false);
}

bool pausesAll(const std::vector<Keyword> &keywords) {
    // Despite the name, this is true when at least one keyword is not paused, meaning the action
    // would pause. For example, it is true for {paused, active} and false for an empty or
    // all-paused list.
    return std::any_of(keywords.begin(), keywords.end(), [](const Keyword &k) { return !k.isPaused; });
}

} // namespace KeywordActions

} // namespace Vemra
