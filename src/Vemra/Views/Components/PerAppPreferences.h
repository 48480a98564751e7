#pragma once
// The view settings kept per tracked app in the user defaults, one key per
// setting: a prefix followed by the app's App Store id in plain decimal.
//
//   "keywordTab."      KeywordTab           JSON data
//   "keywordFilter."   KeywordFilter        JSON data
//   "keywordSort."     KeywordSortState     JSON data
//   "suggestionSort."  SuggestionSortState  JSON data
//   "insightsMarket."  storefront code      a plain string
//
// Nothing is cached: every call reads or writes the defaults. A stored value
// that does not decode is logged ("Stored <key> could not be read (<reason>),
// reset to default."), its key removed, and the caller's default applies.
// removeAll() forgets all five when the app is removed or all data is deleted.
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Keywords/KeywordSortState.h"
#include "Vemra/Views/Keywords/KeywordTab.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include "Vemra/Views/Components/StoredJson.h"

#include "Platform/UserDefaults.h"

#include <optional>

namespace Vemra {

class PerAppPreferences {
public:
    static inline const QString keywordFilterPrefix = QStringLiteral("keywordFilter.");
    static inline const QString keywordSortPrefix = QStringLiteral("keywordSort.");
    static inline const QString keywordTabPrefix = QStringLiteral("keywordTab.");
    static inline const QString suggestionSortPrefix = QStringLiteral("suggestionSort.");
    static inline const QString insightsMarketPrefix = QStringLiteral("insightsMarket.");

    explicit PerAppPreferences(Platform::UserDefaults &defaults = Platform::UserDefaults::standard());

    // The user defaults these preferences live in.
    Platform::UserDefaults &defaults() const { return m_defaults; }

    // "<prefix><appID>".
    static QString key(const QString &prefix, qint64 appID);

    // Stores the value's JSON bytes under `key`, replacing what was there.
    void save(const KeywordTab &value, const QString &key);
    void save(const KeywordFilter &value, const QString &key);
    void save(const KeywordSortState &value, const QString &key);
    void save(const SuggestionSortState &value, const QString &key);

    // The value under `key`; nothing when the key is absent or holds no data,
    // or (logged, key removed) when the data does not decode.
    template <class T>
    std::optional<T> load(const QString &key);

    // The stored filter, else the default filter.
    KeywordFilter keywordFilter(qint64 appID);
    // The tab the keyword column opens with: research while the app tracks fewer
    // than 3 keywords, else the stored tab, else tracking.
    KeywordTab initialTab(qint64 appID, qint64 keywordCount);
    std::optional<QString> insightsMarket(qint64 appID);
    void setInsightsMarket(const QString &storefrontCode, qint64 appID);
    // Removes the five keys of the app (filter, sort, tab, suggestion sort, market).
    void removeAll(qint64 appID);

private:
    void store(const QByteArray &data, const QString &key);
    std::optional<QByteArray> storedData(const QString &key);
    void reset(const QString &key, const QString &reason);

    Platform::UserDefaults &m_defaults;
};

template <class T>
std::optional<T> PerAppPreferences::load(const QString &key) {
    const auto data = storedData(key);
    if (!data)
        return std::nullopt;
    try {
        return T::fromJsonData(*data);
    } catch (const StoredValueError &error) {
        reset(key, error.description());
        return std::nullopt;
    }
}

} // namespace Vemra
