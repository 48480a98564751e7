#pragma once
// What the research tab reads of the store, kept up to date save by save: the
// app, its suggestions (each with its row, ResearchRows::RowMaker), the
// searches its keywords track and the stored top-app lists as an index. A
// batch of saves (StoreChangeBatch) is followed by reading only the records it
// names:
//
//   suggestions   the named ones, when the save names the app as their owner
//   keywords      the named ones, when it names the app as their owner; a
//                 keyword whose search ("<code>|<term>") came or went renews
//                 the rows of that search's suggestions
//   top-app lists the named ones; each renews the rows of its search
//
// The app itself (its markets, competitors, primary market) and changes the
// store cannot name are read again as a whole. Another app's records are not
// read at all.
//
// A failed read changes nothing: everything is read into locals first and
// taken over only when every read succeeded. The batch that failed is kept and
// read again with the next one (a failed whole read: everything again), so the
// rows catch up with the first save that reads.
#include "Vemra/Views/Research/ResearchRows.h"

#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/StoreResult.h"

#include <QHash>
#include <QMultiHash>

#include <map>
#include <optional>

namespace Vemra {

class ModelContext;

class ResearchReads {
public:
    // The record types whose saves reach the reads.
    static RecordTypes watchedTypes();

    ResearchReads(const ModelContext &context, PersistentID appID);

    // Everything read again; the error of a failed read (then nothing changed).
    std::optional<StoreError> reload();
    // Follows one batch of saves: whether anything the rows show may have
    // changed, or the error of a failed read (then nothing changed).
    StoreResult<bool> apply(const StoreChanges &changes);

    const std::optional<TrackedApp> &app() const { return m_app; }
    bool hasSuggestions() const { return !m_suggestions.empty(); }
    // Whether one of the app's keywords tracks the term in that storefront.
    bool isTracked(const QString &storefrontCode, const QString &term) const;
    // The rows as ResearchRows::build makes them from the same records.
    ResearchRows rows(const KeywordFilter &filter, const SuggestionSortOrder &sortOrder) const;

    // Whole reads, and records read one by one, so far.
    int fullReads() const { return m_fullReads; }
    int namedReads() const { return m_namedReads; }

private:
    struct Entry {
        KeywordSuggestion suggestion;
        std::optional<SuggestionRow> row;   // none: not shown in any filter
    };

    void renewRows(const QSet<PersistentID> &ids);
    void setSuggestion(KeywordSuggestion suggestion);
    void removeSuggestion(PersistentID id);
    void setKeywordKey(PersistentID id, const QString &key, QSet<QString> &renewed);

    const ModelContext &m_context;
    PersistentID m_appID;
    bool m_isCurrent = false;          // false: the next batch reads everything
    std::optional<StoreChanges> m_unread;   // a batch whose reads failed
    std::optional<TrackedApp> m_app;
    std::map<PersistentID, Entry> m_suggestions;     // store order
    QMultiHash<QString, PersistentID> m_bySearch;    // "<code>|<term>" → suggestions
    QHash<PersistentID, QString> m_keywordSearches;  // the app's keywords → their search
    QHash<QString, int> m_tracked;                    // search → keywords tracking it
    TopAppsIndex m_index;
    QHash<PersistentID, QString> m_listSearches;     // stored lists → their search
    int m_fullReads = 0;
    int m_namedReads = 0;
};

} // namespace Vemra
