#pragma once
// The detail of one tracked keyword, in the detail column of the main window:
// the term with its market (and "paused"), the close button when a close
// action is given, the current position (Inter 28) with the one-day change
// and "Updated <how long ago>" or "Never checked", the "History" chart (30
// days at first), the top apps of the term in its storefront and the newest
// 20 rank events. It only reads: once per turn of the event loop in which the
// store saved the keyword, its checks, its events, its term's top-app list or
// its app, it reads those parts again and changes them in place (the chart
// draws new checks without its animation, which plays for a new range only;
// the card keeps "Show all" and the focus). When a read fails (reported) the
// detail stays as it was and the next save reads every part again.
//
// The top-apps card belongs to the research views: the detail builds it
// through its views' topAppsCard factory (entries of the stored list, empty
// when none; the App Store id of the keyword's app, 0 without one; the list's
// fetch time), which later updates that same card with new inputs, and shows
// nothing there without that factory.
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/ViewFactories.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/RankSnapshot.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/TermTopApps.h"

#include "Platform/Clock.h"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace Vemra {

class AlertLogView;
class ModelContext;
class RankChartView;
class SelectableText;
class TextLabel;
class TrackingRunner;

class KeywordDetailView : public QScrollArea {
    Q_OBJECT
public:
    // `views`: the top apps card. `close` may be empty: then there is no close button.
    KeywordDetailView(const VemraEnvironment &environment, const ViewFactories &views, PersistentID keywordID,
                      std::function<void()> close = {},
                      std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    PersistentID keywordID() const { return m_keywordID; }

    // What the detail shows now.
    QString positionText() const;
    std::optional<qint64> dailyChange() const { return m_dailyChange; }
    QString updatedText() const;
    bool showsPausedBadge() const;
    RankChartView *chart() const { return m_chart; }
    AlertLogView *alertLog() const { return m_alerts; }
    QWidget *topAppsPlace() const { return m_topAppsPlace; }
    QAbstractButton *closeButton() const { return m_closeButton; }

    // The flag, code and country name of a stored storefront code.
    struct StorefrontText {
        QString flag;
        QString code;
        QString name;
    };
    static StorefrontText storefrontLabel(const QString &storefrontCode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The parts of the detail that read the store.
    enum Part { keywordPart = 1, historyPart = 2, eventsPart = 4, topAppsPart = 8, everything = 15 };
    void apply(const StoreChanges &changes);
    void reload(int parts);
    // A read failed: reported, and the next save reads every part again.
    void readFailed(const StoreError &error);
    void showPosition();
    void showTopApps(const std::optional<TermTopApps> &list, qint64 ownAdamID);
    void showUpdated();

    ModelContext &m_context;
    TrackingRunner &m_runner;
    ViewFactories::TopAppsCard m_makeTopAppsCard;
    std::shared_ptr<Platform::Clock> m_clock;
    PersistentID m_keywordID;

    QWidget *m_content;
    SelectableText *m_term;
    QHBoxLayout *m_titleRow;
    QWidget *m_storefront = nullptr;
    PillBadge *m_paused;
    QAbstractButton *m_closeButton = nullptr;
    QWidget *m_position;
    RankDelta *m_delta;
    TextLabel *m_updated;
    RankChartView *m_chart;
    QWidget *m_topAppsPlace;
    QWidget *m_topAppsCard = nullptr;
    AlertLogView *m_alerts;
    std::optional<qint64> m_dailyChange;

    // What the parts last read.
    std::optional<Keyword> m_keyword;
    PersistentID m_topAppsID = 0;   // the term's stored list, 0 while none is stored
    QList<RankingEngine::RankObservation> m_observations;
    std::optional<RankSnapshot> m_latest;
    bool m_stale = false;   // a read failed since every part was last read
};

} // namespace Vemra
