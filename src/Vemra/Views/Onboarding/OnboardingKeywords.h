#pragma once
// The rules of the first-run sheet's keywords step, without pixels.
//
// Offered suggestions: the app's open suggestions in the market (not
// dismissed, not tracked there; stale ones too), best score first, then term.
// They are read again after every save of the store, so ideas appear as the
// discovery that the market step queued stores them.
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
#include "Vemra/Store/TrackedApp.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Vemra {

class OnboardingFlow;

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
    void reconcileSelection();
    void preselect();

    OnboardingFlow &m_flow;
    PersistentID m_appID;
    QString m_marketCode;
    std::vector<KeywordSuggestion> m_offered;
    QSet<QString> m_tracked;
    QString m_query;
    bool m_didPreselect = false;
};

} // namespace Vemra
