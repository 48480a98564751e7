#pragma once
// The competitor listing inspector: one competitor's App Store listing next
// to the user's app, in one storefront. 780 × 680 on Base: the header bar
// (icon, name, rating, developer, version, genre; the market switcher when
// the app has two or more markets, the "App Store" link when the listing has
// a web address, "Done" on Return), a divider, the failure of the last track
// or add-to-research while there is one (dismissible), while the stored rows
// cannot be read a warning that what shows may be out of date, and a scrolling column of
// either the loading placeholder, the error view with "Retry", or the six
// sections (benchmark, store fields, searches they rank for, description,
// screenshots, what's new and details). The state and actions are
// CompetitorListingModel's; the sheet starts its load when shown.
//
// The "App Store" link opens the listing's address with the desktop's browser
// only when it is an http(s) address.
//
// Window-modal: the opener calls open(). Object names: "competitorListingSheet",
// "listing.header" (with "listing.name", "listing.developer", "listing.version",
// "listing.genre", "ratingBadge", "marketSwitcher", "listing.storeLink",
// "listing.done"), "listing.actionError", "listing.readError", "listing.scroll", and the cards' names
// (CompetitorListingCards.h).
#include "Vemra/Views/Competitors/CompetitorListingModel.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace Vemra {

class AppIconView;
class BenchmarkCard;
class DescriptionCard;
class DetailsCard;
class ErrorBanner;
class ErrorCard;
class LoadingCard;
class WarningBanner;
class MarketSwitcher;
class RankedSearchesCard;
class ScreenshotsCard;
class StoreFieldsCard;

class CompetitorListingSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 780;
    static constexpr int sheetHeight = 680;

    CompetitorListingSheet(CompetitorViewServices services, const CompetitorApp &competitor, const TrackedApp &app,
                           AppStoreClient::Storefront market, QWidget *parent = nullptr);

    CompetitorListingModel &model() { return *m_model; }
    QAbstractButton *doneButton() const { return m_done; }
    // Null when the listing has no web address.
    QAbstractButton *storeLinkButton() const;
    // Null when the app has fewer than two markets.
    MarketSwitcher *marketSwitcher() const { return m_switcher; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // How the store link is opened (tests replace it); the desktop's browser by default.
    std::function<void(const QUrl &)> openURL;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    // Builds the header anew only for another listing.
    void renderHeader(const AppStoreClient::AppSummary &listing);

    CompetitorListingModel *m_model;
    bool m_started = false;
    AppIconView *m_icon;
    QHBoxLayout *m_nameLine;
    QHBoxLayout *m_detailLine;
    QHBoxLayout *m_trailing;
    MarketSwitcher *m_switcher = nullptr;
    QAbstractButton *m_storeLink = nullptr;
    QAbstractButton *m_done;
    ErrorBanner *m_actionError;
    WarningBanner *m_readError;
    std::optional<AppStoreClient::AppSummary> m_headerListing;   // what the header was built for
    QScrollArea *m_scroll;
    LoadingCard *m_loading;
    ErrorCard *m_error;
    BenchmarkCard *m_benchmark;
    StoreFieldsCard *m_fields;
    RankedSearchesCard *m_searches;
    DescriptionCard *m_description;
    ScreenshotsCard *m_screenshots;
    DetailsCard *m_details;
};

} // namespace Vemra
