#pragma once
// The pane that explains one keyword suggestion, in the main window's detail
// column: the term with its market (and the close button when a close action
// is given), "Track keyword" and "Analyze" (disabled while the metrics
// service works for any app), the "Numbers" card (popularity, difficulty,
// opportunity with its band, the user's rank, and which chosen competitors
// are in the stored top results), the top apps card, "What makes it hard"
// (only with the four stored difficulty parts) and "Where it came from". It
// writes nothing and starts no work: track and analyze are the host's.
//
// The pane is built once. Once per turn of the event loop in which the store
// saved suggestions, top-app lists, apps or competitors, it reads the
// suggestion, its app and the stored top results again and changes the texts,
// bars and badges in place, showing or hiding the parts that come and go; the
// buttons, the top apps card (with "Show all"), the focus and the scroll
// position stay. When a read fails (reported) the pane stays as it was until
// the next save.
//
// Hosting (the main window's detail column):
//   new SuggestionDetailView(environment, suggestionID,
//                            [..] { track that suggestion (DiscoveryService::track, "keywords_added") },
//                            [..] { environment.metrics->measure({suggestionID}, appID); },
//                            [..] { close the detail column });
#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/TermTopApps.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include "Platform/Clock.h"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace Vemra {

class MetricBar;
class PillBadge;
class SuggestionSourceBadges;
class SelectableText;
class TextLabel;
class TopAppsCard;

class SuggestionDetailView : public QScrollArea {
    Q_OBJECT
public:
    // "not checked" while the position was never checked, else "#4" or "250+".
    static QString rankText(const KeywordSuggestion &suggestion);
    // The opportunity of a measured suggestion (popularity and difficulty present).
    static std::optional<int> opportunity(const KeywordSuggestion &suggestion);
    // The band badge's tone: neutral below 50 (or no value), accent to 74, success from 75.
    static int bandTone(std::optional<int> opportunity);
    // The chosen competitors in the stored result list, by position: (name, position).
    static QList<std::pair<QString, int>> competitorsPresent(const std::vector<CompetitorApp> &competitors,
                                                             const std::optional<TermTopApps> &topApps,
                                                             qint64 ownAdamID);
    static QString competitorsCaption(const std::optional<TermTopApps> &topApps,
                                      const QList<std::pair<QString, int>> &present);

    // `close` may be empty: then there is no close button.
    SuggestionDetailView(const VemraEnvironment &environment, PersistentID suggestionID, std::function<void()> track,
                         std::function<void()> analyze, std::function<void()> close = {},
                         std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    QAbstractButton *trackButton() const { return m_track; }
    QAbstractButton *analyzeButton() const { return m_analyze; }
    QAbstractButton *closeButton() const { return m_close; }
    // The texts shown now (for tests and the automation channel).
    QString rankShown() const;
    std::optional<QString> competitorsCount() const;
    std::optional<QString> competitorsCaptionShown() const;
    bool showsBreakdown() const;
    TopAppsCard *topAppsCard() const { return m_topApps; }
    std::optional<QString> bandShown() const;

private:
    void build();
    // What the pane shows, read from the store.
    struct Shown {
        KeywordSuggestion suggestion;
        std::optional<TrackedApp> app;
        std::optional<TermTopApps> topApps;
        std::vector<CompetitorApp> competitors;   // read only when the app has chosen some
    };
    void reload();
    void show(const Shown &shown);
    void showFound();

    VemraEnvironment m_environment;
    PersistentID m_suggestionID;
    std::function<void()> m_trackAction;
    std::function<void()> m_analyzeAction;
    std::function<void()> m_closeAction;
    std::shared_ptr<Platform::Clock> m_clock;

    QWidget *m_body = nullptr;
    QAbstractButton *m_track = nullptr;
    QAbstractButton *m_analyze = nullptr;
    QAbstractButton *m_close = nullptr;
    SelectableText *m_term = nullptr;
    QHBoxLayout *m_titleRow = nullptr;
    QWidget *m_storefront = nullptr;
    QString m_storefrontCode;
    QList<MetricBar *> m_metricBars;   // popularity, difficulty, opportunity
    PillBadge *m_band = nullptr;
    TextLabel *m_rank = nullptr;
    QWidget *m_competitors = nullptr;
    TextLabel *m_competitorsCount = nullptr;
    SelectableText *m_competitorsCaption = nullptr;
    TopAppsCard *m_topApps = nullptr;
    QWidget *m_breakdown = nullptr;
    QList<MetricBar *> m_breakdownBars;
    SuggestionSourceBadges *m_sources = nullptr;
    TextLabel *m_autocomplete = nullptr;
    TextLabel *m_found = nullptr;
    QDateTime m_discoveredAt;   // of the suggestion shown
};

} // namespace Vemra
