#pragma once
// The stored top-app lists of every search, indexed for one of the user's apps.
//
// Both maps are keyed by the storefront code, "|" and the term exactly as the
// TermTopApps row stores them ("us|photo editor"); nothing is normalised here,
// so callers look up with their Keyword's or KeywordSuggestion's stored term
// and code. The index copies what it needs out of the rows and keeps no record.
//
// icons()     the first `limit` stored entries of a search, the user's own app
//             marked; the later of two rows with one key wins.
// evidence()  how strongly the chosen competitors hold a search, read from the
//             whole stored result list (the packed list, else the entries): how
//             many distinct competitors rank, their best position, the user's
//             own position, and how many competitor ids were given. Only built
//             when competitor ids are given; of two rows with one key the one
//             with the higher coverage (then better best position) wins.
#include "Vemra/Store/TermTopApps.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace Vemra {

// One ranking app as a row keeps it.
struct TopAppIcon {
    qint64 adamID = 0;
    QString name;
    std::optional<QUrl> iconURL;
    bool isOwnApp = false;

    qint64 id() const { return adamID; }
    friend bool operator==(const TopAppIcon &, const TopAppIcon &) = default;
};

class TopAppsIndex {
public:
    // The competitor evidence of one search.
    struct RivalEvidence {
        int count = 0;               // distinct chosen competitors anywhere in the result list
        std::optional<int> best;     // their best 1-based position (always present when built here)
        std::optional<int> own;      // the user's app's 1-based position; absent when it does not rank
        int total = 0;               // competitor ids given to the index, repeats included

        friend bool operator==(const RivalEvidence &, const RivalEvidence &) = default;
    };

    TopAppsIndex() = default;
    TopAppsIndex(const std::vector<TermTopApps> &lists, qint64 ownAdamID, const QList<qint64> &competitorIDs = {});

    // "<storefront code>|<term>".
    static QString key(const QString &term, const QString &storefrontCode);

    // At most `limit` icons (none for a limit of 0 or less) in stored order.
    QList<TopAppIcon> icons(const QString &term, const QString &storefrontCode, int limit) const;
    std::optional<RivalEvidence> evidence(const QString &term, const QString &storefrontCode) const;

    // The icons of one search stored again (`key` as key() makes it), or gone;
    // the competitor evidence is not touched.
    void setEntries(const QString &key, std::vector<TopAppEntry> entries) { m_entries.insert(key, std::move(entries)); }
    void removeEntries(const QString &key) { m_entries.remove(key); }
    // One search's stored list again (its icons and its competitor evidence),
    // or gone: for an index of lists that are unique per search.
    void setList(const TermTopApps &list);
    void removeList(const QString &key);

    qint64 ownAdamID() const { return m_ownAdamID; }
    const QHash<QString, std::vector<TopAppEntry>> &entries() const { return m_entries; }
    const QHash<QString, RivalEvidence> &rivals() const { return m_rivals; }

private:
    QHash<QString, std::vector<TopAppEntry>> m_entries;
    QHash<QString, RivalEvidence> m_rivals;
    qint64 m_ownAdamID = 0;
    QList<qint64> m_competitorIDs;
};

} // namespace Vemra
