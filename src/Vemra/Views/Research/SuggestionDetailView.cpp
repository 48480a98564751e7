/*
 * Builds and refreshes a scroll pane for one stored keyword suggestion. The constructor subscribes
 * to batched store saves and to the metrics service, then calls reload. reload reads the
 * suggestion, its tracked app, the stored top results and the app's competitors into a Shown
 * value. Only when every read succeeds does it build the widgets, once, on the first successful
 * read, and hand the value to show. show rewrites texts, bars, badges and visibility in place, so
 * the widgets made by build are kept across reloads, while the static helpers derive the rank
 * text, opportunity, band tone and competitor overlap from stored values alone.
 */
#include "Vemra/Views/Research/SuggestionDetailView.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Components/SelectableText.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/RelativeDate.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Research/ResearchRows.h"
#include "Vemra/Views/Components/SuggestionPresentation.h"
#include "Vemra/Views/Research/SuggestionSourceBadges.h"
#include "Vemra/Views/Research/TopAppsCard.h"

#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Tracking/TopAppsWriter.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "KeywordMetrics/CompetitorOverlap.h"
#include "KeywordMetrics/OpportunityScore.h"
#include "RankingEngine/RankFormatter.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace {

// Narrows a stored 64-bit value to int, clamped to -1000…1000 so the narrowing cannot overflow:
// 5000 gives 1000, -7 stays -7, and an absent value stays absent.
std::optional<int> asInt(std::optional<qint64> value) {
    if (!value)
        return std::nullopt;
    return int(std::clamp<qint64>(*value, -1000, 1000));
}

// Makes a word-wrapping label that the layout sizes by height-for-width, aligned top left so any
// extra height falls below the text.
TextLabel *wrapping(const QString &text, const QFont &font, PaletteRole role) {
    auto *label = new TextLabel(text, font, role);
    label->setWordWrap(true);
    // As tall as its lines at the width it gets: a policy set after the word
    // wrap must keep the height-for-width the wrap turned on, or the layout
    // gives every caption the height of its narrow size hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A card whose content is a column, 12 apart, with a heading on top.
std::pair<Card *, QVBoxLayout *> sectionCard(const QString &heading, const QString &objectName) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!heading.isEmpty())
        column->addWidget(new TextLabel(heading, TypeScale::headline(), PaletteRole::Ink));
    auto *card = new Card(content, 16);
    card->setObjectName(objectName);
    return {card, column};
}

// "Label ........ [badge] [bar]"; a long label wraps in a narrow column.
QHBoxLayout *metricRow(const QString &label, MetricBar *bar, QWidget *badge = nullptr, bool wraps = false) {
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // With wraps the label takes all spare width (stretch 1) and wraps; otherwise the label keeps
    // its own width and a stretch pushes the badge and bar to the right edge.
    if (wraps) {
        row->addWidget(wrapping(label, TypeScale::body(), PaletteRole::Ink), 1);
    } else {
        row->addWidget(new TextLabel(label, TypeScale::body(), PaletteRole::Ink));
        row->addStretch(1);
    }
    if (badge)
        row->addWidget(badge);
    row->addWidget(bar);
    return row;
}

} // namespace

// A suggestion whose position was never checked reads "not checked" rather than a formatted rank;
// otherwise the stored position goes to the shared rank formatter with 250 as its limit.
QString SuggestionDetailView::rankText(const KeywordSuggestion &suggestion) {
    if (!suggestion.isPositionChecked())
        return tr("not checked");
    return RankingEngine::RankFormatter::label(suggestion.position, 250, true);
}

std::optional<int> SuggestionDetailView::opportunity(const KeywordSuggestion &suggestion) {
    // Both inputs must be present, and the dereferenced asInt calls below rely on this check; the
    // position stays optional because an unranked or unchecked suggestion has none.
    if (!suggestion.popularity || !suggestion.difficulty)
        return std::nullopt;
    return KeywordMetrics::OpportunityScore::score(*asInt(suggestion.popularity), *asInt(suggestion.difficulty),
                                                   asInt(suggestion.position));
}

int SuggestionDetailView::bandTone(std::optional<int> opportunity) {
    // Example: 49 or no value gives neutral, 50 and 74 give accent, 75 gives success; the tone
    // travels as int and show casts it back to PillBadge::Tone.
    if (!opportunity || *opportunity < 50)
        return int(PillBadge::Tone::neutral);
    return int(*opportunity < 75 ? PillBadge::Tone::accent : PillBadge::Tone::success);
}

QList<std::pair<QString, int>> SuggestionDetailView::competitorsPresent(const std::vector<CompetitorApp> &competitors,
                                                                        const std::optional<TermTopApps> &topApps,
                                                                        qint64 ownAdamID) {
    // With no stored top results there is nothing to compare against, so the list is empty instead
    // of saying no competitor is present.
    if (!topApps)
        return {};
    // names maps each competitor id to its display name; ids keeps the same ids in first-seen
    // order for the overlap query.
    QHash<qint64, QString> names;
    QList<qint64> ids;
    for (const CompetitorApp &competitor : competitors)
        if (!names.contains(competitor.adamID)) {   // the first of one id wins
            names.insert(competitor.adamID, competitor.name);
            ids << competitor.adamID;
        }
    // The overlap is asked about a single ranking, so only the first row is read; its positions
    // map competitor ids to their place in that ranking.
    const auto rows = KeywordMetrics::CompetitorOverlap::rows({topApps->ranking()}, ids, ownAdamID, 1);
    if (rows.isEmpty())
        return {};
    QList<std::pair<QString, int>> present;
    // Only ids with a known name are kept, so positions for ids not among the read competitors are
    // dropped.
    for (auto it = rows.first().positions.cbegin(); it != rows.first().positions.cend(); ++it)
        if (names.contains(it.key()))
            present.append({names.value(it.key()), it.value()});
    // The hash gives no order: position first, then the name, so equal positions read the same each time.
    std::stable_sort(present.begin(), present.end(), [](const auto &a, const auto &b) {
        // Example: (Beta, 3), (Alpha, 3), (Gamma, 1) sorts to Gamma #1, Alpha #3, Beta #3.
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return present;
}

QString SuggestionDetailView::competitorsCaption(const std::optional<TermTopApps> &topApps,
                                                 const QList<std::pair<QString, int>> &present) {
    // The two empty cases are told apart: no stored list at all, versus a list in which no chosen
    // competitor appears.
    if (!topApps)
        return tr("Nobody has looked this term up yet, so there is nothing to compare.");
    if (present.isEmpty())
        return tr("None of your competitors is in this result list.");
    QStringList parts;
    // Example: [(Alpha, 2), (Beta, 7)] reads "Alpha #2, Beta #7", in the order competitorsPresent
    // gave.
    for (const auto &[name, position] : present)
        parts << QStringLiteral("%1 #%2").arg(name, QString::number(position));
    return parts.join(QStringLiteral(", "));
}

SuggestionDetailView::SuggestionDetailView(const VemraEnvironment &environment, PersistentID suggestionID,
                                           std::function<void()> track, std::function<void()> analyze,
                                           std::function<void()> close, std::shared_ptr<Platform::Clock> clock,
                                           QWidget *parent)
    : QScrollArea(parent), m_environment(environment), m_suggestionID(suggestionID), m_trackAction(std::move(track)),
      m_analyzeAction(std::move(analyze)), m_closeAction(std::move(close)), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("suggestionDetail"));
    // The scroll area resizes its widget to the viewport width and never scrolls sideways, so long
    // text wraps instead of widening the pane.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillWithBase(viewport());

    // Saves to any of these four record types are gathered by the batch and trigger one reload,
    // since each can change what the pane shows.
    auto *saves = new StoreChangeBatch(m_environment.container->mainContext(),
                                       RecordType::KeywordSuggestion | RecordType::TermTopApps |
                                           RecordType::TrackedApp | RecordType::CompetitorApp,
                                       this);
    connect(saves, &StoreChangeBatch::changed, this, &SuggestionDetailView::reload);
    // The analyze button's enabled state follows the metrics service whenever its active app
    // changes; m_analyze is null until build has run, hence the check.
    if (m_environment.metrics)
        connect(m_environment.metrics, &MetricsService::activeAppIDChanged, this, [this] {
            if (m_analyze)
                m_analyze->setEnabled(!m_environment.metrics->isRunning());
        });
    // The first reload builds the pane; if the suggestion cannot be read or no longer exists,
    // nothing is built and the area stays empty until a later save brings a successful read.
    reload();
}

void SuggestionDetailView::reload() {
    // The fetch result carries either an error or an optional record: the error case is reported,
    // and the empty case means the suggestion was deleted.
    auto suggestion = m_environment.container->mainContext().fetch<KeywordSuggestion>(m_suggestionID);
    if (!suggestion.ok()) {
        m_environment.runner->report(suggestion.error());
        return;
    }
    if (!*suggestion) {
        // Gone: what is shown stays, out of reach, until the host closes the pane.
        if (m_body)
            m_body->setEnabled(false);
        return;
    }
    // Everything shown is read first: a failed read (reported) leaves the pane as it was.
    ModelContext &context = m_environment.container->mainContext();
    // Shown starts with the suggestion and no app, no top results and no competitors; each read
    // below fills one part.
    Shown shown{**suggestion, std::nullopt, std::nullopt, {}};
    // A suggestion with no app id skips the app read, which also leaves competitors unread and the
    // competitor section hidden.
    if (shown.suggestion.appID) {
        auto app = context.fetch<TrackedApp>(shown.suggestion.appID);
        if (!app.ok()) {
            m_environment.runner->report(app.error());
            return;
        }
        shown.app = std::move(app).value();
    }
    // The stored top results are looked up by the suggestion's term and storefront code, not by
    // its id.
    auto topApps = TopAppsWriter::existing(shown.suggestion.term, shown.suggestion.storefrontCode, context);
    if (!topApps.ok()) {
        m_environment.runner->report(topApps.error());
        return;
    }
    shown.topApps = std::move(topApps).value();
    // An app with an empty competitorIDs list leaves the vector empty, and show then hides the
    // competitor section.
    if (shown.app && !shown.app->competitorIDs.isEmpty()) {
        auto competitors = shown.app->competitors(context);
        if (!competitors.ok()) {
            m_environment.runner->report(competitors.error());
            return;
        }
        shown.competitors = std::move(competitors).value();
    }
    // build runs once, after the first fully successful read, so a failed or missing first read
    // leaves no half-filled widgets.
    if (!m_body)
        build();
    show(shown);
}

void SuggestionDetailView::build() {
    // m_body is handed to the scroll area at the end of build; the member widgets created here
    // live as long as it does, and show only updates them.
    m_body = new QWidget;
    fillWithBase(m_body);
    auto *stack = new QVBoxLayout(m_body);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    // Header: the term, its market and the close button; then the two actions.
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(8);
    // The term wraps at its blanks, and inside a word wider than the column.
    m_term = new SelectableText(QString(), TypeScale::heading(), PaletteRole::Ink);
    m_term->setObjectName(QStringLiteral("suggestionDetail.term"));
    m_term->setHeading();
    // The term sits at index 0 of the title row; show inserts the storefront label at index 1,
    // between the term and the stretch, so this order must not change.
    m_titleRow->addWidget(m_term, 0);
    m_titleRow->addStretch(1);
    m_titleRow->addSpacing(8);
    // With an empty close action there is no close button, and closeButton() returns null.
    if (m_closeAction) {
        auto *close = new CloseDetailButton(m_closeAction);
        close->setObjectName(QStringLiteral("suggestionDetail.close"));
        m_close = close;
        m_titleRow->addWidget(close);
    }
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto *trackButton = new StyledButton(tr("Track keyword"), ButtonStyle::primary);
    trackButton->setObjectName(QStringLiteral("suggestionDetail.track"));
    connect(trackButton, &QAbstractButton::clicked, this, [this] {
        if (m_trackAction)
            m_trackAction();
    });
    auto *analyzeButton = new StyledButton(tr("Analyze"), ButtonStyle::secondary);
    analyzeButton->setObjectName(QStringLiteral("suggestionDetail.analyze"));
    // The initial state matches the constructor's metrics handler: disabled while the service
    // runs, enabled when there is no metrics service.
    analyzeButton->setEnabled(!(m_environment.metrics && m_environment.metrics->isRunning()));
    connect(analyzeButton, &QAbstractButton::clicked, this, [this] {
        if (m_analyzeAction)
            m_analyzeAction();
    });
    m_track = trackButton;
    m_analyze = analyzeButton;
    actions->addWidget(trackButton);
    actions->addWidget(analyzeButton);
    actions->addStretch(1);
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    header->addLayout(m_titleRow);
    header->addLayout(actions);
    stack->addLayout(header);

    // Numbers.
    auto [numbers, column] = sectionCard(tr("Numbers"), QStringLiteral("suggestionDetail.numbers"));
    const struct {
        QString label;
        PaletteRole tint;
        bool banded;
        QString caption;
    } metrics[] = {
        {tr("Popularity"), PaletteRole::Brass, false,
         tr("Popularity is an estimate from App Store search suggestions; no search volume is published.")},
        {tr("Difficulty"), PaletteRole::Warning, false,
         tr("Difficulty comes from the ratings, age and titles of the current top 10.")},
        {tr("Opportunity"), PaletteRole::Success, true,
         tr("Opportunity = popularity \u00D7 headroom, boosted when you already rank 11\u201330.")},
    };
    // The three entries map, in order, to m_metricBars[0..2], which show fills as popularity,
    // difficulty and opportunity; only the banded entry creates m_band.
    for (const auto &metric : metrics) {
        auto *group = new QVBoxLayout;
        group->setSpacing(4);
        PillBadge *badge = nullptr;
        if (metric.banded) {
            badge = new PillBadge(QString(), PillBadge::Tone::neutral);
            badge->setObjectName(QStringLiteral("suggestionDetail.band"));
            m_band = badge;
        }
        auto *bar = new MetricBar(std::nullopt, metric.tint, 96, false);
        m_metricBars << bar;
        group->addLayout(metricRow(metric.label, bar, badge));
        group->addWidget(wrapping(metric.caption, TypeScale::caption(), PaletteRole::Muted));
        column->addLayout(group);
    }
    column->addWidget(new Divider);
    auto *rankRow = new QHBoxLayout;
    rankRow->addWidget(new TextLabel(tr("Your rank"), TypeScale::body(), PaletteRole::Ink));
    rankRow->addStretch(1);
    // The rank text starts empty and is filled by show, which also switches its colour between Ink
    // and Muted.
    m_rank = new TextLabel(QString(), TypeScale::numeric(), PaletteRole::Muted);
    m_rank->setObjectName(QStringLiteral("suggestionDetail.rank"));
    rankRow->addWidget(m_rank);
    column->addLayout(rankRow);

    // m_competitors wraps the count row and the caption, so show can hide both with one call when
    // the app has chosen no competitors.
    m_competitors = new QWidget;
    auto *group = new QVBoxLayout(m_competitors);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new TextLabel(tr("Competitors here"), TypeScale::body(), PaletteRole::Ink));
    countRow->addStretch(1);
    m_competitorsCount = new TextLabel(QString(), TypeScale::numeric(), PaletteRole::Muted);
    m_competitorsCount->setObjectName(QStringLiteral("suggestionDetail.competitorsCount"));
    countRow->addWidget(m_competitorsCount);
    group->addLayout(countRow);
    // The competitors' names as stored: it wraps at its blanks, and inside a
    // name wider than the column. Selected with the mouse, out of the tab chain.
    m_competitorsCaption = new SelectableText(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_competitorsCaption->setHeading();
    m_competitorsCaption->setObjectName(QStringLiteral("suggestionDetail.competitorsCaption"));
    group->addWidget(m_competitorsCaption);
    column->addWidget(m_competitors);
    stack->addWidget(numbers);

    // The stored top results.
    m_topApps = new TopAppsCard({}, 0, std::nullopt, m_clock);
    stack->addWidget(m_topApps);

    // What makes it hard.
    auto [card, hard] = sectionCard(tr("What makes it hard"), QStringLiteral("suggestionDetail.breakdown"));
    // These four labels must stay in the order of the breakdown parts in show: rating strength,
    // title match share, maturity, breadth.
    for (const QString &label : {tr("Ratings of the top 10"), tr("Top 10 with the term in the title"),
                                 tr("Age of the top 10"), tr("Apps competing for the term")}) {
        auto *bar = new MetricBar(std::nullopt, PaletteRole::Warning, 48, false);
        m_breakdownBars << bar;
        hard->addLayout(metricRow(label, bar, nullptr, true));
    }
    // The whole card is kept so show can hide it when the suggestion has no stored breakdown.
    m_breakdown = card;
    stack->addWidget(card);

    // Where it came from.
    auto [origin, from] = sectionCard(tr("Where it came from"), QStringLiteral("suggestionDetail.origin"));
    m_sources = new SuggestionSourceBadges;
    from->addWidget(m_sources, 0, Qt::AlignLeft);
    m_autocomplete = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    from->addWidget(m_autocomplete);
    m_found = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_found->setObjectName(QStringLiteral("suggestionDetail.found"));
    // The relative "Found" text is re-rendered through showFound, which reads m_discoveredAt; show
    // sets that field before its first render.
    RelativeDate::keepCurrent(m_found, [this] { showFound(); });
    from->addWidget(m_found);
    stack->addWidget(origin);
    stack->addStretch(1);
    // setWidget is called last, once the layout is complete; with widget resizing on, the body
    // follows the viewport width.
    setWidget(m_body);
}

void SuggestionDetailView::show(const Shown &shown) {
    const KeywordSuggestion &suggestion = shown.suggestion;
    const std::optional<TrackedApp> &app = shown.app;
    const std::optional<TermTopApps> &topApps = shown.topApps;

    m_term->setText(suggestion.term);
    // The storefront label is rebuilt only when none exists yet or the code differs from the one
    // shown, so routine reloads leave it alone; deleting the old widget also takes it out of the
    // title row.
    if (!m_storefront || m_storefrontCode != suggestion.storefrontCode) {
        delete m_storefront;
        const auto market = ResearchRows::storefront(suggestion.storefrontCode);
        m_storefront = new StorefrontLabel(market.flag(), suggestion.storefrontCode,
                                           AppStoreClient::countryName(suggestion.storefrontCode));
        m_storefrontCode = suggestion.storefrontCode;
        m_titleRow->insertWidget(1, m_storefront);
    }

    const std::optional<int> opp = opportunity(suggestion);
    // Indexes follow the metrics table in build: 0 popularity, 1 difficulty, 2 opportunity; absent
    // values reach the bars as nullopt.
    m_metricBars[0]->setValue(asInt(suggestion.popularity));
    m_metricBars[1]->setValue(asInt(suggestion.difficulty));
    m_metricBars[2]->setValue(opp);
    // The band badge is hidden when scoreBandLabel gives no label for the opportunity; its text
    // and tone change only while it is shown.
    const auto band = scoreBandLabel(opp);
    m_band->setVisible(band.has_value());
    if (band) {
        m_band->setText(*band);
        m_band->setTone(PillBadge::Tone(bandTone(opp)));
    }
    m_rank->setText(rankText(suggestion));
    m_rank->setColorRole(suggestion.isPositionChecked() ? PaletteRole::Ink : PaletteRole::Muted);

    // chosen is the app's competitor id list, empty without an app; the section is visible only
    // when that list is non-empty.
    const QList<qint64> chosen = app ? app->competitorIDs : QList<qint64>();
    m_competitors->setVisible(!chosen.isEmpty());
    if (!chosen.isEmpty()) {
        const auto present = competitorsPresent(shown.competitors, topApps, app->adamID);
        // Example: two of five chosen competitors found in the stored list shows "2/5" in Ink,
        // while none shows "0/5" in Muted. The numerator counts named competitors found, the
        // denominator counts chosen ids.
        m_competitorsCount->setText(QStringLiteral("%1/%2").arg(present.size()).arg(chosen.size()));
        m_competitorsCount->setColorRole(present.isEmpty() ? PaletteRole::Muted : PaletteRole::Ink);
        m_competitorsCaption->setText(competitorsCaption(topApps, present));
    }

    // Without stored results the card gets an empty list and no fetch time; without an app the own
    // id passed is 0.
    m_topApps->setContent(topApps ? topApps->entries : std::vector<TopAppEntry>{}, app ? app->adamID : 0,
                          topApps ? std::optional<QDateTime>(topApps->fetchedAt) : std::nullopt);

    const auto breakdown = suggestion.difficultyBreakdown();
    m_breakdown->setVisible(breakdown.has_value());
    if (breakdown) {
        // The order matches the four labels created in build, and asInt clamps each part before it
        // reaches its bar.
        const qint64 parts[] = {breakdown->ratingStrength, breakdown->titleMatchShare, breakdown->maturity,
                                breakdown->breadth};
        for (int i = 0; i < 4; ++i)
            m_breakdownBars[i]->setValue(asInt(parts[i]));
    }

    const auto sources = SuggestionPresentation::orderedSources(suggestion.sources());
    // Sources are replaced only when the ordered list has changed, so an unchanged reload does not
    // reset the badges.
    if (sources != m_sources->sources())
        m_sources->setSources(sources);
    const auto caption = SuggestionPresentation::autocompleteCaption(suggestion.autocompleteRank);
    // When autocompleteCaption gives nothing for the stored rank, the caption is hidden and its
    // text cleared.
    m_autocomplete->setVisible(caption.has_value());
    m_autocomplete->setText(caption.value_or(QString()));
    m_discoveredAt = suggestion.discoveredAt;
    showFound();
}

void SuggestionDetailView::showFound() {
    // Called by show and by the relative-date refresher, it renders m_discoveredAt against the
    // injected clock, so a test clock controls the text.
    m_found->setText(tr("Found %1").arg(RelativeDate::format(m_discoveredAt, m_clock->now())));
}

QString SuggestionDetailView::rankShown() const {
    // Before build, m_rank is null and an empty string is returned.
    return m_rank ? m_rank->text() : QString();
}

std::optional<QString> SuggestionDetailView::competitorsCount() const {
    // isHidden reflects the explicit hide done by show, not whether the pane is on screen, so the
    // answer holds even for a pane never shown. nullopt means the section is hidden or not yet
    // built.
    return m_competitors && !m_competitors->isHidden() ? std::optional<QString>(m_competitorsCount->text())
                                                       : std::nullopt;
}

std::optional<QString> SuggestionDetailView::competitorsCaptionShown() const {
    return m_competitors && !m_competitors->isHidden() ? std::optional<QString>(m_competitorsCaption->text())
                                                       : std::nullopt;
}

bool SuggestionDetailView::showsBreakdown() const {
    // True only once the pane is built and while the suggestion has a stored breakdown.
    return m_breakdown && !m_breakdown->isHidden();
}

std::optional<QString> SuggestionDetailView::bandShown() const {
    // nullopt before build, or while the band is hidden because no band label applies.
    return m_band && !m_band->isHidden() ? std::optional<QString>(m_band->text()) : std::nullopt;
}

} // namespace Vemra
