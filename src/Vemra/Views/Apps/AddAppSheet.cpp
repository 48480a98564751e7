/*
 * Lays out the add-app dialog around an AddAppModel, which is parented to the sheet, and wires the
 * widgets to it. Typing calls setQuery, a written picker selection calls setStorefront, and the
 * results card is built on the model. Each result row's Add button calls add(), which asks the
 * model and, only when an app comes back, emits added and closes the dialog with accept(). The
 * accessors for the shown state, the message and the rows forward to the card.
 */
#include "Vemra/Views/Apps/AddAppSheet.h"

#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Apps/StorefrontPicker.h"

#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Vemra {

AddAppSheet::AddAppSheet(AppViewServices services, QWidget *parent)
    : QDialog(parent), m_model(new AddAppModel(std::move(services), this)) {
    setObjectName(QStringLiteral("addAppSheet"));
    setWindowTitle(tr("Add app"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // Holds the dialog at its content's size, so the fixed width and the fixed card height decide
    // its size.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new TextLabel(tr("Add app"), TypeScale::title(), PaletteRole::Ink, this);
    title->setObjectName(QStringLiteral("addApp.title"));
    column->addWidget(title);

    m_query = AppSearchResults::searchField(QStringLiteral("addApp.query"), tr("Search the App Store or paste a link"));
    auto *field = new FieldChrome(m_query, this);
    // The field spans the sheet minus the 24-px margins on both sides: 520 - 48 = 472.
    field->setFixedWidth(sheetWidth - 48);
    column->addWidget(field);

    // The picker starts on the model's storefront, which initialStorefront chose from the stored
    // market code.
    m_picker = new StorefrontPicker(m_model->storefront(), tr("Country"), {}, this);
    m_picker->setObjectName(QStringLiteral("addApp.storefront"));
    column->addWidget(m_picker);

    // The results card: one of four states, always 280 high.
    AppSearchResults::Setup setup;
    setup.names = {QStringLiteral("addApp.results"), QStringLiteral("addApp.searching"), QStringLiteral("addApp.message"),
                   QStringLiteral("addApp.messageSymbol"), QStringLiteral("addApp.messageText"),
                   QStringLiteral("addApp.list")};
    setup.searchingText = tr("Searching the App Store\u2026");
    setup.searchingFont = TypeScale::caption();
    setup.prompt = prompt();
    // The states area is 16 narrower than the field (472 - 16 = 456) and resultsHeight high, so
    // each of the four states fills the same 456×280 area.
    setup.statesSize = QSize(sheetWidth - 48 - 16, resultsHeight);
    // The factory is called once per hit. Each row captures its hit by value, so pressing Add adds
    // exactly the listing that row shows.
    m_results = new AppSearchResults(*m_model, std::move(setup), [this](const AppStoreClient::AppSummary &hit) {
        return new AppResultRow(hit, tr("Add"), [this, hit] { add(hit); });
    }, this);
    column->addWidget(m_results);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch(1);
    auto *done = new StyledButton(tr("Done"), ButtonStyle::secondary, this);
    done->setObjectName(QStringLiteral("addApp.done"));
    // Escape closes the sheet (QDialog's cancel key); Return must not press "Done".
    done->setAutoDefault(false);
    // Both flags are cleared because QDialog otherwise lets a focused auto-default button take
    // Return.
    done->setDefault(false);
    // reject closes the dialog without adding anything and emits no added.
    connect(done, &QAbstractButton::clicked, this, &QDialog::reject);
    m_done = done;
    footer->addWidget(done);
    column->addLayout(footer);

    // Every keystroke goes to the model. Debouncing the search is the model's job, not the
    // sheet's.
    connect(m_query, &QLineEdit::textChanged, m_model, &AddAppModel::setQuery);
    // The searched storefront changes only when the picker emits selectionWritten.
    connect(m_picker, &StorefrontPicker::selectionWritten, m_model, &AddAppModel::setStorefront);
    fillWithBase(this);
}

QString AddAppSheet::prompt() {
    return tr("Type a name like \u2018film camera\u2019, or paste an App Store link.");
}

AddAppSheet::Shown AddAppSheet::shown() const { return m_results->shown(); }

QString AddAppSheet::messageSymbol() const { return m_results->messageSymbol(); }

QString AddAppSheet::messageText() const { return m_results->messageText(); }

QList<AppResultRow *> AddAppSheet::resultRows() const { return m_results->rowsAs<AppResultRow>(); }

void AddAppSheet::add(const AppStoreClient::AppSummary &hit) {
    const AddAppModel::AddOutcome outcome = m_model->add(hit);
    // An existing or created outcome carries an app; checking the app as well also covers the
    // default, app-less outcome.
    if (outcome.kind == AddAppModel::AddOutcome::Kind::failed || !outcome.app)
        return;   // reported; the sheet stays as the user left it
    // added is emitted before accept(), so listeners receive the app while the dialog is still
    // open.
    emit added(*outcome.app, outcome.kind == AddAppModel::AddOutcome::Kind::created);
    accept();
}

} // namespace Vemra
