#pragma once
// Hands the research views to the views that host them, once at launch:
//   - the keyword column's "Research" tab (ResearchTabView, bound to the
//     column's filter, suggestion selection, search focus and actions, with
//     the sort stored under "suggestionSort.<adamID>");
//   - the keyword detail's top apps card (TopAppsCard).
// The suggestion detail pane and the suggested-keywords sheet are built by
// the main window itself (see their headers).
namespace Vemra::ResearchViews {

void install();

} // namespace Vemra::ResearchViews
