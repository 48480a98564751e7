#pragma once
// What the research tab shows instead of its table when no row is shown, in
// one of four kinds (the tab picks the kind, ResearchRows):
//
//   termNotFound(term)     the typed term matches no suggestion shown: offer
//                          a live check of the term in the market
//   nothingAnywhere        the app has no suggestion rows at all: discover
//   marketNotResearched    the market shown was never researched: discover
//                          there (the whole block disabled while a discovery
//                          of the app runs)
//   filterHidesEverything  suggestions exist but the filter hides them all:
//                          "Reset filter"
//
// The first three are an EmptyStateView; the last is a muted line and a
// secondary button, centred, 24 px from every edge.
#include "AppStoreClient/Storefront.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace Vemra {

class EmptyStateView;

struct ResearchEmptyStateKind {
    enum class Case { termNotFound, nothingAnywhere, marketNotResearched, filterHidesEverything };

    Case kind = Case::nothingAnywhere;
    QString term;   // termNotFound only

    static ResearchEmptyStateKind termNotFound(QString term) { return {Case::termNotFound, std::move(term)}; }
    static ResearchEmptyStateKind nothingAnywhere() { return {Case::nothingAnywhere, {}}; }
    static ResearchEmptyStateKind marketNotResearched() { return {Case::marketNotResearched, {}}; }
    static ResearchEmptyStateKind filterHidesEverything() { return {Case::filterHidesEverything, {}}; }
    bool operator==(const ResearchEmptyStateKind &) const = default;
};

// The words of the three EmptyStateView kinds for a market; none for
// filterHidesEverything.
struct ResearchEmptyStateText {
    QString title;
    QString message;
    QString systemImage;
    QString actionTitle;
    bool operator==(const ResearchEmptyStateText &) const = default;
};
std::optional<ResearchEmptyStateText> researchEmptyStateText(const ResearchEmptyStateKind &kind,
                                                             const AppStoreClient::Storefront &market);

class ResearchEmptyState : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> discover;
        std::function<void()> checkTerm;
        std::function<void()> reset;
    };

    ResearchEmptyState(ResearchEmptyStateKind kind, const AppStoreClient::Storefront &market, bool isDiscovering,
                       Actions actions, QWidget *parent = nullptr);

    ResearchEmptyStateKind kind() const { return m_kind; }
    // The one button of the state ("Discover Keywords", "Reset filter", ...).
    QAbstractButton *actionButton() const { return m_button; }
    // The title (or, for filterHidesEverything, the line) as shown.
    QString titleText() const;
    QString messageText() const;

private:
    ResearchEmptyStateKind m_kind;
    QAbstractButton *m_button = nullptr;
    EmptyStateView *m_view = nullptr;
    QString m_line;
};

} // namespace Vemra
