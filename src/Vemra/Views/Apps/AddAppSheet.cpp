#include "Vemra/Views/Apps/AddAppSheet.h"

#include "Vemra/Views/Apps/ActivitySpinner.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Apps/StorefrontPicker.h"

#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Vemra {

AddAppSheet::AddAppSheet(AppViewServices services, QWidget *parent)
    : QDialog(parent), m_model(new AddAppModel(std::move(services), this)) {
    setObjectName(QStringLiteral("addAppSheet"));
    setWindowTitle(tr("Add app"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new TextLabel(tr("Add app"), TypeScale::title(), PaletteRole::Ink, this);
    title->setObjectName(QStringLiteral("addApp.title"));
    column->addWidget(title);

    m_query = new QLineEdit;
    m_query->setObjectName(QStringLiteral("addApp.query"));
    m_query->setPlaceholderText(tr("Search the App Store or paste a link"));
    m_query->setAccessibleName(tr("Search the App Store or paste a link"));
    m_query->setFont(TypeScale::body());
    auto *field = new FieldChrome(m_query, this);
    field->setFixedWidth(sheetWidth - 48);
    column->addWidget(field);

    m_picker = new StorefrontPicker(m_model->storefront(), tr("Country"), {}, this);
    m_picker->setObjectName(QStringLiteral("addApp.storefront"));
    column->addWidget(m_picker);

    // The results card: one of four states, always 280 high.
    m_states = new QStackedWidget;
    m_states->setFixedSize(sheetWidth - 48 - 16, resultsHeight);

    m_searching = new QWidget;
    m_searching->setObjectName(QStringLiteral("addApp.searching"));
    {
        auto *layout = new QVBoxLayout(m_searching);
        layout->setSpacing(8);
        layout->addStretch(1);
        layout->addWidget(new ActivitySpinner(16), 0, Qt::AlignHCenter);
        layout->addWidget(new TextLabel(tr("Searching the App Store\u2026"), TypeScale::caption(), PaletteRole::Muted), 0,
                          Qt::AlignHCenter);
        layout->addStretch(1);
    }
    m_states->addWidget(m_searching);

    m_message = new QWidget;
    m_message->setObjectName(QStringLiteral("addApp.message"));
    {
        auto *layout = new QVBoxLayout(m_message);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        layout->addStretch(1);
        m_messageSymbol = new SymbolImage(QStringLiteral("magnifyingglass"), 20, SymbolWeight::semibold, PaletteRole::Muted);
        m_messageSymbol->setObjectName(QStringLiteral("addApp.messageSymbol"));
        layout->addWidget(m_messageSymbol, 0, Qt::AlignHCenter);
        m_messageText = new TextLabel(QString(), TypeScale::body(), PaletteRole::Muted);
        m_messageText->setObjectName(QStringLiteral("addApp.messageText"));
        m_messageText->setAlignment(Qt::AlignHCenter);
        m_messageText->setWordWrap(true);
        layout->addWidget(m_messageText);
        layout->addStretch(1);
    }
    m_states->addWidget(m_message);

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("addApp.list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 4, 0, 4);
    m_listLayout->setSpacing(4);
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);   // setWidget() turned it on
    m_states->addWidget(scroll);

    auto *card = new Card(m_states, 8, this);
    card->setObjectName(QStringLiteral("addApp.results"));
    column->addWidget(card);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch(1);
    auto *done = new StyledButton(tr("Done"), ButtonStyle::secondary, this);
    done->setObjectName(QStringLiteral("addApp.done"));
    // Escape closes the sheet (QDialog's cancel key); Return must not press "Done".
    done->setAutoDefault(false);
    done->setDefault(false);
    connect(done, &QAbstractButton::clicked, this, &QDialog::reject);
    m_done = done;
    footer->addWidget(done);
    column->addLayout(footer);

    connect(m_query, &QLineEdit::textChanged, m_model, &AddAppModel::setQuery);
    connect(m_picker, &StorefrontPicker::selectionWritten, m_model, &AddAppModel::setStorefront);
    connect(m_model, &AddAppModel::stateChanged, this, &AddAppSheet::render);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &AddAppSheet::applyColours);
    applyColours();
    render();
}

QString AddAppSheet::prompt() {
    return tr("Type a name like \u2018film camera\u2019, or paste an App Store link.");
}

void AddAppSheet::applyColours() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::color(PaletteRole::Base));
    setPalette(palette);
}

AddAppSheet::Shown AddAppSheet::shown() const {
    if (m_states->currentWidget() == m_searching)
        return Shown::searching;
    return m_states->currentWidget() == m_scroll ? Shown::results : Shown::message;
}

QString AddAppSheet::messageSymbol() const { return m_messageSymbol->name(); }

QString AddAppSheet::messageText() const { return m_messageText->text(); }

void AddAppSheet::render() {
    const AddAppModel &model = *m_model;
    if (model.isLoading()) {
        m_states->setCurrentWidget(m_searching);
    } else if (model.errorMessage()) {
        m_messageSymbol->setName(QStringLiteral("exclamationmark.triangle"));
        m_messageText->setText(*model.errorMessage());
        m_states->setCurrentWidget(m_message);
    } else if (!model.results().isEmpty()) {
        rebuildRows();
        m_states->setCurrentWidget(m_scroll);
    } else {
        m_messageSymbol->setName(QStringLiteral("magnifyingglass"));
        m_messageText->setText(prompt());
        m_states->setCurrentWidget(m_message);
    }
}

void AddAppSheet::rebuildRows() {
    QList<qint64> ids;
    for (const auto &hit : m_model->results())
        ids.append(hit.id);
    if (ids == m_rowIDs && !m_rows.isEmpty()) {
        bool same = true;
        for (qsizetype i = 0; i < m_rows.size() && same; ++i)
            same = m_rows[i]->summary() == m_model->results()[i];
        if (same)
            return;
    }
    qDeleteAll(m_rows);
    m_rows.clear();
    m_rowIDs = ids;
    for (const AppStoreClient::AppSummary &hit : m_model->results()) {
        auto *row = new AppResultRow(hit, tr("Add"), [this, hit] { add(hit); }, m_list);
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows.append(row);
    }
}

void AddAppSheet::add(const AppStoreClient::AppSummary &hit) {
    const AddAppModel::AddOutcome outcome = m_model->add(hit);
    if (outcome.kind == AddAppModel::AddOutcome::Kind::failed || !outcome.app)
        return;   // reported; the sheet stays as the user left it
    emit added(*outcome.app, outcome.kind == AddAppModel::AddOutcome::Kind::created);
    accept();
}

} // namespace Vemra
