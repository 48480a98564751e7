/*
 * Provides the modal sheet that edits the set of markets an app is tracked in. MarketListModel
 * shows the markets that match the search as checkable rows, and MarketRowDelegate draws them.
 * Ticking a row calls setChecked(), which changes m_selected and calls refresh(); refresh() resets
 * the model with the ticked markets first and keeps the keyboard row and scroll position. The last
 * selected market cannot be unticked, because it is disabled in the model and setChecked() refuses
 * it. save() reads the app again and applies the plan from MarketsEditorModel in one writer unit.
 * Only after a successful save does it track analytics, queue discoveries, emit saved and close.
 */
#include "Vemra/Views/Apps/MarketsEditorView.h"

#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Components/CheckBoxStyle.h"
#include "Vemra/Views/Components/StorefrontText.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Platform/Text.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Vemra {

using AppStoreClient::Storefront;

// The visible markets as list rows. Checking a row goes through the editor,
// which keeps the last market and rebuilds the rows (ticked ones first).
class MarketListModel final : public QAbstractListModel {
public:
    // CodeRole carries the raw code, used to find a row again after a reset. UpperCodeRole carries
    // the code as drawn. FlagRole carries the flag text, or empty when flags cannot be drawn.
    enum Role { CodeRole = Qt::UserRole + 1, FlagRole, UpperCodeRole };

    // The editor is the QObject parent, so the model is deleted with it. The reference is used to
    // read the live selection for every check state.
    explicit MarketListModel(MarketsEditorView &editor) : QAbstractListModel(&editor), m_editor(editor) {}

    // A reset invalidates every index. This is why refresh() saves the current row's code before
    // calling it and restores the row afterwards.
    void reload(QList<Storefront> markets) {
        beginResetModel();
        m_markets = std::move(markets);
        endResetModel();
    }
    const QList<Storefront> &markets() const { return m_markets; }

    // The list is flat: a valid parent has no rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_markets.size()); }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Storefront &market = m_markets[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return AppStoreClient::countryName(market.code());
        case Qt::CheckStateRole:
            // Check state is not stored in the model; it is read from the editor's set each time.
            // A toggle therefore needs no per-row update, only the reset that refresh() does.
            return m_editor.selected().contains(market.code()) ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
            return m_editor.isLastSelected(market.code()) ? MarketsEditorView::tr("At least one market has to stay selected")
                                                          : QString();
        case Qt::AccessibleTextRole:
            return AppStoreClient::countryName(market.code());
        case CodeRole:
            return market.code();
        case UpperCodeRole:
            return AppStoreClient::fullUpperCase(market.code());
        case FlagRole:
            return StorefrontText::canDrawFlags() ? market.flag() : QString();
        default:
            return {};
        }
    }

    // Nothing is stored here. setChecked() changes the editor's set and, if the set changed,
    // resets this model through refresh(), so the row moves to its group.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override {
        if (role != Qt::CheckStateRole ||
            !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return false;
        m_editor.setChecked(m_markets[index.row()].code(), value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return Qt::NoItemFlags;
        // Omitting ItemIsEnabled for the last selected market stops the delegate from toggling it,
        // and makes the delegate draw its name and code at half opacity.
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
        if (!m_editor.isLastSelected(m_markets[index.row()].code()))
            flags |= Qt::ItemIsEnabled;
        return flags;
    }

private:
    MarketsEditorView &m_editor;
    QList<Storefront> m_markets;
};

namespace {

// Every row has the same fixed height, which matches setUniformItemSizes on the list.
constexpr int rowHeight = 28;

// One market row: checkbox, flag (12), country (13, Ink), CODE (11, Muted).
// A click anywhere on the row or Space toggles it, as on a labelled checkbox.
class MarketRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return {option.rect.width(), rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        painter->save();
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        const QWidget *widget = option.widget;
        const QRect rect = option.rect;

        // The highlight is drawn only when the row is current and the list itself has focus, so a
        // current row in an unfocused list shows nothing.
        if (option.state.testFlag(QStyle::State_HasFocus) && widget && widget->hasFocus()) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withOpacity(Palette::color(PaletteRole::AccentSoft), 0.6));
            painter->drawRoundedRect(QRectF(rect).adjusted(0, 1, 0, -1), 6, 6);
        }

        // The checkbox, drawn from the palette so it reads in both schemes.
        const QRectF box(rect.left() + 4, rect.center().y() - 7, 14, 14);
        painter->setRenderHint(QPainter::Antialiasing);
        paintCheckBox(*painter, box, index.data(Qt::CheckStateRole).value<Qt::CheckState>(), enabled);

        // The box spans rect.left()+4 to rect.left()+18, so the flag or name starts at
        // rect.left()+27, 8 pixels past the box.
        int x = int(box.right()) + 1 + 8;
        // Only the name and code fade on a disabled row; the flag keeps full ink.
        const qreal opacity = enabled ? 1.0 : 0.5;
        const QString flag = index.data(MarketListModel::FlagRole).toString();
        if (!flag.isEmpty()) {
            painter->setFont(TypeScale::callout());
            const int width = QFontMetrics(TypeScale::callout()).horizontalAdvance(flag);
            painter->setPen(Palette::color(PaletteRole::Ink));
            painter->drawText(QRect(x, rect.top(), width, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, flag);
            x += width + 8;
        }
        const QString code = index.data(MarketListModel::UpperCodeRole).toString();
        const QFontMetrics codeMetrics(TypeScale::caption());
        const int codeWidth = codeMetrics.horizontalAdvance(code);
        const QFontMetrics nameMetrics(TypeScale::body());
        // The code's width and two 8-pixel gaps are reserved before eliding the name. For example,
        // with rect.right() 299, x 50 and a code 20 wide, room is 299-8-50-20-8 = 213. The result
        // is clamped at 0 so elidedText never gets a negative width.
        const int room = std::max(0, rect.right() - 8 - x - codeWidth - 8);
        const QString name = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, room);
        const int nameWidth = nameMetrics.horizontalAdvance(name);
        painter->setFont(TypeScale::body());
        painter->setPen(withOpacity(Palette::color(PaletteRole::Ink), opacity));
        painter->drawText(QRect(x, rect.top(), nameWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        x += nameWidth + 8;
        painter->setFont(TypeScale::caption());
        painter->setPen(withOpacity(Palette::color(PaletteRole::Muted), opacity));
        painter->drawText(QRect(x, rect.top(), codeWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, code);
        painter->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                     const QModelIndex &index) override {
        // On a disabled row, release and double-click are consumed so default handling cannot
        // toggle the row. Other events return false.
        if (!index.flags().testFlag(Qt::ItemIsEnabled))
            return event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
        return toggleCheckRow(event, model, index);
    }
};

} // namespace

// This delegates with an empty queuer, then installs one only when a discovery service exists.
// Without a service, save() queues no discoveries.
MarketsEditorView::MarketsEditorView(const TrackedApp &app, AppViewServices services, QWidget *parent)
    : MarketsEditorView(app, services, {}, parent) {
    if (DiscoveryService *discovery = m_services.discovery)
        m_queueDiscovery = [discovery](PersistentID appID, const QString &code) {
            // Not awaited: the request waits in the service's queue after the sheet has closed.
            discovery->queue().enqueue(DiscoveryRequest{appID, code, false, std::nullopt});
        };
}

// This form lets the caller supply the queuer. The selection starts as the app's markets at the
// moment the sheet opens.
MarketsEditorView::MarketsEditorView(const TrackedApp &app, AppViewServices services, DiscoveryQueuer queueDiscovery,
                                     QWidget *parent)
    : QDialog(parent), m_appID(app.persistentID), m_appName(app.name), m_initialMarkets(app.marketCodes()),
      m_services(std::move(services)), m_queueDiscovery(std::move(queueDiscovery)),
      m_selected(m_initialMarkets.begin(), m_initialMarkets.end()) {
    setObjectName(QStringLiteral("marketsEditor"));
    setWindowTitle(tr("Markets"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // With a fixed size constraint, the sheet's height follows its fixed-size contents; the width
    // is set by setFixedWidth above.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *title = new TextLabel(tr("Markets"), TypeScale::title(), PaletteRole::Ink, this);
    title->setObjectName(QStringLiteral("marketsEditor.title"));
    header->addWidget(title);
    // One line: a long app name is cut.
    m_summary = new ElidedLabel(QString(), TypeScale::caption(), PaletteRole::Muted, this);
    m_summary->setObjectName(QStringLiteral("marketsEditor.summary"));
    // The width is sheetWidth minus the 24-pixel left and right margins, the same as the search
    // field and the list.
    m_summary->setFixedWidth(sheetWidth - 48);
    header->addWidget(m_summary);
    column->addLayout(header);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("marketsEditor.search"));
    m_search->setPlaceholderText(tr("Search countries"));
    m_search->setAccessibleName(tr("Search countries"));
    m_search->setFont(TypeScale::body());
    auto *field = new FieldChrome(m_search, this);
    field->setFixedWidth(sheetWidth - 48);
    column->addWidget(field);

    m_model = new MarketListModel(*this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("marketsEditor.list"));
    m_list->setAccessibleName(tr("Markets"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new MarketRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    // No item selection is kept. Only the current index (keyboard position) and the check states
    // matter.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setFixedSize(sheetWidth - 48, listHeight);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setMouseTracking(true);
    column->addWidget(m_list);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch(1);
    auto *cancel = new StyledButton(tr("Cancel"), ButtonStyle::secondary, this);
    cancel->setObjectName(QStringLiteral("marketsEditor.cancel"));
    // The Cancel button is not auto-default, so Enter triggers the default "Save markets" button.
    cancel->setAutoDefault(false);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_cancel = cancel;
    auto *saveButton = new StyledButton(tr("Save markets"), ButtonStyle::primary, this);
    saveButton->setObjectName(QStringLiteral("marketsEditor.save"));
    saveButton->setDefault(true);
    connect(saveButton, &QAbstractButton::clicked, this, &MarketsEditorView::save);
    m_save = saveButton;
    footer->addWidget(cancel);
    footer->addWidget(saveButton);
    column->addLayout(footer);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        refresh();
        // scrollToTop runs after refresh(), so a new query overrides the scroll position that
        // refresh() restored.
        m_list->scrollToTop();
    });
    fillWithBase(this);
    refresh();
}

QAbstractItemModel *MarketsEditorView::marketModel() const { return m_model; }

QList<Storefront> MarketsEditorView::visibleMarkets() const { return m_model->markets(); }

QString MarketsEditorView::summaryText() const {
    return tr("%1 is tracked in %2.")
        .arg(m_appName, Platform::Text::counted(m_selected.size(), tr("market"), tr("markets")));
}

// Ticking a market already in the set, unticking one not in it, or unticking the last market
// changes nothing and skips refresh().
void MarketsEditorView::setChecked(const QString &code, bool on) {
    if (on) {
        if (m_selected.contains(code))
            return;
        m_selected.insert(code);
    } else {
        if (!m_selected.contains(code) || isLastSelected(code))
            return;
        m_selected.remove(code);
    }
    refresh();
}

void MarketsEditorView::refresh() {
    // The scroll value and the current row's code are captured before the reset, because the reset
    // loses both.
    QScrollBar *bar = m_list->verticalScrollBar();
    const int scrolled = bar->value();
    const QModelIndex current = m_list->currentIndex();
    const QString currentCode = current.isValid() ? current.data(MarketListModel::CodeRole).toString() : QString();
    m_model->reload(MarketsEditorModel::visibleMarkets(m_query, m_selected));
    // The row that had the keyboard stays current after moving to its group.
    if (!currentCode.isEmpty())
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_model->markets()[row].code() == currentCode)
                m_list->setCurrentIndex(m_model->index(row));
    // The old scroll value is set back; the scroll bar clamps it if the new list is shorter.
    bar->setValue(scrolled);
    // The summary is recounted from m_selected, so it follows every tick.
    m_summary->setText(summaryText());
}

void MarketsEditorView::save() {
    // A context and a runner must be present in the services.
    ModelContext &context = *m_services.context;
    TrackingRunner &runner = *m_services.runner;
    // The record is read again: it may have changed (or gone) since the sheet opened.
    const auto found = context.fetch<TrackedApp>(m_appID);
    // A failed fetch is reported and the sheet stays open with its ticks.
    if (!found.ok()) {
        runner.report(found.error());
        return;
    }
    // An empty result means the app no longer exists.
    if (!*found) {
        reject();   // the app was removed meanwhile: nothing left to edit
        return;
    }
    TrackedApp app = **found;
    // The plan is computed against the markets just read, not m_initialMarkets, so any change made
    // since the sheet opened is compared correctly.
    const MarketSavePlan plan = MarketsEditorModel::plan(app.marketCodes(), m_selected);

    // All writes go through this one writer. Either all of them are stored by save(), or none are.
    auto writer = context.writer();
    app.setMarkets(plan.markets);
    // written records whether every write succeeded. Once it is false, && skips the remaining
    // updates and removals, and the loop breaks.
    bool written = writer.update(app);
    for (const QString &code : plan.removed) {
        if (!written)
            break;
        // These reads return the keywords and suggestions of this app in the market being removed.
        const auto keywords = context.keywords(m_appID, code);
        const auto suggestions = context.suggestions(m_appID, code);
        // A failed read discards all queued writes and reports the first failing read, so nothing
        // is stored.
        if (!keywords.ok() || !suggestions.ok()) {
            writer.discard();
            runner.report(!keywords.ok() ? keywords.error() : suggestions.error());
            return;
        }
        for (Keyword keyword : *keywords) {
            // Keywords that are already paused are not written again.
            if (keyword.isPaused)
                continue;
            keyword.isPaused = true;
            written = written && writer.update(keyword);
        }
        for (const KeywordSuggestion &suggestion : *suggestions)
            written = written && writer.remove(suggestion);
    }
    // A failed write fails the save too, which ends the unit.
    if (!writer.save() || !written) {
        // Nothing of this save is stored: no event, no discovery, the sheet stays.
        runner.report(writer.error());
        return;
    }

    // The count is the number of selected markets after the save; for example, 3 if three stay
    // ticked.
    if (m_services.analytics)
        m_services.analytics->track(AnalyticsEventName::marketsChanged,
                                    {{QStringLiteral("count"), qint64(m_selected.size())}});
    // Discoveries are queued in plan.added's order, sorted by code. Each uses the storefront's
    // spelling of the code when the table knows it, and the lowercased code otherwise.
    if (m_queueDiscovery) {
        for (const QString &code : plan.added) {
            const auto market = AppStoreClient::Storefronts::storefront(code);
            m_queueDiscovery(m_appID, market ? market->code() : code.toLower());
        }
    }
    // saved is emitted before accept(), while the dialog is still open.
    emit saved(m_appID);
    accept();
}

} // namespace Vemra
