/*
 * Shows an AppSearchModel's state in a card whose stacked widget switches between three pages: a
 * spinner while loading, a message page for errors or the prompt, and a scrolling list of rows
 * built by the caller's makeRow. render() runs on every stateChanged and picks the page. Rows are
 * rebuilt only when the hits differ from those last built, unless refreshRows() forces it. Setup
 * supplies the object names, texts, symbols, margins and the optional fixed size.
 */
#include "Vemra/Views/Apps/AppSearchResults.h"

#include "Vemra/Views/Components/ActivitySpinner.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Vemra {

AppSearchResults::AppSearchResults(AppSearchModel &model, Setup setup, MakeRow makeRow, QWidget *parent)
    : Card(nullptr, 8, parent), m_model(model), m_setup(std::move(setup)), m_makeRow(std::move(makeRow)) {
    setObjectName(m_setup.names.card);
    m_states = new QStackedWidget;
    // An invalid size leaves the pages free, and the card then expands in both directions instead.
    if (m_setup.statesSize.isValid())
        m_states->setFixedSize(m_setup.statesSize);

    m_searching = new QWidget;
    m_searching->setObjectName(m_setup.names.searching);
    {
        auto *layout = new QVBoxLayout(m_searching);
        // A negative value keeps the layout's default margins.
        if (m_setup.searchingMargins >= 0) {
            const int margin = m_setup.searchingMargins;
            layout->setContentsMargins(margin, margin, margin, margin);
        }
        layout->setSpacing(8);
        // Stretches above and below centre the spinner and its text vertically.
        layout->addStretch(1);
        layout->addWidget(new ActivitySpinner(16), 0, Qt::AlignHCenter);
        // Without searching text the spinner shows alone.
        if (!m_setup.searchingText.isEmpty())
            layout->addWidget(new TextLabel(m_setup.searchingText, m_setup.searchingFont, PaletteRole::Muted), 0,
                              Qt::AlignHCenter);
        layout->addStretch(1);
    }
    m_states->addWidget(m_searching);

    m_message = new QWidget;
    m_message->setObjectName(m_setup.names.message);
    {
        auto *layout = new QVBoxLayout(m_message);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        layout->addStretch(1);
        // Starts as the prompt symbol; render() swaps in the warning triangle for an error and
        // restores the prompt symbol otherwise.
        m_messageSymbol = new SymbolImage(m_setup.promptSymbol, 20, m_setup.symbolWeight, PaletteRole::Muted);
        m_messageSymbol->setObjectName(m_setup.names.messageSymbol);
        layout->addWidget(m_messageSymbol, 0, Qt::AlignHCenter);
        m_messageText = new TextLabel(QString(), TypeScale::body(), PaletteRole::Muted);
        m_messageText->setObjectName(m_setup.names.messageText);
        m_messageText->setAlignment(Qt::AlignHCenter);
        m_messageText->setWordWrap(true);
        layout->addWidget(m_messageText);
        layout->addStretch(1);
    }
    m_states->addWidget(m_message);

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(m_setup.names.list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Rows never scroll sideways: the resizable widget follows the viewport's width, so the rows'
    // texts are cut to it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not filled, so the card's background shows behind the list.
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 4, 0, 4);
    m_listLayout->setSpacing(4);
    // The trailing stretch keeps the rows at the top; rebuildRows() inserts each row before it.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);   // setWidget() turned it on
    m_states->addWidget(scroll);

    setContent(m_states);
    if (!m_setup.statesSize.isValid())
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Renders on every model change, and once now for the state the model already has.
    connect(&m_model, &AppSearchModel::stateChanged, this, &AppSearchResults::render);
    render();
}

// The field is returned without a parent; the layout it is added to takes ownership. The
// placeholder also serves as its accessible name.
QLineEdit *AppSearchResults::searchField(const QString &objectName, const QString &placeholder) {
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFont(TypeScale::body());
    return field;
}

AppSearchResults::Shown AppSearchResults::shown() const {
    if (m_states->currentWidget() == m_searching)
        return Shown::searching;
    // Any page other than the spinner and the list counts as the message.
    return m_states->currentWidget() == m_scroll ? Shown::results : Shown::message;
}

QString AppSearchResults::messageSymbol() const { return m_messageSymbol->name(); }

QString AppSearchResults::messageText() const { return m_messageText->text(); }

// Precedence runs loading, then error, then hits, then prompt. Loading with old hits shows the
// spinner, and text under two characters (no hits, no error) shows the prompt. The model's no-hits
// sentence also arrives as errorMessage, so it too gets the triangle.
void AppSearchResults::render() {
    if (m_model.isLoading()) {
        m_states->setCurrentWidget(m_searching);
    } else if (const auto &error = m_model.errorMessage()) {
        m_messageSymbol->setName(QStringLiteral("exclamationmark.triangle"));
        m_messageText->setText(*error);
        m_states->setCurrentWidget(m_message);
    } else if (!m_model.results().isEmpty()) {
        // Unchanged hits keep the existing row widgets, for instance when loading ends with the
        // same answer.
        rebuildRows(false);
        m_states->setCurrentWidget(m_scroll);
    } else {
        m_messageSymbol->setName(m_setup.promptSymbol);
        m_messageText->setText(m_setup.prompt);
        m_states->setCurrentWidget(m_message);
    }
}

// Forces a rebuild even for equal hits, for when rows from makeRow should change although the hits
// did not.
void AppSearchResults::refreshRows() { rebuildRows(true); }

void AppSearchResults::rebuildRows(bool always) {
    // An empty row list is always rebuilt; otherwise equal hits return early.
    if (!always && !m_rows.isEmpty() && m_rowHits == m_model.results())
        return;
    // Deleting a row widget also takes it out of the layout.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_rowHits = m_model.results();
    for (const AppStoreClient::AppSummary &hit : m_rowHits) {
        QWidget *row = m_makeRow(hit);
        // count() - 1 is the stretch's index, so each row goes just before it, in hit order.
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows.append(row);
    }
}

} // namespace Vemra
