#pragma once
// The sheet "Suggested keywords": the discovered terms of one app in one
// storefront as ticked or unticked candidates, tracked in one step.
//
//   Suggested keywords                               [Country ▾]
//   Lumen · 24 candidates, 20 new
//   Checking search 3 of 12… | the discovery's problem | the invitation
//   ┌ New 18 ─────────────────────────────────────────────┐
//   │ ☑ photo editor   [Title] [Popular search]  #2 suggestion
//   │ ▸ 2 product names        (brand-like, not tracked)   │
//   │ ▸ Already in your list (3)                           │
//   └──────────────────────────────────────────────────────┘
//                                  [Not now] [Track 8 keywords]
//
// On open (and for each storefront chosen) it asks the discovery service for
// a discovery only when the storefront needs one (none there, or none newer
// than 7 days). Preselection considers each new term once per storefront and
// ticks those scoring 5 or more, or found in the app's title, while fewer than
// 8 terms are ticked (ticks by hand count). Changing the storefront withdraws
// the discovery this sheet asked for (others' requests go on) and starts with
// nothing ticked. "Track" hands the
// ticked, untracked candidates to DiscoveryService::track (which sends
// "keywords_added" with source "discovery" and starts their first rank
// check); when keywords were created it calls onTracked, and the sheet
// closes, as it does when there was nothing left to track. When a read or the
// save fails nothing is tracked and the sheet stays open with the picks and
// says so beside the buttons.
//
// The sheet follows the store through a StoreChangeBatch and reads only what
// a save names: the app's named suggestions and keywords (the app itself, and
// changes the store cannot name, read everything of the storefront again). The
// list changes in place: a candidate's row is identified by its suggestion and
// kept while the suggestion stays in its group, so ticks, keyboard focus, a
// click in progress, the open groups and the scroll position survive; only rows
// that came or went are made or removed, and only rows whose suggestion changed
// are set again. A failed read is reported to the runner and keeps the list as
// it is; the save is read again with the next one.
//
// Hosting (the main window): a window-modal sheet over the window,
//   auto *sheet = new KeywordDiscoveryView(environment, appID, storefront, {}, window);
//   sheet->setAttribute(Qt::WA_DeleteOnClose); sheet->open();
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include "AppStoreClient/Storefront.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace Vemra {

class DisclosureRow;
class StoreChangeBatch;
class StorefrontPicker;
class TextLabel;

class KeywordDiscoveryView : public QDialog {
    Q_OBJECT
public:
    static constexpr int preselectLimit = 8;
    static constexpr double preselectScore = 5.0;

    // The candidates of a storefront in their groups, each in candidate order
    // (score highest first, then term in scalar order).
    struct Candidates {
        std::vector<KeywordSuggestion> all;       // not dismissed, stale included
        std::vector<KeywordSuggestion> fresh;     // not brand-like, not tracked
        std::vector<KeywordSuggestion> folded;    // brand-like, not tracked
        std::vector<KeywordSuggestion> tracked;   // tracked in the storefront
        QStringList newTerms() const;
    };
    static Candidates candidates(const std::vector<KeywordSuggestion> &suggestions, const QString &storefrontCode,
                                 const QSet<QString> &trackedTerms);
    // Ticks promising unseen new terms (see above); updates `seen` and `selected`.
    static void preselect(const Candidates &candidates, QSet<QString> &seen, QSet<QString> &selected);

    KeywordDiscoveryView(const VemraEnvironment &environment, PersistentID appID,
                         AppStoreClient::Storefront storefront, std::function<void()> onTracked = {},
                         QWidget *parent = nullptr);

    const AppStoreClient::Storefront &storefront() const { return m_storefront; }
    void setStorefront(const AppStoreClient::Storefront &storefront);
    const Candidates &shownCandidates() const { return m_candidates; }
    const QSet<QString> &selectedTerms() const { return m_selected; }
    void setSelected(const QString &term, bool selected);

    // The parts.
    QString subtitleText() const;
    QString statusText() const;
    QAbstractButton *trackButton() const { return m_trackButton; }
    StorefrontPicker *storefrontPicker() const { return m_picker; }
    // The two folded groups; null while a group has no candidate.
    DisclosureRow *foldedGroup() const { return m_candidates.folded.empty() ? nullptr : m_foldedRow; }
    DisclosureRow *trackedGroup() const { return m_candidates.tracked.empty() ? nullptr : m_trackedRow; }
    // The checkbox of a term's row, when the row is drawn.
    QCheckBox *checkBox(const QString &term) const;

    // "Track": see above.
    void track();

    // Whole reads, and records read one by one, so far.
    int fullReads() const { return m_fullReads; }
    int namedReads() const { return m_namedReads; }

private:
    // Everything of the storefront read again; the error of a failed read (then nothing changed).
    std::optional<StoreError> reload();
    // Reads the store again and brings the list up to date in place.
    void rebuild();
    void follow(const StoreChanges &changes);
    // The list from what was read; only the rows of `renewed` are set again (all without it).
    void show(const QSet<PersistentID> *renewed);
    void refreshEmptyNote();
    void refreshStatus();
    void refreshFooter();
    // Makes the rows of `layout` show `suggestions` in order, reusing each row
    // whose suggestion it already shows.
    void syncRows(QVBoxLayout *layout, const std::vector<KeywordSuggestion> &suggestions, bool isTracked,
                  const QSet<PersistentID> *renewed);
    DisclosureRow *makeGroup(const QString &name, bool &shows, bool isTracked,
                             const std::vector<KeywordSuggestion> Candidates::*group);
    void discoverIfNeeded();

    VemraEnvironment m_environment;
    PersistentID m_appID;
    AppStoreClient::Storefront m_storefront;
    std::function<void()> m_onTracked;
    std::optional<TrackedApp> m_app;
    std::map<PersistentID, KeywordSuggestion> m_stored;   // the app's, in the storefront, not dismissed
    QHash<PersistentID, QString> m_keywordTerms;          // the app's keywords in the storefront
    QHash<QString, int> m_trackedCounts;                   // term → keywords tracking it
    bool m_isCurrent = false;                              // false: the next save reads everything
    std::optional<StoreChanges> m_unread;                  // a save whose reads failed
    int m_fullReads = 0;
    int m_namedReads = 0;
    Candidates m_candidates;
    QSet<QString> m_trackedTerms;
    QSet<QString> m_selected;
    QSet<QString> m_seen;
    std::optional<QStringList> m_lastNewTerms;
    bool m_showsFolded = false;
    bool m_showsTracked = false;
    quint64 m_discoveryTicket = 0;   // claims the discoveries this sheet queues
    StoreChangeBatch *m_saves = nullptr;

    TextLabel *m_subtitle;
    QWidget *m_progressLine;
    class LinearProgress *m_progress;
    TextLabel *m_progressText;
    QWidget *m_errorLine;
    TextLabel *m_errorText;
    TextLabel *m_invitation;
    StorefrontPicker *m_picker;
    QScrollArea *m_scroll;
    QWidget *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_newHeader = nullptr;
    TextLabel *m_newCount = nullptr;
    QVBoxLayout *m_freshRows = nullptr;
    DisclosureRow *m_foldedRow = nullptr;
    DisclosureRow *m_trackedRow = nullptr;
    QWidget *m_saveError;
    TextLabel *m_saveErrorText;
    QAbstractButton *m_trackButton;
};

} // namespace Vemra
