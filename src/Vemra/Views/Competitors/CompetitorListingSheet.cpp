/*
 * Builds the window-modal inspector dialog around a CompetitorListingModel it owns as a child. The
 * constructor lays out the header bar, an action-error banner and a scrolling column of cards,
 * wires each card's callback to a model action, and connects the model's changed signal to render.
 * render reads everything from the model each time: it rebuilds the header, then shows the loading
 * card, the error card or the six section cards, and fills the section cards only when they show.
 * The model's load starts on the first non-spontaneous show, not in the constructor.
 */
#include "Vemra/Views/Competitors/CompetitorListingSheet.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Apps/MarketSwitcher.h"
#include "Vemra/Views/Competitors/CompetitorListingCards.h"
#include "Vemra/Views/Components/ViewSupport.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "KeywordDiscovery/CompetitorDocument.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Vemra {

namespace LP = ListingPresentation;
namespace Extractor = KeywordDiscovery::CompetitorASOExtractor;
using AppStoreClient::AppSummary;

// The default hands the address to the desktop's browser; being a public member, it can be
// replaced after construction.
CompetitorListingSheet::CompetitorListingSheet(CompetitorViewServices services, const CompetitorApp &competitor,
                                               const TrackedApp &app, AppStoreClient::Storefront market,
                                               QWidget *parent)
    : QDialog(parent), openURL([](const QUrl &url) { QDesktopServices::openUrl(url); }) {
    // The clock is taken before services moves into the model, since the cards below need it after
    // the move.
    const auto clock = services.timeSource();
    // The model is a child of the dialog, so it is destroyed with the sheet.
    m_model = new CompetitorListingModel(std::move(services), competitor, app, std::move(market), this);
    setObjectName(QStringLiteral("competitorListingSheet"));
    setWindowTitle(competitor.name);
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header bar.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("listing.header"));
    auto *bar = new QHBoxLayout(header);
    bar->setContentsMargins(24, 16, 24, 16);
    bar->setSpacing(12);
    m_icon = new AppIconView(std::nullopt, 44, std::nullopt, header);
    bar->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_nameLine = new QHBoxLayout;
    m_nameLine->setSpacing(8);
    m_detailLine = new QHBoxLayout;
    m_detailLine->setSpacing(8);
    texts->addLayout(m_nameLine);
    texts->addLayout(m_detailLine);
    bar->addLayout(texts, 1);
    bar->addSpacing(8);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(8);
    const auto markets = app.markets();
    // With a single market there is nothing to switch, so no switcher exists and marketSwitcher()
    // stays null.
    if (markets.size() >= 2) {
        m_switcher = new MarketSwitcher(m_model->activeMarket().code(), markets, {}, header);
        // The choice goes straight to the model; a code the app lacks, or the active one, changes
        // nothing there.
        connect(m_switcher, &MarketSwitcher::selectionWritten, m_model, &CompetitorListingModel::setMarketCode);
        m_trailing->addWidget(m_switcher, 0, Qt::AlignVCenter);
    }
    auto *done = new StyledButton(tr("Done"), ButtonStyle::primary, header);
    done->setObjectName(QStringLiteral("listing.done"));
    // As the default button, Done is what Return triggers, accepting the dialog.
    done->setDefault(true);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    m_done = done;
    m_trailing->addWidget(done, 0, Qt::AlignVCenter);
    bar->addLayout(m_trailing);
    column->addWidget(header);
    column->addWidget(new Divider);
    // A failed track or add-to-research is said here: the main window's banner is behind the sheet.
    m_actionError = new ErrorBanner(QString(), [this] { m_model->clearActionError(); });
    m_actionError->setObjectName(QStringLiteral("listing.actionError"));
    m_actionError->hide();
    column->addWidget(m_actionError);

    // The scrolling sections.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("listing.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    m_loading = new LoadingCard;
    m_error = new ErrorCard;
    // Retry runs a load beside any running one rather than replacing it.
    m_error->retry = [this] { m_model->retry(); };
    m_benchmark = new BenchmarkCard;
    m_benchmark->addGaps = [this] { m_model->addGapsToResearch(); };
    m_fields = new StoreFieldsCard(clock);
    // The actions' results are ignored here; failures come back through actionError and the
    // changed signal.
    m_fields->addToResearch = [this](const QStringList &terms) { m_model->addToResearch(terms); };
    m_searches = new RankedSearchesCard;
    m_searches->track = [this](const QString &term) { m_model->track(term); };
    m_searches->research = [this](const QString &term) { m_model->addToResearch({term}); };
    m_description = new DescriptionCard(clock);
    m_screenshots = new ScreenshotsCard;
    m_details = new DetailsCard(clock);
    // The order added is the order on screen; later renders only change visibility.
    for (QWidget *card : std::initializer_list<QWidget *>{m_loading, m_error, m_benchmark, m_fields, m_searches,
                                                          m_description, m_screenshots, m_details})
        stack->addWidget(card);
    // The stretch keeps the cards at the top when they are shorter than the viewport.
    stack->addStretch(1);
    m_scroll->setWidget(body);
    body->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    connect(m_model, &CompetitorListingModel::changed, this, &CompetitorListingSheet::render);
    // Mirrors the model's active market into the switcher whenever it changes; the sheet keeps no
    // market of its own.
    connect(m_model, &CompetitorListingModel::activeMarketChanged, this, [this] {
        if (m_switcher)
            m_switcher->setSelection(m_model->activeMarket().code());
    });
    fillWithBase(this);
    // The first render shows the stored summary before any load has begun.
    render();
}

QAbstractButton *CompetitorListingSheet::storeLinkButton() const {
    return m_storeLink;
}

void CompetitorListingSheet::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; with
    // m_started, the load starts once, on the opener's first show.
    if (!m_started && !event->spontaneous()) {
        m_started = true;
        m_model->start();
    }
}

void CompetitorListingSheet::renderHeader(const AppSummary &listing) {
    m_icon->setURL(listing.iconURL);
    // Both text lines are emptied and rebuilt on every render, from whatever shownListing gives.
    clearLayout(m_nameLine);
    auto *name = new ElidedLabel(listing.name, TypeScale::headline(), PaletteRole::Ink);
    name->setObjectName(QStringLiteral("listing.name"));
    m_nameLine->addWidget(name, 0, Qt::AlignVCenter);
    // showsRating is checked before averageRating is dereferenced.
    if (LP::showsRating(listing))
        m_nameLine->addWidget(new RatingBadge(*listing.averageRating, listing.ratingCount), 0, Qt::AlignVCenter);
    m_nameLine->addStretch(1);

    clearLayout(m_detailLine);
    // Long store texts give way with "…" rather than push "Done" out of the sheet.
    auto *developer = new ElidedLabel(listing.developer, TypeScale::caption(), PaletteRole::Muted);
    developer->setObjectName(QStringLiteral("listing.developer"));
    m_detailLine->addWidget(developer, 0, Qt::AlignVCenter);
    if (const auto version = LP::versionText(listing)) {
        auto *label = new ElidedLabel(*version, TypeScale::caption(), PaletteRole::Muted);
        label->setObjectName(QStringLiteral("listing.version"));
        m_detailLine->addWidget(label, 0, Qt::AlignVCenter);
    }
    if (listing.primaryGenreName) {
        auto *genre = new PillBadge(*listing.primaryGenreName, PillBadge::Tone::neutral);
        genre->setObjectName(QStringLiteral("listing.genre"));
        // Capped so a long genre name cannot widen the detail line.
        genre->setMaximumWidth(160);
        m_detailLine->addWidget(genre, 0, Qt::AlignVCenter);
    }
    m_detailLine->addStretch(1);

    const bool hasLink = LP::isOpenableStoreURL(listing.storeURL);
    // The link button is made once and kept while the listing has an openable address; it goes in
    // front of Done.
    if (hasLink && !m_storeLink) {
        auto *link = new StyledButton(tr("App Store"), ButtonStyle::secondary);
        link->setObjectName(QStringLiteral("listing.storeLink"));
        link->setAutoDefault(false);
        link->setIcon(Symbols::icon(QStringLiteral("arrow.up.right")));
        link->setLayoutDirection(Qt::RightToLeft);   // the arrow after the title
        m_trailing->insertWidget(m_trailing->indexOf(m_done), link, 0, Qt::AlignVCenter);
        m_storeLink = link;
        // The address is read again at click time, since the shown listing may have changed after
        // the button was made.
        connect(link, &QAbstractButton::clicked, this, [this] {
            const auto url = m_model->shownListing().storeURL;
            if (LP::isOpenableStoreURL(url) && openURL)
                openURL(*url);
        });
    } else if (!hasLink && m_storeLink) {
        // hide removes it from view at once, deleteLater frees it after pending events, and
        // clearing the pointer lets a later listing with an address create a new button.
        m_storeLink->deleteLater();
        m_storeLink->hide();
        m_storeLink = nullptr;
    }
}

void CompetitorListingSheet::render() {
    const AppSummary listing = m_model->shownListing();
    renderHeader(listing);
    // The text is only replaced while there is a message, so a hidden banner keeps its last text.
    if (const auto &failed = m_model->actionError())
        m_actionError->setMessage(*failed);
    m_actionError->setVisible(m_model->actionError().has_value());
    const auto content = m_model->content();
    m_loading->setVisible(content == CompetitorListingModel::Content::loading);
    m_error->setVisible(content == CompetitorListingModel::Content::failed);
    const bool sections = content == CompetitorListingModel::Content::sections;
    for (QWidget *card :
         std::initializer_list<QWidget *>{m_benchmark, m_fields, m_searches, m_description, m_screenshots, m_details})
        card->setVisible(sections);
    // Before any lookup has found the app, the placeholder names it from the stored summary.
    if (content == CompetitorListingModel::Content::loading)
        m_loading->set(listing.name);
    if (content == CompetitorListingModel::Content::failed)
        m_error->set(m_model->errorMessage().value_or(QString()));
    // Section cards are not filled while hidden; the next render that shows them fills them.
    if (!sections)
        return;

    // The ranked results feed the searches card and, as bare terms, the keyword-field
    // reconstruction.
    const auto &ranked = m_model->rankedSearchResults();
    // The benchmark compares the shown listing with the app and its own listing of the active
    // market, with the current gap count and the count last added.
    m_benchmark->set({listing.name, m_model->activeMarket(),
                      LP::benchmark(listing, m_model->app(), m_model->ownListing()),
                      int(m_model->gapResults().size()), m_model->addedGapsCount()});
    QStringList rankedTerms;
    for (const RankedSearchResult &result : ranked)
        rankedTerms.append(result.term);
    const QString subtitle = listing.subtitle.value_or(QString());
    // Subtitle keywords are extracted only for a non-empty subtitle; the reconstructed keyword
    // field draws on name, subtitle, description and ranked terms within LP::keywordFieldLimit.
    m_fields->set({listing.name, subtitle, Extractor::titleKeywords(listing.name),
                   subtitle.isEmpty() ? QStringList() : Extractor::subtitleKeywords(subtitle),
                   Extractor::reconstructedKeywordField(listing.name, listing.subtitle, listing.descriptionText,
                                                        rankedTerms, LP::keywordFieldLimit)});
    m_searches->set({ranked, m_model->activeMarket().code()});
    m_description->set(listing.descriptionText);
    m_screenshots->set(listing.screenshotURLs);
    m_details->set(listing);
}

} // namespace Vemra
