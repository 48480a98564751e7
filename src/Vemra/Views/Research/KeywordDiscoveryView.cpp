#include "Vemra/Views/Research/KeywordDiscoveryView.h"

#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/CheckBoxStyle.h"
#include "Vemra/Views/Components/DisclosureRow.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Keywords/KeywordViewSupport.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Research/LinearProgress.h"
#include "Vemra/Views/Research/SuggestionPresentation.h"
#include "Vemra/Views/Research/SuggestionSourceBadges.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "Platform/Text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

QStringList KeywordDiscoveryView::Candidates::newTerms() const {
    QStringList terms;
    for (const KeywordSuggestion &suggestion : fresh)
        terms << suggestion.term;
    return terms;
}

KeywordDiscoveryView::Candidates KeywordDiscoveryView::candidates(const std::vector<KeywordSuggestion> &suggestions,
                                                                   const QString &storefrontCode,
                                                                   const QSet<QString> &trackedTerms) {
    Candidates result;
    for (const KeywordSuggestion &suggestion : suggestions)
        if (suggestion.storefrontCode == storefrontCode && !suggestion.isDismissed)
            result.all.push_back(suggestion);
    std::stable_sort(result.all.begin(), result.all.end(), [](const KeywordSuggestion &a, const KeywordSuggestion &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return Platform::Text::compareScalarOrder(a.term, b.term) < 0;
    });
    for (const KeywordSuggestion &suggestion : result.all) {
        if (trackedTerms.contains(suggestion.term))
            result.tracked.push_back(suggestion);
        else if (suggestion.isBrandLike)
            result.folded.push_back(suggestion);
        else
            result.fresh.push_back(suggestion);
    }
    return result;
}

void KeywordDiscoveryView::preselect(const Candidates &candidates, QSet<QString> &seen, QSet<QString> &selected) {
    for (const KeywordSuggestion &suggestion : candidates.fresh) {
        if (seen.contains(suggestion.term))
            continue;
        seen.insert(suggestion.term);
        if (selected.size() > preselectLimit - 1)
            continue;   // seen, and stays unticked
        if (suggestion.score >= preselectScore ||
            suggestion.sources().contains(KeywordDiscovery::CandidateSource::title))
            selected.insert(suggestion.term);
    }
}

KeywordDiscoveryView::KeywordDiscoveryView(const VemraEnvironment &environment, PersistentID appID,
                                           AppStoreClient::Storefront storefront, std::function<void()> onTracked,
                                           QWidget *parent)
    : QDialog(parent), m_environment(environment), m_appID(appID), m_storefront(std::move(storefront)),
      m_onTracked(std::move(onTracked)) {
    setObjectName(QStringLiteral("keywordDiscovery"));
    setWindowTitle(tr("Suggested keywords"));
    setWindowModality(Qt::WindowModal);
    fillWithBase(this);
    setFixedWidth(640);
    if (auto app = m_environment.container->mainContext().fetch<TrackedApp>(appID); app.ok())
        m_app = *app;

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new TextLabel(tr("Suggested keywords"), TypeScale::title(), PaletteRole::Ink));
    m_subtitle = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_subtitle->setObjectName(QStringLiteral("keywordDiscovery.subtitle"));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    header->addSpacing(8);
    m_picker = new StorefrontPicker(m_storefront, tr("Country"),
                                    m_app ? m_app->markets() : QList<AppStoreClient::Storefront>());
    m_picker->setLabelHidden(true);
    connect(m_picker, &StorefrontPicker::selectionWritten, this, &KeywordDiscoveryView::setStorefront);
    header->addWidget(m_picker, 0, Qt::AlignTop);
    stack->addLayout(header);

    // Status line: progress, the last problem, or the invitation.
    m_progressLine = new QWidget;
    auto *progress = new QHBoxLayout(m_progressLine);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_progress = new LinearProgress(120);
    progress->addWidget(m_progress);
    m_progressText = new TextLabel(QString(), TypeScale::callout(), PaletteRole::Muted);
    m_progressText->setObjectName(QStringLiteral("keywordDiscovery.progress"));
    progress->addWidget(m_progressText);
    progress->addStretch(1);
    stack->addWidget(m_progressLine);
    m_errorLine = new QWidget;
    auto *error = new QHBoxLayout(m_errorLine);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(8);
    auto *warning = new QLabel;
    warning->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), Symbols::pixelSize(12),
                                       Palette::color(PaletteRole::Warning), SymbolWeight::semibold));
    error->addWidget(warning);
    m_errorText = new TextLabel(QString(), TypeScale::callout(), PaletteRole::Ink);
    m_errorText->setObjectName(QStringLiteral("keywordDiscovery.error"));
    m_errorText->setWordWrap(true);
    error->addWidget(m_errorText, 1);
    stack->addWidget(m_errorLine);
    m_invitation = new TextLabel(tr("Pick the searches worth watching. Vemra checks their rank every day."),
                                 TypeScale::callout(), PaletteRole::Muted);
    stack->addWidget(m_invitation);

    // The candidates.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("keywordDiscovery.list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFixedHeight(320);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The card's Surface shows through the list.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setObjectName(QStringLiteral("keywordDiscoveryViewport"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("QWidget#keywordDiscoveryViewport { background: transparent; }"));
    auto *card = new Card(m_scroll, 8);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stack->addWidget(card);
    stack->addStretch(1);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch(1);
    auto *notNow = new StyledButton(tr("Not now"), ButtonStyle::secondary);
    notNow->setObjectName(QStringLiteral("keywordDiscovery.notNow"));
    notNow->setAutoDefault(false);
    connect(notNow, &QAbstractButton::clicked, this, &QDialog::reject);
    m_notNow = notNow;
    footer->addWidget(notNow);
    auto *trackButton = new StyledButton(QString(), ButtonStyle::primary);
    trackButton->setObjectName(QStringLiteral("keywordDiscovery.track"));
    trackButton->setDefault(true);
    connect(trackButton, &QAbstractButton::clicked, this, &KeywordDiscoveryView::track);
    m_trackButton = trackButton;
    footer->addWidget(trackButton);
    stack->addLayout(footer);

    connect(&m_environment.container->mainContext(), &ModelContext::didSave, this, [this](RecordTypes types) {
        if (types & (RecordType::KeywordSuggestion | RecordType::Keyword | RecordType::TrackedApp))
            rebuild();
    });
    DiscoveryService &discovery = *m_environment.discovery;
    for (auto signal : {&DiscoveryService::completedRequestsChanged, &DiscoveryService::totalRequestsChanged,
                        &DiscoveryService::lastErrorChanged})
        connect(&discovery, signal, this, &KeywordDiscoveryView::refreshStatus);
    connect(&discovery, &DiscoveryService::activeAppIDChanged, this, &KeywordDiscoveryView::rebuild);
    rebuild();
    discoverIfNeeded();
}

void KeywordDiscoveryView::discoverIfNeeded() {
    if (m_app)
        m_environment.discovery->discoverIfNeeded(*m_app, m_storefront.code());
}

void KeywordDiscoveryView::setStorefront(const AppStoreClient::Storefront &storefront) {
    if (storefront.code() == m_storefront.code())
        return;
    m_storefront = storefront;
    m_picker->setSelection(storefront);
    m_environment.discovery->cancel(m_appID);
    m_selected.clear();
    m_seen.clear();
    m_lastNewTerms.reset();
    rebuild();
    discoverIfNeeded();
}

void KeywordDiscoveryView::setSelected(const QString &term, bool selected) {
    if (selected)
        m_selected.insert(term);
    else
        m_selected.remove(term);
    refreshFooter();
}

QString KeywordDiscoveryView::subtitleText() const {
    return m_subtitle->text();
}

QString KeywordDiscoveryView::statusText() const {
    if (!m_progressLine->isHidden())
        return m_progressText->text();
    if (!m_errorLine->isHidden())
        return m_errorText->text();
    return m_invitation->text();
}

QCheckBox *KeywordDiscoveryView::checkBox(const QString &term) const {
    for (QCheckBox *box : findChildren<QCheckBox *>())
        if (box->property("term").toString() == term)
            return box;
    return nullptr;
}

void KeywordDiscoveryView::rebuild() {
    ModelContext &context = m_environment.container->mainContext();
    auto app = context.fetch<TrackedApp>(m_appID);
    if (!app.ok()) {
        m_environment.runner->report(app.error());
        return;
    }
    m_app = *app;
    std::vector<KeywordSuggestion> suggestions;
    m_trackedTerms.clear();
    if (m_app) {
        auto stored = m_app->suggestions(context);
        auto tracked = m_app->trackedTerms(context, m_storefront.code());
        if (!stored.ok() || !tracked.ok()) {
            m_environment.runner->report(stored.ok() ? tracked.error() : stored.error());
            return;
        }
        suggestions = std::move(*stored);
        m_trackedTerms = *tracked;
    }
    m_candidates = candidates(suggestions, m_storefront.code(), m_trackedTerms);
    const QStringList newTerms = m_candidates.newTerms();
    if (!m_lastNewTerms || *m_lastNewTerms != newTerms) {
        preselect(m_candidates, m_seen, m_selected);
        m_lastNewTerms = newTerms;
    }

    m_subtitle->setText(tr("%1 \u00B7 %2 candidates, %3 new")
                            .arg(m_app ? m_app->name : QString())
                            .arg(m_candidates.all.size())
                            .arg(m_candidates.fresh.size() + m_candidates.folded.size()));

    // The list, built anew (the scroll position is kept).
    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_list = new QWidget;
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(8, 0, 8, 0);
    list->setSpacing(0);
    m_foldedRow = m_trackedRow = nullptr;
    if (m_candidates.all.empty() && !m_environment.discovery->isDiscovering(m_appID)) {
        auto *empty = new TextLabel(
            tr("Nothing to suggest yet. Run a discovery from the research tab, or add keywords by hand."),
            TypeScale::body(), PaletteRole::Muted);
        empty->setObjectName(QStringLiteral("keywordDiscovery.empty"));
        empty->setWordWrap(true);
        empty->setContentsMargins(12, 12, 12, 12);
        list->addWidget(empty);
    }
    if (!m_candidates.fresh.empty()) {
        auto *section = new QHBoxLayout;
        section->setContentsMargins(0, 4, 0, 4);
        section->setSpacing(4);
        section->addWidget(new TextLabel(tr("New"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
        section->addWidget(new TextLabel(QLocale().toString(qint64(m_candidates.fresh.size())), TypeScale::caption(),
                                         PaletteRole::Muted));
        section->addStretch(1);
        list->addLayout(section);
        for (const KeywordSuggestion &suggestion : m_candidates.fresh)
            list->addWidget(candidateRow(suggestion, false));
    }
    const auto addGroup = [&](const std::vector<KeywordSuggestion> &group, const QString &title, bool &shows,
                              bool isTracked, const QString &name) -> DisclosureRow * {
        if (group.empty())
            return nullptr;
        auto *row = new DisclosureRow(title, shows, [this, group, isTracked] { return groupContent(group, isTracked); });
        row->setObjectName(name);
        connect(row, &DisclosureRow::expandedChanged, this, [&shows](bool expanded) { shows = expanded; });
        connect(row, &DisclosureRow::expanded, this, [this, row] {
            m_scroll->verticalScrollBar()->setValue(row->y());
        });
        list->addWidget(row);
        return row;
    };
    m_foldedRow = addGroup(m_candidates.folded,
                           m_candidates.folded.size() == 1 ? tr("1 product name")
                                                           : tr("%1 product names").arg(m_candidates.folded.size()),
                           m_showsFolded, false, QStringLiteral("folded"));
    m_trackedRow = addGroup(m_candidates.tracked, tr("Already in your list (%1)").arg(m_candidates.tracked.size()),
                            m_showsTracked, true, QStringLiteral("tracked"));
    list->addStretch(1);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);   // setWidget() turns it on: the card's Surface shows through
    m_scroll->verticalScrollBar()->setValue(scrolled);

    refreshStatus();
    refreshFooter();
}

QWidget *KeywordDiscoveryView::groupContent(const std::vector<KeywordSuggestion> &suggestions, bool isTracked) {
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const KeywordSuggestion &suggestion : suggestions)
        layout->addWidget(candidateRow(suggestion, isTracked));
    return content;
}

QWidget *KeywordDiscoveryView::candidateRow(const KeywordSuggestion &suggestion, bool isTracked) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("keywordDiscovery.row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto *box = new QCheckBox;
    applyCheckBoxLook(box);
    box->setProperty("term", suggestion.term);
    box->setAccessibleName(suggestion.term);
    box->setChecked(m_selected.contains(suggestion.term));
    box->setEnabled(!isTracked);
    connect(box, &QCheckBox::toggled, this, [this, term = suggestion.term](bool on) { setSelected(term, on); });
    layout->addWidget(box);
    auto *term = new TextLabel(suggestion.term, TypeScale::body(), isTracked ? PaletteRole::Muted : PaletteRole::Ink);
    term->setTextFormat(Qt::PlainText);
    term->setBuddy(box);
    layout->addWidget(term);
    layout->addWidget(new SuggestionSourceBadges(SuggestionPresentation::orderedSources(suggestion.sources())));
    if (const auto caption = SuggestionPresentation::autocompleteCaption(suggestion.autocompleteRank))
        layout->addWidget(new TextLabel(*caption, TypeScale::caption(), PaletteRole::Muted));
    if (isTracked)
        layout->addWidget(new PillBadge(tr("tracked"), PillBadge::Tone::neutral));
    layout->addStretch(1);
    return row;
}

void KeywordDiscoveryView::refreshStatus() {
    const DiscoveryService &discovery = *m_environment.discovery;
    const auto progress = discovery.progress(m_appID);
    const auto error = discovery.lastError();
    m_progressLine->setVisible(progress.has_value());
    m_errorLine->setVisible(!progress && error);
    m_invitation->setVisible(!progress && !error);
    if (progress) {
        m_progress->setValue(discovery.fraction());
        m_progressText->setText(tr("Checking search %1 of %2\u2026").arg(progress->first).arg(progress->second));
    }
    if (error)
        m_errorText->setText(*error);
}

void KeywordDiscoveryView::refreshFooter() {
    const qsizetype count = m_selected.size();
    m_trackButton->setText(count == 1 ? tr("Track 1 keyword") : tr("Track %1 keywords").arg(count));
    m_trackButton->setEnabled(count > 0);
}

void KeywordDiscoveryView::track() {
    if (m_app) {
        std::vector<KeywordSuggestion> picked;
        for (const KeywordSuggestion &suggestion : m_candidates.all)
            if (m_selected.contains(suggestion.term) && !m_trackedTerms.contains(suggestion.term))
                picked.push_back(suggestion);
        const std::vector<Keyword> created =
            picked.empty() ? std::vector<Keyword>() : m_environment.discovery->track(picked, *m_app);
        if (!created.empty()) {
            if (m_environment.analytics)
                m_environment.analytics->track(AnalyticsEventName::keywordsAdded,
                                               {{QStringLiteral("count"), qint64(created.size())},
                                                {QStringLiteral("source"), QStringLiteral("discovery")}});
            if (m_onTracked)
                m_onTracked();
            m_environment.runner->refresh(created);
        }
    }
    accept();
}

} // namespace Vemra
