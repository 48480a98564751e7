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
// The values come from the areas that own them (their toJsonData() and
// fromJsonData()); the keyword column's own readings of them are
// storedKeywordFilter() and initialKeywordTab() beside their types.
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

    // Stores the value's JSON bytes (T::toJsonData()) under `key`, replacing what was there.
    template <class T>
    void save(const T &value, const QString &key) {
        store(value.toJsonData(), key);
    }

    // The value under `key`; nothing when the key is absent or holds no data,
    // or (logged, key removed) when the data does not decode.
    template <class T>
    std::optional<T> load(const QString &key);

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
