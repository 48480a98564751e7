/*
 * Builds the keyword step of the onboarding sheet around one OnboardingKeywords instance, which
 * holds the query, the offered suggestions and the selection. render runs on every
 * OnboardingKeywords::changed. It picks the empty page or the list page, then asks
 * OnboardingSuggestionListModel to reload. The reload turns the new visible order into row
 * removals, moves and inserts, so the view's current row follows its term. Around that reload,
 * render records how far each row's drawn place changed and hands those distances to glide, whose
 * animation shrinks them to zero. SuggestionRowDelegate reads them back through rowShift at paint
 * time, and ticks go from the delegate through setData into OnboardingKeywords.
 */
#include "Vemra/Views/Onboarding/OnboardingKeywordsStep.h"

#include "Vemra/Views/Onboarding/OnboardingFlow.h"

#include "Vemra/Views/Components/ActivitySpinner.h"
#include "Vemra/Views/Components/CheckBoxStyle.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/NamedReads.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Components/SuggestionPresentation.h"
#include "Platform/Text.h"

#include <QAbstractAnimation>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// Fixed height of every row in pixels. Both sizeHint and the glide arithmetic in render use it, so
// row i sits at y = i × 28.
constexpr int rowHeight = 28;

// Returns the pill for a suggestion, or none. The raw sources "search" and "combination" are
// passed as separate flags next to the ordered sources. The tooltip and both badge roles call
// this, so a row without a badge also gets no tooltip.
std::optional<SuggestionPresentation::Badge> badgeOf(const KeywordSuggestion &suggestion) {
    const auto sources = SuggestionPresentation::orderedSources(suggestion.sources());
    return SuggestionPresentation::primaryBadge(sources, suggestion.sourcesRaw.contains(QStringLiteral("search")),
                                                suggestion.sourcesRaw.contains(QStringLiteral("combination")));
}

// One suggestion row: checkbox, term (13, Ink, one line), the source badge at
// the trailing end; 8 × 4 around. A click anywhere on the row or Space toggles
// it, as on a labelled checkbox.
class SuggestionRowDelegate final : public QStyledItemDelegate {
public:
    // How far above (negative) or below its place a row is drawn while the list re-sorts.
    SuggestionRowDelegate(std::function<qreal(const QModelIndex &)> shift, QObject *parent)
        : QStyledItemDelegate(parent), m_shift(std::move(shift)) {}

    // The width follows the view and the height is fixed, which matches the view's
    // setUniformItemSizes.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return {option.rect.width(), rowHeight};
    }

    // Draws into the option rect moved by the row's current glide offset, rounded to whole pixels.
    // During a re-sort the row therefore appears between its old and new place, while the view
    // still treats it as sitting at its new place.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect rect = option.rect.translated(0, qRound(m_shift(index)));
        // The soft highlight needs both the item's focus state and the view itself having focus,
        // so the current row is not marked while focus is elsewhere, such as in the query field.
        if (option.state.testFlag(QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(withOpacity(Palette::color(PaletteRole::AccentSoft), 0.6));
            painter->drawRoundedRect(QRectF(rect).adjusted(0, 1, 0, -1), 6, 6);
        }

        // A 14-pixel box, 8 px in from the left edge and centred vertically (centre y − 7).
        const QRectF box(rect.left() + 8, rect.center().y() - 7, 14, 14);
        paintCheckBox(*painter, box, index.data(Qt::CheckStateRole).value<Qt::CheckState>());

        // Right edge of the room left for the term. It starts 8 px in from the row's edge and
        // moves left past the badge when there is one.
        int right = rect.right() - 8;
        const QString badgeText = index.data(OnboardingSuggestionListModel::BadgeTextRole).toString();
        if (!badgeText.isEmpty()) {
            // The pill as PillBadge draws it: 11 semibold, 8 × 4 around, a
            // capsule of the tone outlined in Border at 80 %.
            const auto tone = PillBadge::Tone(index.data(OnboardingSuggestionListModel::BadgeToneRole).toInt());
            const QFont font = TypeScale::inter(11, QFont::DemiBold);
            const QFontMetrics metrics(font);
            // Example: text 40 px wide with a font height of 14 gives a 56 × 22 pill, 8 px on each
            // side and 4 above and below.
            const QSizeF size(metrics.horizontalAdvance(badgeText) + 16, metrics.height() + 8);
            // The +1 puts the pill's right edge on `right`, because QRect::right() lies one pixel
            // left of the rect's true edge.
            const QRectF shape(right - size.width() + 1, rect.center().y() - size.height() / 2 + 0.5, size.width(),
                               size.height());
            // A radius of half the height turns the rounded rect into a capsule.
            const qreal radius = shape.height() / 2;
            painter->setPen(Qt::NoPen);
            painter->setBrush(Palette::color(PillBadge::color(tone)));
            painter->drawRoundedRect(shape, radius, radius);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(withOpacity(Palette::color(PaletteRole::Border), 0.8), 1));
            // The outline is inset by half a pixel so that the 1 px pen falls inside the filled
            // shape.
            painter->drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
            painter->setFont(font);
            painter->setPen(Palette::color(PillBadge::textColor(tone)));
            painter->drawText(shape, Qt::AlignCenter, badgeText);
            // The term stops 8 px before the pill.
            right -= int(size.width()) + 8;
        }

        // The term starts past the checkbox plus an 8 px gap.
        const int left = int(box.right()) + 1 + 8;
        const QFontMetrics metrics(TypeScale::body());
        // The term is elided with an ellipsis to the width between left and right. That width is
        // clamped at zero when a wide badge leaves no room.
        const QString term =
            metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, std::max(0, right - left));
        painter->setFont(TypeScale::body());
        painter->setPen(Palette::color(PaletteRole::Ink));
        painter->drawText(QRect(left, rect.top(), std::max(0, right - left), rect.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, term);
        painter->restore();
    }

    // Every editor event is handed to toggleCheckRow together with the model and index. Its result
    // tells the view whether the event was consumed.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                     const QModelIndex &index) override {
        return toggleCheckRow(event, model, index);
    }

private:
    // Supplied by the step: the row's offset in pixels from its new place, 0 when it is not
    // gliding.
    std::function<qreal(const QModelIndex &)> m_shift;
};

} // namespace

// --- the list model ----------------------------------------------------------

OnboardingSuggestionListModel::OnboardingSuggestionListModel(OnboardingKeywords &keywords, QObject *parent)
    : QAbstractListModel(parent), m_keywords(keywords) {
    // Because m_rows starts empty, this first fill goes entirely through the insert path.
    reload();
}

// Brings m_rows to the new visible order in three passes (removals, moves, inserts), so attached
// views keep their current index instead of being reset. Persistent IDs must be unique within
// visibleSuggestions, since target keys the rows by them.
void OnboardingSuggestionListModel::reload() {
    std::vector<KeywordSuggestion> rows = m_keywords.visibleSuggestions();
    // Maps each new row's ID to its index in the new order.
    QHash<PersistentID, qsizetype> target;
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i)
        target.insert(rows[size_t(i)].persistentID, i);

    // Rows that are no longer shown go, from the bottom up.
    for (qsizetype i = qsizetype(m_rows.size()) - 1; i >= 0; --i) {
        if (target.contains(m_rows[size_t(i)].persistentID))
            continue;
        // Each removal is announced on its own, so the view drops exactly that row.
        beginRemoveRows({}, int(i), int(i));
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }

    // The rows that stay take their new order by moves (a row that keeps its
    // place relative to the others does not move), so the current row and
    // the selection go with them.
    std::vector<qsizetype> places;
    // places[i] is the new index of the row now at i. Every remaining row has one, because rows
    // missing from target were removed above.
    for (const KeywordSuggestion &row : m_rows)
        places.push_back(target.value(row.persistentID));
    QSet<PersistentID> staying;
    {
        // The longest run of rows already in their new relative order stays put.
        std::vector<qsizetype> tails, tailIndex, previous(places.size(), -1);
        // Finds the longest increasing run of places by patience sorting. tails[k] is the smallest
        // last place of any increasing run of length k+1, tailIndex[k] is the row holding it, and
        // previous links each row to the row before it in its run. lower_bound keeps the runs
        // strictly increasing.
        for (qsizetype i = 0; i < qsizetype(places.size()); ++i) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), places[size_t(i)]) - tails.begin();
            if (at == qsizetype(tails.size())) {
                tails.push_back(places[size_t(i)]);
                tailIndex.push_back(i);
            } else {
                tails[size_t(at)] = places[size_t(i)];
                tailIndex[size_t(at)] = i;
            }
            previous[size_t(i)] = at > 0 ? tailIndex[size_t(at - 1)] : -1;
        }
        // Walks the links back from the end of the longest run, collecting the rows that will not
        // be moved. Example: rows A, B, C with the new order C, A, B give places 1, 2, 0. The
        // longest run is A, B (places 1, 2), so only C moves.
        for (qsizetype i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[size_t(i)])
            staying.insert(m_rows[size_t(i)].persistentID);
    }
    // The new order, limited to rows already in the model. New rows are left out here and inserted
    // afterwards.
    std::vector<PersistentID> ordered;
    for (const KeywordSuggestion &row : rows)
        if (std::any_of(m_rows.begin(), m_rows.end(), [&](const auto &r) { return r.persistentID == row.persistentID; }))
            ordered.push_back(row.persistentID);
    // Current index of an ID in m_rows. It is looked up again each time because every move shifts
    // indices.
    const auto indexOf = [this](PersistentID id) {
        return qsizetype(std::find_if(m_rows.begin(), m_rows.end(), [id](const auto &r) { return r.persistentID == id; }) -
                         m_rows.begin());
    };
    // Walks the new order front to back. Each row that is not staying goes right after its new
    // predecessor, or to the top when it comes first. Continuing the example: C goes from index 2
    // to 0, giving C, A, B.
    for (size_t t = 0; t < ordered.size(); ++t) {
        if (staying.contains(ordered[t]))
            continue;
        const qsizetype from = indexOf(ordered[t]);
        const qsizetype to = t == 0 ? 0 : indexOf(ordered[t - 1]) + 1;   // right after its new predecessor
        // Qt rejects a move whose destination is the row's own index or the one just after it,
        // since neither changes the order. Here those cases mean the row is already in place.
        if (to == from || to == from + 1)
            continue;
        beginMoveRows({}, int(from), int(from), {}, int(to));
        KeywordSuggestion moving = std::move(m_rows[size_t(from)]);
        m_rows.erase(m_rows.begin() + from);
        // beginMoveRows counts the destination before the row is taken out, so once the row is
        // erased a later destination slides down by one. Example: moving index 0 to 3 in four rows
        // lands at index 2, just before the row that was at 3.
        m_rows.insert(m_rows.begin() + (to > from ? to - 1 : to), std::move(moving));
        endMoveRows();
    }

    // New rows come in at their places; then every row takes its new values.
    for (qsizetype t = 0; t < qsizetype(rows.size()); ++t) {
        // After the moves the kept rows stand in their new order, so wherever index t does not
        // already hold rows[t], a new row belongs there.
        if (t < qsizetype(m_rows.size()) && m_rows[size_t(t)].persistentID == rows[size_t(t)].persistentID)
            continue;
        beginInsertRows({}, int(t), int(t));
        m_rows.insert(m_rows.begin() + t, rows[size_t(t)]);
        endInsertRows();
    }
    // Replaces every row with its fresh value. dataChanged over the whole range then refreshes
    // terms, ticks, badges and tooltips. With no rows there is no range to report.
    m_rows = std::move(rows);
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int OnboardingSuggestionListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OnboardingSuggestionListModel::data(const QModelIndex &index, int role) const {
    // Rejects invalid indexes and indexes with a parent, so they never read from m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const KeywordSuggestion &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.term;
    case Qt::CheckStateRole:
        // The tick is read from OnboardingKeywords by term, not from the stored row.
        return m_keywords.isSelected(row.term) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: {
        const auto sources = SuggestionPresentation::orderedSources(row.sources());
        const QString text = SuggestionPresentation::sourcesExplanation(
            sources, row.sourcesRaw.contains(QStringLiteral("search")),
            row.sourcesRaw.contains(QStringLiteral("combination")));
        // Rows without a badge get no tooltip.
        return badgeOf(row) ? QVariant(text) : QVariant();
    }
    case BadgeTextRole: {
        const auto badge = badgeOf(row);
        // An empty QVariant reads as an empty string in the delegate, so no pill is drawn.
        return badge ? QVariant(badge->text) : QVariant();
    }
    case BadgeToneRole: {
        const auto badge = badgeOf(row);
        // The tone travels as an int, and the delegate casts it back to PillBadge::Tone.
        return badge ? QVariant(int(badge->tone)) : QVariant();
    }
    default:
        return {};
    }
}

bool OnboardingSuggestionListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Only the check state can be written. Other roles and invalid indexes return false, leaving
    // the row as it is.
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // The keywords step reorders the rows once the selection has changed.
    m_keywords.setSelected(m_rows[std::size_t(index.row())].term, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags OnboardingSuggestionListModel::flags(const QModelIndex &index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // ItemIsUserCheckable is what lets the row's checkbox be toggled. The step's view still turns
    // selection off.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

// --- the step ----------------------------------------------------------------

OnboardingKeywordsStep::OnboardingKeywordsStep(const TrackedApp &app, OnboardingFlow &flow, QWidget *parent)
    : QWidget(parent), m_keywords(new OnboardingKeywords(app, flow, this)) {
    setObjectName(QStringLiteral("onboarding.keywordsStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_query = new QLineEdit;
    m_query->setObjectName(QStringLiteral("onboarding.keywordQuery"));
    m_query->setPlaceholderText(tr("Search the list, or type your own"));
    m_query->setAccessibleName(tr("Search the list, or type your own"));
    m_query->setFont(TypeScale::body());
    // Lets the step see Return and Enter before the field handles them; see eventFilter.
    m_query->installEventFilter(this);
    column->addWidget(new FieldChrome(m_query, this));

    // The empty block is added first and the list page second; render switches between them.
    m_states = new QStackedWidget;

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("onboarding.keywordEmpty"));
    {
        auto *layout = new QVBoxLayout(m_empty);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        layout->addStretch(1);
        // The spinner and the symbol occupy the same spot, and render shows exactly one of them.
        m_emptySpinner = new ActivitySpinner(16);
        layout->addWidget(m_emptySpinner, 0, Qt::AlignHCenter);
        m_emptySymbol = new SymbolImage(QStringLiteral("text.magnifyingglass"), 20, SymbolWeight::semibold,
                                        PaletteRole::Muted);
        layout->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
        m_emptyText = new TextLabel(QString(), TypeScale::body(), PaletteRole::Muted);
        m_emptyText->setObjectName(QStringLiteral("onboarding.keywordEmptyText"));
        m_emptyText->setAlignment(Qt::AlignHCenter);
        m_emptyText->setWordWrap(true);
        layout->addWidget(m_emptyText);
        layout->addStretch(1);
    }
    m_states->addWidget(m_empty);

    m_listPage = new QWidget;
    {
        auto *layout = new QVBoxLayout(m_listPage);
        layout->setContentsMargins(0, 4, 0, 0);
        layout->setSpacing(0);

        auto *ownTerm = new PlainButton;
        ownTerm->setObjectName(QStringLiteral("onboarding.addOwnTerm"));
        auto *row = new QHBoxLayout(ownTerm);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(8);
        auto *plus = new SymbolImage(QStringLiteral("plus.circle.fill"), 13, SymbolWeight::semibold, PaletteRole::Brass);
        // The button's children ignore the mouse so that a click anywhere on the row reaches the
        // button.
        plus->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(plus);
        m_ownTermText = new TextLabel(QString(), TypeScale::bodyEmphasis(), PaletteRole::Ink);
        m_ownTermText->setObjectName(QStringLiteral("onboarding.addOwnTermText"));
        m_ownTermText->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_ownTermText, 1);
        auto *returnHint = new TextLabel(tr("Enter"), TypeScale::caption(), PaletteRole::Muted);
        returnHint->setObjectName(QStringLiteral("onboarding.addOwnTermKey"));
        returnHint->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(returnHint);
        // A click does the same as Return in the field: OnboardingKeywords::addCustomTerm.
        connect(ownTerm, &QAbstractButton::clicked, m_keywords, &OnboardingKeywords::addCustomTerm);
        m_ownTerm = ownTerm;
        layout->addWidget(ownTerm);

        m_noMatch = new TextLabel(noMatchText(), TypeScale::caption(), PaletteRole::Muted);
        m_noMatch->setObjectName(QStringLiteral("onboarding.noMatch"));
        m_noMatch->setWordWrap(true);
        m_noMatch->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(m_noMatch);

        // The model reads and writes through the same OnboardingKeywords as the rest of the step.
        m_model = new OnboardingSuggestionListModel(*m_keywords, this);
        m_list = new QListView;
        m_list->setObjectName(QStringLiteral("onboarding.keywordList"));
        m_list->setAccessibleName(tr("Suggested keywords"));
        m_list->setModel(m_model);
        m_list->setItemDelegate(new SuggestionRowDelegate(
            [this](const QModelIndex &index) {
                // Looks the term up by row and returns its glide offset. An index beyond the
                // model's rows gets 0.
                return index.row() < int(m_model->rows().size())
                           ? rowShift(m_model->rows()[size_t(index.row())].term)
                           : 0.0;
            },
            m_list));
        // Matches the delegate's fixed row height.
        m_list->setUniformItemSizes(true);
        // Rows are ticked, not selected.
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Transparent so that the card's background shows behind the rows.
        m_list->viewport()->setAutoFillBackground(false);
        m_list->setAutoFillBackground(false);
        layout->addWidget(m_list, 1);
    }
    m_states->addWidget(m_listPage);

    auto *card = new Card(m_states, 8, this);
    card->setObjectName(QStringLiteral("onboarding.keywordCard"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(card, 1);

    m_readError = new WarningBanner(readFailedMessage(), QStringLiteral("exclamationmark.triangle"));
    m_readError->setObjectName(QStringLiteral("onboarding.readError"));
    // Hidden until render finds a read failure.
    m_readError->hide();
    column->addWidget(m_readError);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_count = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_count->setObjectName(QStringLiteral("onboarding.selectedCount"));
    footer->addWidget(m_count);
    footer->addStretch(1);
    m_stillLooking = new QWidget;
    m_stillLooking->setObjectName(QStringLiteral("onboarding.stillLooking"));
    {
        auto *row = new QHBoxLayout(m_stillLooking);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new ActivitySpinner(12));
        row->addWidget(new TextLabel(tr("Still looking\u2026"), TypeScale::caption(), PaletteRole::Muted));
    }
    footer->addWidget(m_stillLooking);
    column->addLayout(footer);

    // Typing sets the query on OnboardingKeywords. The echo back through queryChanged leaves the
    // field alone because the text already matches, so the field's cursor is not disturbed.
    connect(m_query, &QLineEdit::textChanged, m_keywords, &OnboardingKeywords::setQuery);
    connect(m_keywords, &OnboardingKeywords::queryChanged, this, [this] {
        // The text is only written when it differs, which happens when the query was changed from
        // elsewhere.
        if (m_query->text() != m_keywords->query())
            m_query->setText(m_keywords->query());
        // A new query starts the list from the top.
        m_list->scrollToTop();
    });
    connect(m_keywords, &OnboardingKeywords::changed, this, &OnboardingKeywordsStep::render);
    // The first render shows the current state before any change arrives.
    render();
}

QString OnboardingKeywordsStep::discoveringText() {
    return tr("Reading your store page and checking what people search for\u2026");
}

QString OnboardingKeywordsStep::noSuggestionsText() {
    return tr("No suggestions for this market yet. You can add keywords by hand once setup is done.");
}

QString OnboardingKeywordsStep::noMatchText() {
    return tr("Nothing matches. Type at least two letters to add a keyword of your own.");
}

QString OnboardingKeywordsStep::selectedCountText(int count) {
    return tr("%1 selected.").arg(Platform::Text::counted(count, tr("keyword"), tr("keywords")));
}

// True only when the stacked widget's current page is the list page.
bool OnboardingKeywordsStep::showsList() const { return m_states->currentWidget() == m_listPage; }

qreal OnboardingKeywordsStep::rowShift(const QString &term) const {
    // The offset shrinks linearly with the glide's progress: a 56 px shift at progress 0.25 is
    // drawn 42 px from the new place. Terms not in the glide get 0.
    return m_shifts.value(term) * (1.0 - m_glide);
}

void OnboardingKeywordsStep::glide(QHash<QString, qreal> shifts) {
    // Starting a new glide stops the old one. render passes shifts measured from where rows were
    // drawn mid-glide, so no row jumps.
    if (m_glideAnimation)
        m_glideAnimation->stop();
    m_shifts = std::move(shifts);
    m_glide = 0;
    // Each frame stores the progress and repaints the viewport, because the delegate reads offsets
    // at paint time. At the end the shifts are cleared and progress is reset, so rowShift returns
    // 0.
    m_glideAnimation = animate(this, 0.0, 1.0, emphasizedMotion(), [this](qreal t) {
        m_glide = t;
        if (t >= 1.0) {
            m_shifts.clear();
            m_glide = 0;
        }
        m_list->viewport()->update();
    });
    // Repaints at once, so the rows show at their old places before the animation's first tick.
    m_list->viewport()->update();
}

bool OnboardingKeywordsStep::eventFilter(QObject *watched, QEvent *event) {
    // Return in the field adds the own term and goes no further (the sheet's
    // default button must not take it).
    if (watched == m_query && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter count.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_keywords->addCustomTerm();
            // The event is consumed here, so the key goes no further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Rebuilds the step from OnboardingKeywords. The list is reloaded between recording and comparing
// row positions, so a re-sort glides instead of jumping.
void OnboardingKeywordsStep::render() {
    const bool discovering = m_keywords->isDiscovering();
    // The empty page shows only when nothing is offered at all. When suggestions exist but none
    // match the query, the list page stays and the no-match line shows.
    if (m_keywords->offered().empty()) {
        m_emptySpinner->setVisible(discovering);
        m_emptySymbol->setVisible(!discovering);
        // While discovery runs, the spinner and progress text show; otherwise the symbol and the
        // no-suggestions note.
        m_emptyText->setText(discovering ? discoveringText() : noSuggestionsText());
        m_states->setCurrentWidget(m_empty);
    } else {
        m_states->setCurrentWidget(m_listPage);
    }
    const std::optional<QString> own = m_keywords->customTerm();
    // The own-term button shows only while OnboardingKeywords has a custom term. Its accessible
    // name follows the label text.
    m_ownTerm->setVisible(own.has_value());
    if (own) {
        m_ownTermText->setText(tr("Add \u2018%1\u2019").arg(*own));
        m_ownTerm->setAccessibleName(m_ownTermText->text());
    }
    // Where each row is drawn now, so a re-sort can glide from there.
    QHash<PersistentID, qreal> drawnAt;
    for (size_t i = 0; i < m_model->rows().size(); ++i)
        drawnAt.insert(m_model->rows()[i].persistentID, qreal(i) * rowHeight + rowShift(m_model->rows()[i].term));
    m_model->reload();
    bool moved = false;
    QHash<QString, qreal> shifts;
    for (size_t i = 0; i < m_model->rows().size(); ++i) {
        const KeywordSuggestion &row = m_model->rows()[i];
        const auto before = drawnAt.constFind(row.persistentID);
        // Rows new to the list have no old place and appear at their place directly.
        if (before == drawnAt.constEnd())
            continue;
        // Example: a row drawn at index 3 with no offset (y 84) that now sits at index 1 (y 28)
        // gets +56. It starts 56 px below its new place and glides up.
        const qreal shift = *before - qreal(i) * rowHeight;
        // Offsets under half a pixel are dropped, since painting rounds to whole pixels.
        if (qAbs(shift) >= 0.5)
            shifts.insert(row.term, shift);
        // Compares each row's old drawn place with where it would be drawn now under the current
        // offsets. When no row's drawn place changes, a glide under way keeps running undisturbed.
        moved = moved || qAbs(*before - (qreal(i) * rowHeight + rowShift(row.term))) >= 0.5;
    }
    if (moved)
        glide(shifts);
    // The no-match line shows only when no row matches and there is no own term to offer either.
    m_noMatch->setVisible(m_model->rows().empty() && !own);
    // Counts only the selected terms that are among the offered ones.
    m_count->setText(selectedCountText(int(m_keywords->selectedOfferedTerms().size())));
    m_stillLooking->setVisible(discovering);
    m_readError->setVisible(m_keywords->readFailed());
}

} // namespace Vemra
