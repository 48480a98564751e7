/*
 * Builds the competitor picker dialog on top of a CompetitorPickerModel that the dialog owns and
 * that holds every pick. The widgets are stacked in this order: a title, a category card, the
 * picked list, a search field feeding AppSearchResults, and a footer with the save error and the
 * buttons. Typing goes to the model's query. The model's pickedChanged and storedChanged signals
 * rebuild the rows that depend on them. The model reloads through appear() at construction and on
 * each non-spontaneous show. Save and Inspect both end with accept(), except when a save fails;
 * the sheet then stays open with the error line shown.
 */
#include "Vemra/Views/Competitors/CompetitorsSheet.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Components/ElidedLabel.h"

#include "Vemra/Views/Components/ViewSupport.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Vemra {

using AppStoreClient::AppSummary;

namespace {

// setAutoDefault(false) keeps a focused button from taking Return, so Return always reaches the
// Save button, which is set as the default.
StyledButton *smallButton(const QString &title, ButtonStyle style, const QString &name, QWidget *parent) {
    auto *button = new StyledButton(title, style, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The model is parented to the dialog, so it lives and dies with the sheet. The services and appID
// are passed on to it unchanged.
CompetitorsSheet::CompetitorsSheet(CompetitorViewServices services, PersistentID appID,
                                   std::function<void(const CompetitorApp &)> inspectCompetitor, QWidget *parent)
    : QDialog(parent), m_model(new CompetitorPickerModel(std::move(services), appID, this)),
      m_inspect(std::move(inspectCompetitor)) {
    setObjectName(QStringLiteral("competitorsSheet"));
    setWindowTitle(tr("Competitors & category"));
    // Window-modal blocks input only to the parent window, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // With SetFixedSize the dialog always takes its layout's size hint, so its height follows the
    // number of picked rows and the result states.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new TextLabel(tr("Competitors & category"), TypeScale::title(), PaletteRole::Ink, this));
    auto *subtitle = new TextLabel(tr("Their titles widen the search for keywords. Up to %1.")
                                       .arg(CompetitorPickerModel::maximumCompetitors),
                                   TypeScale::caption(), PaletteRole::Muted, this);
    header->addWidget(subtitle);
    column->addLayout(header);

    auto *categoryRow = new QWidget;
    m_category = new QHBoxLayout(categoryRow);
    m_category->setContentsMargins(0, 0, 0, 0);
    m_category->setSpacing(8);
    auto *categoryCard = new Card(categoryRow, 12, this);
    categoryCard->setObjectName(QStringLiteral("competitorsSheet.category"));
    // 520 less the two 24-px margins gives 472, the content width shared by the category card, the
    // picked list and the search field.
    categoryCard->setFixedWidth(sheetWidth - 48);
    column->addWidget(categoryCard);

    m_picked = new QWidget(this);
    m_picked->setObjectName(QStringLiteral("competitorsSheet.picked"));
    m_picked->setFixedWidth(sheetWidth - 48);
    m_pickedLayout = new QVBoxLayout(m_picked);
    m_pickedLayout->setContentsMargins(0, 0, 0, 0);
    m_pickedLayout->setSpacing(4);
    column->addWidget(m_picked);

    auto *search = new QVBoxLayout;
    search->setSpacing(8);
    m_query = AppSearchResults::searchField(QStringLiteral("competitorsSheet.query"), tr("Search the App Store"));
    auto *field = new FieldChrome(m_query, this);
    field->setFixedWidth(sheetWidth - 48);
    search->addWidget(field);

    AppSearchResults::Setup setup;
    setup.names = {QStringLiteral("competitorsSheet.results"), QStringLiteral("competitorsSheet.loading"),
                   QStringLiteral("competitorsSheet.message"), QStringLiteral("competitorsSheet.messageSymbol"),
                   QStringLiteral("competitorsSheet.messageText"), QStringLiteral("competitorsSheet.list")};
    setup.promptSymbol = QStringLiteral("person.2");
    setup.symbolWeight = SymbolWeight::regular;
    setup.prompt = prompt();
    // The state views are 472 less 16, so 456 wide, and 220 high.
    setup.statesSize = QSize(sheetWidth - 48 - 16, resultsHeight);
    m_results = new AppSearchResults(m_model->search(), std::move(setup),
                                     [this](const AppSummary &summary) { return resultRow(summary); }, this);
    search->addWidget(m_results);
    column->addLayout(search);

    // Footer: why the last save stored nothing (while it is so), then the buttons.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_saveError = new QWidget(this);
    m_saveError->setObjectName(QStringLiteral("competitorsSheet.saveError"));
    {
        auto *line = new QHBoxLayout(m_saveError);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), 12, SymbolWeight::semibold,
                                        PaletteRole::Warning),
                        0, Qt::AlignVCenter);
        m_saveErrorText = new ElidedLabel(tr("The competitors were not saved."), TypeScale::callout(),
                                          PaletteRole::Ink, m_saveError);
        line->addWidget(m_saveErrorText, 1, Qt::AlignVCenter);
    }
    // The error line starts hidden and appears only after a failed save.
    m_saveError->hide();
    footer->addWidget(m_saveError);
    footer->addStretch(1);
    m_cancel = smallButton(tr("Cancel"), ButtonStyle::secondary, QStringLiteral("competitorsSheet.cancel"), this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    auto *save = smallButton(tr("Save competitors"), ButtonStyle::primary, QStringLiteral("competitorsSheet.save"), this);
    // As the default button, Save receives Return from anywhere in the sheet, including from the
    // search field.
    save->setDefault(true);
    connect(save, &QAbstractButton::clicked, this, &CompetitorsSheet::save);
    m_save = save;
    footer->addWidget(save);
    column->addLayout(footer);

    connect(m_query, &QLineEdit::textChanged, m_model, &CompetitorPickerModel::setQuery);
    // refreshRows is needed because result rows read the picked state only when they are built;
    // without it an app would still say "Add" after being picked.
    connect(m_model, &CompetitorPickerModel::pickedChanged, this, [this] {
        rebuildPicked();
        m_results->refreshRows();
    });
    // The Inspect buttons depend on which picks are stored, so a change in the stored set also
    // rebuilds the picked list.
    connect(m_model, &CompetitorPickerModel::storedChanged, this, [this] {
        rebuildCategory();
        rebuildPicked();
    });
    // appear() runs here and again on every programmatic show. rebuildCategory follows it because
    // the category reads the model's app.
    fillWithBase(this);
    m_model->appear();
    rebuildCategory();
}

QString CompetitorsSheet::prompt() {
    return tr("Type the name of an app you compete with.");
}

void CompetitorsSheet::showEvent(QShowEvent *event) {
    // Spontaneous shows come from the window system, for example on restoring a minimized window.
    // Skipping them keeps unsaved picks, while each open() starts again from the store.
    if (!event->spontaneous()) {
        m_model->appear();
        rebuildCategory();
    }
    QDialog::showEvent(event);
}

CompetitorsSheet::Shown CompetitorsSheet::shown() const {
    // The conversion goes by integer value, so Shown must keep the same enumerator order as the
    // results view's own enum.
    return Shown(int(m_results->shown()));
}

QString CompetitorsSheet::messageSymbol() const {
    return m_results->messageSymbol();
}

QString CompetitorsSheet::messageText() const {
    return m_results->messageText();
}

// The row is an icon, a name labelled "name" and the developer over a QHBoxLayout. Callers cast
// that layout back and append their buttons after the trailing 8-px space.
QWidget *CompetitorsSheet::appRow(const AppSummary &summary) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new AppIconView(summary.iconURL, iconSize, std::nullopt, row), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new ElidedLabel(summary.name, TypeScale::body(), PaletteRole::Ink, row);
    name->setObjectName(QStringLiteral("name"));
    texts->addWidget(name);
    texts->addWidget(new ElidedLabel(summary.developer, TypeScale::caption(), PaletteRole::Muted, row));
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    return row;
}

void CompetitorsSheet::rebuildCategory() {
    // The rows are created without a parent. Adding them to m_category reparents them to the
    // category row widget.
    clearLayout(m_category);
    m_category->addWidget(new TextLabel(tr("Category"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
    const auto &app = m_model->app();
    // A missing app and an app with no genres both show the placeholder caption.
    if (app && !app->genres.isEmpty()) {
        for (const QString &genre : app->genres)
            m_category->addWidget(new PillBadge(genre, PillBadge::Tone::accent));
    } else {
        m_category->addWidget(
            new TextLabel(tr("read from the store page on the next lookup"), TypeScale::caption(), PaletteRole::Muted));
    }
    m_category->addStretch(1);
}

void CompetitorsSheet::rebuildPicked() {
    // The ids that were on screen before this rebuild; they are used only to decide which new row
    // gets the insertion motion.
    const QList<qint64> before = m_pickedShown;
    clearLayout(m_pickedLayout);
    m_pickedShown.clear();
    const auto &picked = m_model->picked();
    // With no picks, the placeholder is the only child, because the loop below adds nothing.
    if (picked.isEmpty()) {
        auto *none = new TextLabel(tr("No competitors picked yet."), TypeScale::callout(), PaletteRole::Muted);
        none->setObjectName(QStringLiteral("competitorsSheet.noPicks"));
        m_pickedLayout->addWidget(none);
    }
    for (const AppSummary &summary : picked) {
        QWidget *row = appRow(summary);
        row->setObjectName(QStringLiteral("pickedRow.%1").arg(summary.id));
        auto *layout = static_cast<QHBoxLayout *>(row->layout());
        const qint64 id = summary.id;
        // Only a competitor already in the store can be inspected; a pick that has not been saved
        // yet gets only Remove.
        if (m_model->storedCompetitor(id)) {
            auto *inspect = smallButton(tr("Inspect"), ButtonStyle::secondary, QStringLiteral("inspect"), row);
            inspect->setToolTip(PlainText::toolTip(tr("View App Store Connect listing for %1").arg(summary.name)));
            // The lambda captures the id, not the summary, so inspect looks the stored competitor
            // up again at click time.
            connect(inspect, &QAbstractButton::clicked, this, [this, id] { this->inspect(id); });
            layout->addWidget(inspect, 0, Qt::AlignVCenter);
        }
        auto *remove = smallButton(tr("Remove"), ButtonStyle::secondary, QStringLiteral("remove"), row);
        remove->setAccessibleName(tr("Remove %1").arg(summary.name));
        // Remove only changes the model. The rebuild happens when the model emits pickedChanged.
        connect(remove, &QAbstractButton::clicked, this, [this, id] { m_model->remove(id); });
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        m_pickedLayout->addWidget(row);
        m_pickedShown.append(id);
        // A competitor that has just been added comes in with the structural motion.
        if (!before.isEmpty() && !before.contains(id) && before.size() < m_pickedShown.size())
            playInsertion(row, Transition{}, emphasizedMotion());
    }
}

QWidget *CompetitorsSheet::resultRow(const AppSummary &summary) {
    QWidget *row = appRow(summary);
    row->setObjectName(QStringLiteral("resultRow.%1").arg(summary.id));
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    // The label shows whether the app is already picked. Whether the button is enabled is left
    // entirely to the model's canAdd.
    const bool picked = m_model->isPicked(summary.id);
    auto *add = smallButton(picked ? tr("Added") : tr("Add"), ButtonStyle::secondary, QStringLiteral("add"), row);
    // The accessible name pairs the button's current text with the app name, for example "Added"
    // followed by the name.
    add->setAccessibleName(QStringLiteral("%1 %2").arg(add->text(), summary.name));
    add->setEnabled(m_model->canAdd(summary));
    // The summary is captured by value, so the click still adds the right app after the result
    // list has changed.
    connect(add, &QAbstractButton::clicked, this, [this, summary] { m_model->add(summary); });
    layout->addWidget(add, 0, Qt::AlignVCenter);
    return row;
}

void CompetitorsSheet::inspect(qint64 adamID) {
    // The competitor is read again at click time; if it is no longer stored, the click does
    // nothing and the sheet stays open.
    const auto competitor = m_model->storedCompetitor(adamID);
    if (!competitor)
        return;
    // The sheet closes before the callback runs. With no callback set, Inspect only closes the
    // sheet.
    accept();
    if (m_inspect)
        m_inspect(*competitor);
}

void CompetitorsSheet::save() {
    // The previous error is hidden first, so a retry that succeeds or fails again never shows a
    // stale line.
    m_saveError->hide();
    // Every outcome except failed counts as done and closes the sheet.
    if (m_model->save() != CompetitorPickerModel::SaveOutcome::failed) {
        accept();
        return;
    }
    // Nothing was stored (the runner has the reason): the sheet stays with the picks and says so.
    m_saveError->show();
}

} // namespace Vemra
