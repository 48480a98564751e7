/*
 * Runs the modal sheet of keyword suggestions for one tracked app in one storefront. The
 * constructor lays out a fixed set of widgets once. rebuild() then reads the app's suggestions and
 * keywords through reload(), and show() groups them with candidates(), ticks some with preselect()
 * and brings the row layouts up to date with syncRows(). Later saves reach follow() through the
 * StoreChangeBatch, which reads only the named records when it can and otherwise calls rebuild();
 * discovery signals drive refreshStatus() and refreshEmptyNote(). Ticks live in m_selected, keyed
 * by term, and track() hands the ticked, untracked candidates to the discovery service.
 */
#include "Vemra/Views/Research/KeywordDiscoveryView.h"

#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/CheckBoxStyle.h"
#include "Vemra/Views/Components/DisclosureRow.h"
#include "Vemra/Views/Components/FittingScrollArea.h"
#include "Vemra/Views/Components/NamedReads.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Research/LinearProgress.h"
#include "Vemra/Views/Components/SuggestionPresentation.h"
#include "Vemra/Views/Research/SuggestionSourceBadges.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "Platform/Text.h"

#include <QCheckBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace {

// A problem in words: "exclamationmark.triangle" (12 semibold, Warning) and the
// text (callout, Ink, plain).
QWidget *warningLine(TextLabel **text) {
    // Returns the row and hands its text label back through the out-parameter, so the caller can
    // set and style the text later; the label takes all extra width beside the fixed icon.
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *warning = new QLabel;
    warning->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), Symbols::pixelSize(12),
                                       Palette::color(PaletteRole::Warning), SymbolWeight::semibold));
    layout->addWidget(warning);
    *text = new TextLabel(QString(), TypeScale::callout(), PaletteRole::Ink);
    (*text)->setTextFormat(Qt::PlainText);
    layout->addWidget(*text, 1);
    return line;
}

} // namespace

// The fresh group's terms in candidate order; show() compares this list with the previous one to
// decide whether preselection runs again.
QStringList KeywordDiscoveryView::Candidates::newTerms() const {
    QStringList terms;
    for (const KeywordSuggestion &suggestion : fresh)
        terms << suggestion.term;
    return terms;
}

// Keeps suggestions of the given storefront code that are not dismissed, sorts them, then puts
// each into exactly one of tracked, folded or fresh. Tracked is checked first, so a tracked
// brand-like term lands in tracked. Example: scores 7 "b", 7 "a", 3 "c" sort as "a", "b", "c";
// with "b" tracked and "c" brand-like, fresh holds only "a".
KeywordDiscoveryView::Candidates KeywordDiscoveryView::candidates(const std::vector<KeywordSuggestion> &suggestions,
                                                                   const QString &storefrontCode,
                                                                   const QSet<QString> &trackedTerms) {
    Candidates result;
    for (const KeywordSuggestion &suggestion : suggestions)
        if (suggestion.storefrontCode == storefrontCode && !suggestion.isDismissed)
            result.all.push_back(suggestion);
    // stable_sort keeps the input order of suggestions that tie on both score and term.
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

// A fresh term is marked seen on its first visit, so a term unticked by hand is never ticked again
// by a later call. The limit test counts every entry of selected, hand ticks included. Example
// with preselectLimit 8: with 7 already ticked, one more qualifying term is ticked, and every
// later term is only marked seen.
void KeywordDiscoveryView::preselect(const Candidates &candidates, QSet<QString> &seen, QSet<QString> &selected) {
    for (const KeywordSuggestion &suggestion : candidates.fresh) {
        if (seen.contains(suggestion.term))
            continue;
        seen.insert(suggestion.term);
        if (selected.size() > preselectLimit - 1)
            continue;   // seen, and stays unticked
        // A title source qualifies a term whatever its score.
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
    // A failed fetch leaves m_app empty here, so the picker offers no markets; reload() in
    // rebuild() below fetches the app again.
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
    // Writes from the picker come back through setStorefront(), which ignores a storefront with
    // the code already shown.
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
    m_errorLine = warningLine(&m_errorText);
    m_errorText->setObjectName(QStringLiteral("keywordDiscovery.error"));
    m_errorText->setWordWrap(true);
    stack->addWidget(m_errorLine);
    m_invitation = new TextLabel(tr("Pick the searches worth watching. Vemra checks their rank every day."),
                                 TypeScale::callout(), PaletteRole::Muted);
    stack->addWidget(m_invitation);

    // The candidates.
    // A short list takes its own height and the sheet closes up around it; a long one scrolls at 320.
    auto *scroll = new FittingScrollArea(320);
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("keywordDiscovery.list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The card's Surface shows through the list.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setObjectName(QStringLiteral("keywordDiscoveryViewport"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("QWidget#keywordDiscoveryViewport { background: transparent; }"));
    // The card holds the scroll area and keeps a fixed vertical size, so the stretch below takes
    // any spare height.
    auto *card = new Card(m_scroll, 8);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stack->addWidget(card);
    stack->addStretch(1);

    // The list: the empty note, "New" with its rows, the two folded groups.
    // Built once; rebuild() updates it in place.
    m_list = new QWidget;
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(8, 0, 8, 0);
    list->setSpacing(0);
    auto *empty =
        new TextLabel(tr("Nothing to suggest yet. Run a discovery from the research tab, or add keywords by hand."),
                      TypeScale::body(), PaletteRole::Muted);
    empty->setObjectName(QStringLiteral("keywordDiscovery.empty"));
    empty->setWordWrap(true);
    empty->setContentsMargins(12, 12, 12, 12);
    m_empty = empty;
    list->addWidget(empty);
    m_newHeader = new QWidget;
    auto *section = new QHBoxLayout(m_newHeader);
    section->setContentsMargins(0, 4, 0, 4);
    section->setSpacing(4);
    section->addWidget(new TextLabel(tr("New"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
    m_newCount = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    section->addWidget(m_newCount);
    section->addStretch(1);
    list->addWidget(m_newHeader);
    auto *fresh = new QWidget;
    m_freshRows = new QVBoxLayout(fresh);
    m_freshRows->setContentsMargins(0, 0, 0, 0);
    m_freshRows->setSpacing(0);
    list->addWidget(fresh);
    // The open flags are passed by reference and written on each expandedChanged, so they must
    // outlive the rows; they are members of this dialog. The tracked group passes isTracked true,
    // so its checkboxes are disabled.
    m_foldedRow = makeGroup(QStringLiteral("folded"), m_showsFolded, false, &Candidates::folded);
    list->addWidget(m_foldedRow);
    m_trackedRow = makeGroup(QStringLiteral("tracked"), m_showsTracked, true, &Candidates::tracked);
    list->addWidget(m_trackedRow);
    list->addStretch(1);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);   // setWidget() turns it on: the card's Surface shows through
    // When the list's fitted height changes, the layout is activated and the dialog resized around
    // it, but only while the dialog is visible.
    connect(scroll, &FittingScrollArea::heightFitted, this, [this] {
        if (isVisible()) {
            layout()->activate();
            adjustSize();
        }
    });

    // Footer: why the last "Track" stored nothing (while it is so), then the buttons.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_saveError = warningLine(&m_saveErrorText);
    m_saveError->setObjectName(QStringLiteral("keywordDiscovery.saveError"));
    m_saveError->hide();
    footer->addWidget(m_saveError, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    auto *notNow = new StyledButton(tr("Not now"), ButtonStyle::secondary);
    notNow->setObjectName(QStringLiteral("keywordDiscovery.notNow"));
    notNow->setAutoDefault(false);
    connect(notNow, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(notNow);
    // The text stays empty until refreshFooter() writes "Track N keywords" in show().
    auto *trackButton = new StyledButton(QString(), ButtonStyle::primary);
    trackButton->setObjectName(QStringLiteral("keywordDiscovery.track"));
    trackButton->setDefault(true);
    connect(trackButton, &QAbstractButton::clicked, this, &KeywordDiscoveryView::track);
    m_trackButton = trackButton;
    footer->addWidget(trackButton);
    stack->addLayout(footer);

    // Each batch of saved suggestions, keywords or tracked apps arrives at follow().
    m_saves = new StoreChangeBatch(m_environment.container->mainContext(),
                                   RecordTypes(RecordType::KeywordSuggestion) | RecordType::Keyword |
                                       RecordType::TrackedApp,
                                   this);
    connect(m_saves, &StoreChangeBatch::changed, this, &KeywordDiscoveryView::follow);
    DiscoveryService &discovery = *m_environment.discovery;
    // Any change to progress counts or the last error redraws the status line.
    for (auto signal : {&DiscoveryService::completedRequestsChanged, &DiscoveryService::totalRequestsChanged,
                        &DiscoveryService::lastErrorChanged})
        connect(&discovery, signal, this, &KeywordDiscoveryView::refreshStatus);
    connect(&discovery, &DiscoveryService::activeAppIDChanged, this, &KeywordDiscoveryView::refreshEmptyNote);
    // A ticket of its own lets setStorefront() withdraw only the discovery this sheet asked for.
    m_discoveryTicket = discovery.queue().newTicket();
    // rebuild() comes first because it reads m_app again, and discoverIfNeeded() does nothing
    // without an app.
    rebuild();
    discoverIfNeeded();
}

// The service gets the ticket, so a request queued here can be withdrawn later by this sheet.
void KeywordDiscoveryView::discoverIfNeeded() {
    if (m_app)
        m_environment.discovery->discoverIfNeeded(*m_app, m_storefront.code(), m_discoveryTicket);
}

void KeywordDiscoveryView::setStorefront(const AppStoreClient::Storefront &storefront) {
    // The same code returns early, keeping the ticks and the running discovery.
    if (storefront.code() == m_storefront.code())
        return;
    m_storefront = storefront;
    m_picker->setSelection(storefront);
    m_environment.discovery->withdraw(m_discoveryTicket);
    // Clearing m_seen and m_lastNewTerms makes the next show() preselect afresh among the new
    // storefront's terms.
    m_selected.clear();
    m_seen.clear();
    m_lastNewTerms.reset();
    rebuild();
    discoverIfNeeded();
}

// Ticks are kept by term, not by row, so a tick follows its term across rows and groups. Only the
// footer is refreshed here; a checkbox that disagrees is set in the next syncRows().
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

// Follows refreshStatus()'s order: progress comes before the error, and the error before the
// invitation. isHidden() tests the widget's own flag, so the answer holds while the dialog itself
// is not shown.
QString KeywordDiscoveryView::statusText() const {
    if (!m_progressLine->isHidden())
        return m_progressText->text();
    if (!m_errorLine->isHidden())
        return m_errorText->text();
    return m_invitation->text();
}

// Matches the "term" property that CandidateRow::set() writes. When two rows carry the same term,
// the first checkbox found is returned.
QCheckBox *KeywordDiscoveryView::checkBox(const QString &term) const {
    for (QCheckBox *box : findChildren<QCheckBox *>())
        if (box->property("term").toString() == term)
            return box;
    return nullptr;
}

namespace {

// One candidate: its checkbox, the term, the source badges, the hint rank and,
// when tracked, the "tracked" badge. It stays the row of one suggestion and is
// updated in place.
class CandidateRow : public QWidget {
public:
    // The id ties the row to one suggestion for reuse in syncRows(); every shown value is filled
    // in by set().
    explicit CandidateRow(PersistentID id) : m_id(id) {
        setObjectName(QStringLiteral("keywordDiscovery.row"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(8);
        m_box = new QCheckBox;
        applyCheckBoxLook(m_box);
        layout->addWidget(m_box);
        m_term = new TextLabel(QString(), TypeScale::body(), PaletteRole::Ink);
        m_term->setTextFormat(Qt::PlainText);
        layout->addWidget(m_term);
        m_badges = new SuggestionSourceBadges;
        layout->addWidget(m_badges);
        m_caption = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
        layout->addWidget(m_caption);
        m_tracked = new PillBadge(KeywordDiscoveryView::tr("tracked"), PillBadge::Tone::neutral);
        layout->addWidget(m_tracked);
        layout->addStretch(1);
    }

    PersistentID id() const { return m_id; }
    // Read from the property, so the toggled handler always gets the term set last.
    QString term() const { return m_box->property("term").toString(); }
    QCheckBox *box() const { return m_box; }

    // Every write is guarded by a comparison, so an unchanged row is not relaid or repainted. The
    // check change runs under a QSignalBlocker, so it does not call back into setSelected(). A
    // tracked row is disabled and muted.
    void set(const KeywordSuggestion &suggestion, bool isTracked, bool isSelected) {
        m_box->setProperty("term", suggestion.term);
        m_box->setAccessibleName(suggestion.term);
        if (m_box->isChecked() != isSelected) {
            const QSignalBlocker quiet(m_box);
            m_box->setChecked(isSelected);
        }
        m_box->setEnabled(!isTracked);
        if (m_term->text() != suggestion.term)
            m_term->setText(suggestion.term);
        m_term->setColorRole(isTracked ? PaletteRole::Muted : PaletteRole::Ink);
        const auto sources = SuggestionPresentation::orderedSources(suggestion.sources());
        if (m_badges->sources() != sources)
            m_badges->setSources(sources);
        // No rank gives no caption: the label's text becomes empty and the label is hidden.
        const auto caption = SuggestionPresentation::autocompleteCaption(suggestion.autocompleteRank);
        if (m_caption->text() != caption.value_or(QString()))
            m_caption->setText(caption.value_or(QString()));
        m_caption->setVisible(caption.has_value());
        m_tracked->setVisible(isTracked);
    }

private:
    PersistentID m_id;
    QCheckBox *m_box;
    TextLabel *m_term;
    SuggestionSourceBadges *m_badges;
    TextLabel *m_caption;
    PillBadge *m_tracked;
};

} // namespace

// All three reads must succeed before any member is touched, so a failure returns the error with
// the earlier state intact, except m_isCurrent, which stays false so that the next save reads
// everything. An app that is read fine but absent leaves m_app empty and all maps cleared.
std::optional<StoreError> KeywordDiscoveryView::reload() {
    m_isCurrent = false;   // until every read below succeeded
    ModelContext &context = m_environment.container->mainContext();
    auto app = context.fetch<TrackedApp>(m_appID);
    if (!app.ok())
        return app.error();
    std::vector<KeywordSuggestion> suggestions;
    std::vector<Keyword> keywords;
    if (*app) {
        auto stored = context.suggestions(m_appID, m_storefront.code());
        if (!stored.ok())
            return stored.error();
        auto tracked = context.keywords(m_appID, m_storefront.code());
        if (!tracked.ok())
            return tracked.error();
        suggestions = std::move(stored).value();
        keywords = std::move(tracked).value();
    }
    // Counts whole reads only when they succeed.
    ++m_fullReads;
    m_app = std::move(*app);
    m_stored.clear();
    // Dismissed suggestions are dropped here and in follow(), so m_stored never holds one.
    for (KeywordSuggestion &suggestion : suggestions)
        if (!suggestion.isDismissed)
            m_stored.insert_or_assign(suggestion.persistentID, std::move(suggestion));
    m_keywordTerms.clear();
    m_trackedCounts.clear();
    // Several keyword records can share a term, so a term counts as tracked until its count drops
    // to zero.
    for (const Keyword &keyword : keywords) {
        m_keywordTerms.insert(keyword.persistentID, keyword.term);
        ++m_trackedCounts[keyword.term];
    }
    // A whole read covers any batch left unread by an earlier failure.
    m_unread.reset();
    m_isCurrent = true;
    return std::nullopt;
}

void KeywordDiscoveryView::rebuild() {
    if (auto error = reload()) {
        m_environment.runner->report(*error);
        return;   // keep the list as it is
    }
    // A null renewed set makes syncRows() set every row again.
    show(nullptr);
}

// Merges this batch into any batch left unread after a failed read, so no change is lost. It falls
// back to a whole read when the state is not current, there is no app, the app itself changed, or
// any of the three types was saved without naming its records.
void KeywordDiscoveryView::follow(const StoreChanges &batch) {
    StoreChanges changes = m_unread.value_or(StoreChanges());
    changes.merge(batch);
    bool whole = !m_isCurrent || !m_app || changes.ids(RecordType::TrackedApp).contains(m_appID);
    for (RecordType type : {RecordType::TrackedApp, RecordType::Keyword, RecordType::KeywordSuggestion})
        whole = whole || !changes.isNamed(type);
    if (whole) {
        rebuild();
        return;
    }

    // The app's named suggestions and keywords, read into locals first.
    ModelContext &context = m_environment.container->mainContext();
    const QSet<PersistentID> none;
    // Suggestions are read only when the batch lists this app among the owners of changed
    // suggestions; otherwise the empty set reads nothing. Keywords are not read once the
    // suggestion read has failed.
    auto suggestions = readNamed<KeywordSuggestion>(
        context, changes.owners(RecordType::KeywordSuggestion).contains(m_appID)
                     ? changes.ids(RecordType::KeywordSuggestion) : none);
    auto keywords = readNamed<Keyword>(context, suggestions.ok() && changes.owners(RecordType::Keyword).contains(m_appID)
                                                    ? changes.ids(RecordType::Keyword) : none);
    if (!suggestions.ok() || !keywords.ok()) {
        m_unread = std::move(changes);
        m_environment.runner->report(!suggestions.ok() ? suggestions.error() : keywords.error());
        return;   // keep the list as it is; this save is read again with the next
    }
    m_unread.reset();
    // Counts each record read by id, present or absent.
    m_namedReads += int(suggestions->size() + keywords->size());

    // Then taken over: the rows of changed suggestions and of terms tracked or no longer tracked.
    QSet<PersistentID> renewed;
    const QString code = m_storefront.code();
    // What a candidate shows of its suggestion (a measurement changes none of it).
    const auto showsAlike = [](const KeywordSuggestion &a, const KeywordSuggestion &b) {
        return a.term == b.term && a.score == b.score && a.sourcesRaw == b.sourcesRaw &&
               a.autocompleteRank == b.autocompleteRank && a.isBrandLike == b.isBrandLike;
    };
    // A suggestion that is absent, belongs to another app or storefront, or is dismissed leaves
    // m_stored, and its row is renewed only if it had been there. A suggestion that is kept is
    // renewed only when something a row shows has changed.
    for (auto &[id, suggestion] : *suggestions) {
        if (suggestion && suggestion->appID == m_appID && suggestion->storefrontCode == code &&
            !suggestion->isDismissed) {
            const auto was = m_stored.find(id);
            if (was == m_stored.end() || !showsAlike(was->second, *suggestion))
                renewed.insert(id);
            m_stored.insert_or_assign(id, std::move(*suggestion));
        } else if (m_stored.erase(id)) {
            renewed.insert(id);
        }
    }
    QSet<QString> flipped;
    // Each keyword id moves its term's count. An unchanged id and term is skipped; otherwise the
    // old term loses one and the new term gains one, and a term whose count crosses zero is
    // flipped. Example: renaming the only keyword of "cam" to "camera" flips both terms.
    for (const auto &[id, keyword] : *keywords) {
        const bool isOurs = keyword && keyword->appID == m_appID && keyword->storefrontCode == code;
        const QString term = isOurs ? keyword->term : QString();
        const auto was = m_keywordTerms.constFind(id);
        if (was != m_keywordTerms.constEnd() && isOurs && *was == term)
            continue;
        if (was != m_keywordTerms.constEnd()) {
            if (--m_trackedCounts[*was] <= 0) {
                m_trackedCounts.remove(*was);
                flipped.insert(*was);
            }
            m_keywordTerms.erase(was);
        }
        if (isOurs) {
            m_keywordTerms.insert(id, term);
            if (++m_trackedCounts[term] == 1)
                flipped.insert(term);
        }
    }
    // A flipped term moves between groups, so every stored suggestion with that term gets its row
    // set again.
    if (!flipped.isEmpty())
        for (const auto &[id, suggestion] : m_stored)
            if (flipped.contains(suggestion.term))
                renewed.insert(id);
    if (!renewed.isEmpty())
        show(&renewed);
}

void KeywordDiscoveryView::show(const QSet<PersistentID> *renewed) {
    // m_trackedTerms is derived anew from the counts on every call, so it always matches
    // m_trackedCounts.
    m_trackedTerms.clear();
    for (auto it = m_trackedCounts.cbegin(); it != m_trackedCounts.cend(); ++it)
        m_trackedTerms.insert(it.key());
    std::vector<KeywordSuggestion> suggestions;
    suggestions.reserve(m_stored.size());
    for (const auto &[id, suggestion] : m_stored)
        suggestions.push_back(suggestion);
    m_candidates = candidates(suggestions, m_storefront.code(), m_trackedTerms);
    const QStringList newTerms = m_candidates.newTerms();
    // Preselection runs only when the fresh terms, or their order, differ from the last run;
    // m_seen keeps a term from being considered twice either way.
    if (!m_lastNewTerms || *m_lastNewTerms != newTerms) {
        preselect(m_candidates, m_seen, m_selected);
        m_lastNewTerms = newTerms;
    }

    // The "new" figure adds folded to fresh, so brand-like untracked terms count as new although
    // they sit in their own group. Example: 6 fresh, 1 folded and 3 tracked give "10 candidates, 7
    // new".
    m_subtitle->setText(tr("%1 \u00B7 %2, %3 new")
                            .arg(m_app ? m_app->name : QString(),
                                 Platform::Text::counted(qint64(m_candidates.all.size()), tr("candidate"),
                                                         tr("candidates")),
                                 QString::number(m_candidates.fresh.size() + m_candidates.folded.size())));

    // The list, in place: the scroll position, open groups and the rows that stay are kept.
    refreshEmptyNote();
    m_newHeader->setVisible(!m_candidates.fresh.empty());
    m_newCount->setText(QLocale().toString(qint64(m_candidates.fresh.size())));
    syncRows(m_freshRows, m_candidates.fresh, false, renewed);
    // A group without content only gets its title and visibility updated; makeGroup()'s factory
    // builds its rows from m_candidates when it opens.
    const auto syncGroup = [this, renewed](DisclosureRow *row, const QString &title,
                                           const std::vector<KeywordSuggestion> &group, bool isTracked) {
        row->setVisible(!group.empty());
        row->setTitle(title);
        if (QWidget *content = row->content())
            syncRows(static_cast<QVBoxLayout *>(content->layout()), group, isTracked, renewed);
    };
    syncGroup(m_foldedRow,
              Platform::Text::counted(m_candidates.folded.size(), tr("product name"), tr("product names")),
              m_candidates.folded, false);
    syncGroup(m_trackedRow, tr("Already in your list (%1)").arg(m_candidates.tracked.size()), m_candidates.tracked,
              true);

    refreshStatus();
    refreshFooter();
}

// The empty note stays hidden while a discovery for this app runs, and activeAppIDChanged
// re-evaluates it when that changes.
void KeywordDiscoveryView::refreshEmptyNote() {
    m_empty->setVisible(m_candidates.all.empty() && !m_environment.discovery->isDiscovering(m_appID));
}

// The member pointer picks the folded or tracked list out of m_candidates at the moment the group
// opens. Opening scrolls the list so that the group's top is at the top of the viewport.
DisclosureRow *KeywordDiscoveryView::makeGroup(const QString &name, bool &shows, bool isTracked,
                                               const std::vector<KeywordSuggestion> Candidates::*group) {
    // The content is made each time the group opens, from the candidates of that moment.
    auto *row = new DisclosureRow(QString(), shows, [this, isTracked, group]() -> QWidget * {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        syncRows(layout, m_candidates.*group, isTracked, nullptr);
        return content;
    });
    row->setObjectName(name);
    row->hide();
    connect(row, &DisclosureRow::expandedChanged, this, [&shows](bool expanded) { shows = expanded; });
    connect(row, &DisclosureRow::expanded, this, [this, row] { m_scroll->verticalScrollBar()->setValue(row->y()); });
    return row;
}

// Collects the current rows by id, then walks the suggestions, reusing or creating the row for
// each and placing it at its index. Rows still left in shown have no suggestion any more and are
// removed. With renewed null every row is set; otherwise only rows that are new, renewed or
// wrongly ticked are set.
void KeywordDiscoveryView::syncRows(QVBoxLayout *layout, const std::vector<KeywordSuggestion> &suggestions,
                                    bool isTracked, const QSet<PersistentID> *renewed) {
    QHash<PersistentID, CandidateRow *> shown;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *row = dynamic_cast<CandidateRow *>(layout->itemAt(i)->widget()))
            shown.insert(row->id(), row);
    for (int index = 0; index < int(suggestions.size()); ++index) {
        const KeywordSuggestion &suggestion = suggestions[size_t(index)];
        CandidateRow *row = shown.take(suggestion.persistentID);
        const bool isNew = !row;
        if (isNew) {
            row = new CandidateRow(suggestion.persistentID);
            // The handler asks row->term() at toggle time, so it follows a row whose term is
            // rewritten later.
            connect(row->box(), &QCheckBox::toggled, this, [this, row](bool on) { setSelected(row->term(), on); });
        }
        // A row whose suggestion did not change stays as it is, unless its tick did.
        const bool isSelected = m_selected.contains(suggestion.term);
        if (isNew || !renewed || renewed->contains(suggestion.persistentID) || row->box()->isChecked() != isSelected)
            row->set(suggestion, isTracked, isSelected);
        // Only the item at this index is compared; a row already in place is not touched.
        QLayoutItem *at = layout->itemAt(index);
        if (!at || at->widget() != row) {
            layout->removeWidget(row);   // a row that moved keeps its widget (and its focus)
            layout->insertWidget(index, row);
        }
    }
    // Hidden and unparented at once, so it disappears and leaves the group now; deleteLater()
    // defers the deletion itself to the event loop.
    for (CandidateRow *gone : std::as_const(shown)) {
        layout->removeWidget(gone);
        gone->hide();
        gone->setParent(nullptr);
        gone->deleteLater();
    }
}

// Exactly one of the three lines shows: progress when the service reports progress for this app,
// else the last error, else the invitation. The bar takes the service's fraction; the text takes
// the pair, e.g. (3, 12) reads "Checking search 3 of 12…". The error text is written even while
// progress hides it.
void KeywordDiscoveryView::refreshStatus() {
    const DiscoveryService &discovery = *m_environment.discovery;
    const auto progress = discovery.progress(m_appID);
    const auto error = discovery.lastError();
    m_progressLine->setVisible(progress.has_value());
    m_errorLine->setVisible(!progress && error);
    m_invitation->setVisible(!progress && !error);
    if (progress) {
        m_progress->setValue(discovery.fraction());
        m_progressText->setText(tr("Checking search %1 of %2\u2026")
                                    .arg(QString::number(progress->first), QString::number(progress->second)));
    }
    if (error)
        m_errorText->setText(*error);
}

// The count includes ticked terms that have since become tracked; track() leaves those out when
// picking.
void KeywordDiscoveryView::refreshFooter() {
    const qsizetype count = m_selected.size();
    m_trackButton->setText(tr("Track %1").arg(Platform::Text::counted(count, tr("keyword"), tr("keywords"))));
    m_trackButton->setEnabled(count > 0);
}

void KeywordDiscoveryView::track() {
    // Pending saves reach follow() first, so the picks below come from current candidates and
    // tracked terms.
    m_saves->flush();   // the candidates as stored now
    m_saveError->hide();
    // Without an app nothing is handed to the service and the sheet is accepted at once.
    if (m_app) {
        // Picks stay in candidate order, highest score first.
        std::vector<KeywordSuggestion> picked;
        for (const KeywordSuggestion &suggestion : m_candidates.all)
            if (m_selected.contains(suggestion.term) && !m_trackedTerms.contains(suggestion.term))
                picked.push_back(suggestion);
        // An empty pick does not call the service and uses a default TrackOutcome.
        const TrackOutcome outcome = picked.empty() ? TrackOutcome()
                                                    : m_environment.discovery->track(picked, *m_app,
                                                                                     KeywordsAddedSource::discovery);
        if (!outcome.stored()) {
            // Nothing was stored (the service reports it). The sheet stays with the picks.
            m_saveErrorText->setText(tr("The keywords could not be saved."));
            m_saveError->show();
            return;
        }
        // onTracked runs only when at least one keyword was created, not merely when the save
        // succeeded.
        if (!outcome.created.empty() && m_onTracked)
            m_onTracked();
    }
    accept();
}

} // namespace Vemra
