#pragma once
// The number of suggestions waiting in Research for one app (the rule of
// TrackedApp::openSuggestionCount: in one of the app's markets, neither
// dismissed nor stale, and not tracked in the same storefront), kept up to
// date from the store's saves by reading only the keywords and suggestions a
// save names, so that a tracking run's saves do not read every row again.
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TrackedApp.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace Vemra {

class ModelContext;

class OpenSuggestionCount {
public:
    // Reads the app's keywords and suggestions (a failed read changes nothing).
    StoreResult<int> reload(const ModelContext &context, const TrackedApp &app);
    // Reads what `changes` names (everything when it does not name the rows); `app` as stored now.
    // After a failed read the next call reads everything.
    StoreResult<int> apply(const ModelContext &context, const TrackedApp &app, const StoreChanges &changes);
    int value() const;

private:
    struct Suggestion {
        QString key;      // canonical storefront code, "|", canonical term
        QString market;   // canonical storefront code
        bool open = false;   // neither dismissed nor stale
    };
    void setMarkets(const TrackedApp &app);
    void setKeyword(PersistentID id, std::optional<QString> key);

    PersistentID m_appID = 0;
    QSet<QString> m_markets;
    QHash<PersistentID, QString> m_keywordKeys;
    QHash<QString, int> m_tracked;   // key → number of keywords with it
    QHash<PersistentID, Suggestion> m_suggestions;
};

} // namespace Vemra
