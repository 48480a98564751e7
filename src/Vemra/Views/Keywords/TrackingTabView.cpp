#include "Vemra/Views/Keywords/TrackingTabView.h"

#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Keywords/KeywordActions.h"
#include "Vemra/Views/Keywords/KeywordFilterBar.h"
#include "Vemra/Views/Keywords/KeywordQuickAddBar.h"
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Keywords/KeywordViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace Vemra {

namespace {

constexpr RecordTypes rebuildTypes = RecordType::TrackedApp | RecordType::Keyword | RecordType::RankSnapshot |
                                     RecordType::RankEvent | RecordType::TermTopApps |
                                     RecordType::KeywordSuggestion;

// The plain research hint: its text in Inter 11 Muted, no chrome.
class HintButton : public QPushButton {
public:
    HintButton() {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFont(TypeScale::caption());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height() + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteRole::Muted));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

} // namespace

StoreResult<TrackingTabView::Rows> TrackingTabView::buildRows(const ModelContext &context, const TrackedApp &app,
                                                              const KeywordFilter &filter,
                                                              const KeywordSortOrder &sortOrder, const QDateTime &now) {
    auto keywords = app.keywordsByCreation(context);
    if (!keywords.ok())
        return keywords.error();
    Rows rows;
    rows.all.reserve(qsizetype(keywords->size()));
    for (const Keyword &keyword : *keywords) {
        auto row = KeywordRow::read(context, keyword, now);
        if (!row.ok())
            return row.error();
        rows.all.append(std::move(row).value());
    }
    const KeywordFilter::Matcher matcher(filter);
    QList<KeywordRow> matching;
    for (const KeywordRow &row : std::as_const(rows.all))
        if (matcher.matches(row))
            matching.append(row);
    rows.shown = sortedKeywordRows(std::move(matching), sortOrder);
    return rows;
}

TrackingTabView::TrackingTabView(const VemraEnvironment &environment, PersistentID appID, KeywordFilter filter,
                                 PersistentID selection, KeywordSortOrder sortOrder, int addFocusToken,
                                 int searchFocusToken, PerAppPreferences preferences,
                                 std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_context(environment.container->mainContext()),
      m_runner(*environment.runner), m_appID(appID), m_filter(std::move(filter)), m_selection(selection),
      m_sortOrder(std::move(sortOrder)), m_preferences(preferences), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("trackingTab"));
    fillWithBase(this);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_quickAdd = new KeywordQuickAddBar(environment, appID, m_filter.marketCode, addFocusToken, m_clock);
    connect(m_quickAdd, &KeywordQuickAddBar::bulkEditRequested, this, &TrackingTabView::addByHand);
    stack->addWidget(m_quickAdd);

    auto *hintRow = new QWidget;
    auto *hintLayout = new QHBoxLayout(hintRow);
    hintLayout->setContentsMargins(16, 0, 16, 8);
    m_researchHint = new HintButton;
    m_researchHint->setObjectName(QStringLiteral("researchHint"));
    connect(m_researchHint, &QAbstractButton::clicked, this, &TrackingTabView::showResearch);
    hintLayout->addWidget(m_researchHint);
    hintLayout->addStretch(1);
    m_hintRow = hintRow;
    stack->addWidget(hintRow);
    stack->addWidget(new Divider);

    m_empty = new EmptyStateView(tr("No keywords yet."), tr("Type one above, or let Vemra suggest a few."),
                                 QStringLiteral("text.magnifyingglass"), tr("Discover Keywords"),
                                 [this] { emit discoverKeywords(); });
    m_empty->setObjectName(QStringLiteral("noKeywords"));
    stack->addWidget(m_empty, 1);

    m_tracked = new QWidget;
    auto *tracked = new QVBoxLayout(m_tracked);
    tracked->setContentsMargins(0, 0, 0, 0);
    tracked->setSpacing(0);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->setContentsMargins(0, 0, 0, 0);
    m_switcherSlot = new QWidget;
    m_switcherSlot->setObjectName(QStringLiteral("marketSwitcher"));
    auto *switcherLayout = new QHBoxLayout(m_switcherSlot);
    switcherLayout->setContentsMargins(16, 0, 0, 0);
    m_switcherSlot->hide();   // the apps views' market switcher goes here
    controls->addWidget(m_switcherSlot);
    m_filterBar = new KeywordFilterBar(m_filter, 0, 0, KeywordFilterBar::Mode::tracking, tr("keywords"),
                                       searchFocusToken);
    connect(m_filterBar, &KeywordFilterBar::filterEdited, this, &TrackingTabView::writeFilter);
    controls->addWidget(m_filterBar, 1);
    tracked->addLayout(controls);
    tracked->addWidget(new Divider);

    m_noMatch = new QWidget;
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    auto *noMatch = new QVBoxLayout(m_noMatch);
    noMatch->setContentsMargins(24, 24, 24, 24);
    noMatch->setSpacing(8);
    noMatch->addStretch(1);
    noMatch->addWidget(new TextLabel(tr("No keyword matches this filter."), TypeScale::body(), PaletteRole::Muted), 0,
                       Qt::AlignHCenter);
    auto *reset = new StyledButton(tr("Reset filter"), ButtonStyle::secondary);
    reset->setObjectName(QStringLiteral("resetFilter"));
    connect(reset, &QAbstractButton::clicked, this, &TrackingTabView::resetFilter);
    noMatch->addWidget(reset, 0, Qt::AlignHCenter);
    noMatch->addStretch(1);
    tracked->addWidget(m_noMatch, 1);

    m_table = new KeywordTableView(m_context, m_runner, appID, m_clock);
    m_table->setSortOrder(m_sortOrder);
    connect(m_table, &KeywordTableView::sortOrderWritten, this, [this](const KeywordSortOrder &order) {
        m_sortOrder = order;
        m_preferences.save(keywordSortState(order), PerAppPreferences::key(PerAppPreferences::keywordSortPrefix,
                                                                           m_app ? m_app->adamID : 0));
        rebuild();
    });
    connect(m_table, &KeywordTableView::selectionWritten, this, [this](PersistentID id) {
        m_selection = id;
        emit selectionWritten(id);
    });
    connect(m_table, &KeywordTableView::openDetail, this,
            [this](const KeywordRow &row) { emit openDetail(row.id); });
    tracked->addWidget(m_table, 1);
    stack->addWidget(m_tracked, 1);

    // Space and Delete belong to the table: a text field keeps its keys.
    auto *space = new QShortcut(QKeySequence(Qt::Key_Space), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, &TrackingTabView::toggleSelectedPause);
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *remove = new QShortcut(key, m_table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(remove, &QShortcut::activated, this, &TrackingTabView::requestDelete);
    }

    connect(&m_context, &ModelContext::didSave, this, [this](RecordTypes types) {
        if (types & rebuildTypes)
            rebuild();
    });
    rebuild();
    m_table->setSelectedKeyword(m_selection);
}

void TrackingTabView::rebuild() {
    auto app = m_context.fetch<TrackedApp>(m_appID);
    if (!app.ok()) {
        m_runner.report(app.error());
        return;
    }
    m_app = *app;
    if (!m_app) {
        m_rows = {};
        m_waiting = 0;
    } else {
        auto rows = buildRows(m_context, *m_app, m_filter, m_sortOrder, m_clock->now());
        if (!rows.ok()) {
            m_runner.report(rows.error());
            return;
        }
        m_rows = std::move(rows).value();
        m_waiting = m_app->openSuggestionCount(m_context).valueOr(0);
    }

    m_researchHint->setText(tr("%1 suggestions in Research →").arg(m_waiting));
    m_researchHint->updateGeometry();
    m_hintRow->setVisible(m_waiting >= 1);

    const bool hasKeywords = !m_rows.all.isEmpty();
    m_empty->setVisible(!hasKeywords);
    m_tracked->setVisible(hasKeywords);
    m_filterBar->setFilter(m_filter);
    m_filterBar->setCounts(int(m_rows.shown.size()), int(m_rows.all.size()));
    m_noMatch->setVisible(hasKeywords && m_rows.shown.isEmpty());
    m_table->setVisible(hasKeywords && !m_rows.shown.isEmpty());
    m_table->setRows(m_rows.shown);
}

void TrackingTabView::setFilter(const KeywordFilter &filter) {
    if (filter == m_filter)
        return;
    const bool marketChanged = filter.marketCode != m_filter.marketCode;
    m_filter = filter;
    if (marketChanged)
        m_quickAdd->setSelectedMarketCode(m_filter.marketCode);
    rebuild();
}

void TrackingTabView::writeFilter(const KeywordFilter &filter) {
    setFilter(filter);
    emit filterEdited(m_filter);
}

void TrackingTabView::setSelection(PersistentID id) {
    m_selection = id;
    m_table->setSelectedKeyword(id);
}

void TrackingTabView::setAddFocusToken(int token) {
    m_quickAdd->setFocusToken(token);
}

void TrackingTabView::setSearchFocusToken(int token) {
    m_filterBar->setFocusToken(token);
}

std::optional<Keyword> TrackingTabView::selectedKeyword() const {
    if (!m_selection)
        return std::nullopt;
    auto keyword = m_context.fetch<Keyword>(m_selection);
    if (!keyword.ok()) {
        m_runner.report(keyword.error());
        return std::nullopt;
    }
    if (!*keyword || (*keyword)->appID != m_appID)
        return std::nullopt;
    return **keyword;
}

void TrackingTabView::toggleSelectedPause() {
    const auto keyword = selectedKeyword();
    if (!keyword)
        return;
    KeywordActions::setPaused(m_context, m_runner, {*keyword}, !keyword->isPaused);
}

void TrackingTabView::requestDelete() {
    const auto keyword = selectedKeyword();
    if (!keyword || m_confirmation)
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(tr("Delete ‘%1’?").arg(keyword->term));
    box->setInformativeText(tr("Its history and alerts go with it."));
    QPushButton *remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDelete"));
    QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDelete"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(remove, &QAbstractButton::clicked, this, &TrackingTabView::deleteSelected);
    connect(box, &QDialog::finished, this, [this] { m_confirmation.clear(); });
    m_confirmation = box;
    box->open();
}

void TrackingTabView::deleteSelected() {
    const auto keyword = selectedKeyword();
    if (!keyword)
        return;
    // The selection goes first, so the table never holds a deleted row.
    m_selection = 0;
    m_table->setSelectedKeyword(0);
    emit selectionWritten(0);
    KeywordActions::remove(m_context, m_runner, {*keyword});
}

void TrackingTabView::resetFilter() {
    KeywordFilter fresh;
    fresh.marketCode = m_filter.marketCode;
    writeFilter(fresh);
}

} // namespace Vemra
