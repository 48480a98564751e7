#pragma once
// The rules of the first-run sheet's keywords step, without pixels.
//
// Offered suggestions: the app's open suggestions in the market (not
// dismissed, not tracked there; stale ones too), best score first, then term.
// They follow the store (StoreChangeBatch), so ideas appear as the discovery
// that the market step queued stores them: a save is read by what it names
// (the app's suggestions and keywords; the app itself, or what the store
// cannot name, reads everything again), a save of other apps reads nothing. A
// failed read keeps what is offered, is reported through the runner and shown
// (readFailed), and the next save reads everything again.
//
// Visible suggestions: the offered ones whose term contains the trimmed query
// (case and diacritics folded, so "cafe" finds "café"), the ticked ones first,
// each part in offered order.
//
// Own term: the query in normal form (lower case, single blanks: "AB  Cd" →
// "ab cd") when it has at least 2 characters, is no offered term and is not
// tracked in the market; adding it records it through the discovery service
// (no usage event), ticks it and clears the query.
//
// Selection: the flow's selected terms. The first time suggestions are offered
// up to three of those that come from the app's own title are ticked; when
// the offered list changes, ticked terms that are no longer offered are
// dropped, and when that drops every ticked term the preselection runs again.
// Main thread only.
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/TrackedApp.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace Vemra {

class OnboardingFlow;
class StoreChangeBatch;

class OnboardingKeywords : public QObject {
    Q_OBJECT
public:
    static constexpr int preselectedCount = 3;

    OnboardingKeywords(const TrackedApp &app, OnboardingFlow &flow, QObject *parent = nullptr);

    PersistentID appID() const { return m_appID; }
    QString marketCode() const { return m_marketCode; }
    const std::vector<KeywordSuggestion> &offered() const { return m_offered; }
    QStringList offeredTerms() const;
    std::vector<KeywordSuggestion> visibleSuggestions() const;
    std::optional<QString> customTerm() const;
    QSet<QString> selectedOfferedTerms() const;
    bool isSelected(const QString &term) const;
    bool isDiscovering() const;
    // Whether the last read failed (what is offered was read before).
    bool readFailed() const { return m_readFailed; }
    // Whole reads, and records read one by one, so far.
    int fullReads() const { return m_fullReads; }
    int namedReads() const { return m_namedReads; }

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // A row's checkbox.
    void setSelected(const QString &term, bool selected);
    // Return in the field and the own-term button; nothing without an own term.
    void addCustomTerm();
    // Reads the offered suggestions and tracked terms again.
    void reload();

    // The rules on plain values.
    static std::vector<KeywordSuggestion> visible(const std::vector<KeywordSuggestion> &offered, const QString &query,
                                                  const QSet<QString> &selected);
    static std::optional<QString> customTerm(const QString &query, const QStringList &offeredTerms,
                                             const QSet<QString> &trackedTerms);
    // The terms of the first `preselectedCount` offered suggestions from the title.
    static QStringList preselection(const std::vector<KeywordSuggestion> &offered);

signals:
    // The offered list, the selection or the discovery state changed.
    void changed();
    void queryChanged();

private:
    void follow(const StoreChanges &changes);
    void readFailed(const StoreError &error);
    // The offered list from what was read, and the selection after it.
    void place();
    void reconcileSelection();
    void preselect();

    OnboardingFlow &m_flow;
    StoreChangeBatch *m_saves = nullptr;
    PersistentID m_appID;
    QString m_marketCode;
    std::map<PersistentID, KeywordSuggestion> m_suggestions;   // the app's in the market, not dismissed; store order
    QHash<PersistentID, QString> m_keywordTerms;                // the app's keywords in the market
    bool m_current = false;                                     // false: the next save reads everything
    bool m_readFailed = false;
    int m_fullReads = 0;
    int m_namedReads = 0;
    std::vector<KeywordSuggestion> m_offered;
    QSet<QString> m_tracked;
    QString m_query;
    bool m_didPreselect = false;
};

} // namespace Vemra
