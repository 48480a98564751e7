#pragma once
// The views of other areas that a view builds when it needs them, given to
// the view when it is built. The main window makes the whole set once
// (MainView::areaViews(), which may include every area) and hands it to the
// views it builds, which pass it on to theirs; nothing is set process-wide.
// An empty factory leaves its place empty, so a test builds a view with only
// the factories it looks at.
//
//   researchTab, competitorsTab   the keyword column's other tabs (KeywordColumnView)
//   topAppsCard                   the keyword detail's top apps card (KeywordDetailView)
//   competitorsSheet              the research tab's competitor picker (ResearchTabView)
//   suggestionDetail              the detail column's suggestion detail (MainDetailColumn)
//   onboardingSheet, discoverySheet   the main window's sheets (MainView)
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/TermTopApps.h"

#include "AppStoreClient/Storefront.h"
#include "Platform/Clock.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace Vemra {

class KeywordColumnView;

struct ViewFactories {
    // A tab of the keyword column, given the column (for the filter, the
    // selections, the focus token and the two cross-tab actions).
    using ColumnTab = std::function<QWidget *(KeywordColumnView &column)>;
    // `existing` is null for a new card, else the card the factory made before,
    // to be given the new inputs in place (and returned). The card tells the
    // list's age by `clock`, the one its detail runs on.
    using TopAppsCard =
        std::function<QWidget *(QWidget *existing, const std::vector<TopAppEntry> &entries, qint64 ownAdamID,
                                std::optional<QDateTime> fetchedAt, std::shared_ptr<Platform::Clock> clock)>;
    // The competitor picker of an app, as a window-modal sheet over `parent`.
    using CompetitorsSheet =
        std::function<QDialog *(const VemraEnvironment &environment, PersistentID appID, QWidget *parent)>;
    // The detail of a suggestion; `track` and `analyze` act on it, `close`
    // closes the column; its ages are told by `clock`, the main window's.
    using SuggestionDetail =
        std::function<QWidget *(const VemraEnvironment &environment, PersistentID suggestionID,
                                std::function<void()> track, std::function<void()> analyze,
                                std::function<void()> close, std::shared_ptr<Platform::Clock> clock)>;
    // The onboarding sheet: calls `onFinished` with the app chosen (none when
    // skipped) and closes itself; it cannot be dismissed otherwise.
    using OnboardingSheet = std::function<QDialog *(const VemraEnvironment &environment,
                                                    std::function<void(std::optional<PersistentID>)> onFinished,
                                                    QWidget *parent)>;
    // The discovery sheet of an app, opening in `storefront`; calls `onTracked`
    // after it tracked terms, then closes itself.
    using DiscoverySheet =
        std::function<QDialog *(const VemraEnvironment &environment, PersistentID appID,
                                const AppStoreClient::Storefront &storefront, std::function<void()> onTracked,
                                QWidget *parent)>;

    ColumnTab researchTab;
    ColumnTab competitorsTab;
    TopAppsCard topAppsCard;
    CompetitorsSheet competitorsSheet;
    SuggestionDetail suggestionDetail;
    OnboardingSheet onboardingSheet;
    DiscoverySheet discoverySheet;
};

} // namespace Vemra
