#pragma once
// The research views that other areas' views host, as their factories
// (ViewFactories) take them:
//   - researchTab: the keyword column's "Research" tab (ResearchTabView, bound
//     to the column's filter, suggestion selection, search focus and actions,
//     with the sort stored under "suggestionSort.<adamID>");
//   - topAppsCard: the keyword detail's top apps card (TopAppsCard).
// The suggestion detail pane and the suggested-keywords sheet are built by
// the main window's own factories (MainView::areaViews()).
#include "Platform/Clock.h"

#include <QDateTime>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace Vemra {

class KeywordColumnView;
struct TopAppEntry;

} // namespace Vemra

namespace Vemra::ResearchViews {

QWidget *researchTab(KeywordColumnView &column);
QWidget *topAppsCard(QWidget *existing, const std::vector<TopAppEntry> &entries, qint64 ownAdamID,
                     std::optional<QDateTime> fetchedAt, std::shared_ptr<Platform::Clock> clock);

} // namespace Vemra::ResearchViews
