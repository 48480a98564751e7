#include "Vemra/Views/Onboarding/OnboardingAppStep.h"

#include "Vemra/Views/Apps/ActivitySpinner.h"
#include "Vemra/Views/Apps/AddAppModel.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

OnboardingAppStep::OnboardingAppStep(const OnboardingServices &services, Storefront market,
                                     std::function<void(const AppSummary &)> pick, QWidget *parent)
    : QWidget(parent), m_search(new AddAppModel(services.appViews(), this)), m_pick(std::move(pick)) {
    setObjectName(QStringLiteral("onboarding.appStep"));
    m_search->setStorefront(market);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_query = new QLineEdit;
    m_query->setObjectName(QStringLiteral("onboarding.appQuery"));
    m_query->setPlaceholderText(tr("Search the App Store or paste a link"));
    m_query->setAccessibleName(tr("Search the App Store or paste a link"));
    m_query->setFont(TypeScale::body());
    column->addWidget(new FieldChrome(m_query, this));

    m_states = new QStackedWidget;

    m_searching = new QWidget;
    m_searching->setObjectName(QStringLiteral("onboarding.appSearching"));
    {
        auto *layout = new QVBoxLayout(m_searching);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        layout->addStretch(1);
        layout->addWidget(new ActivitySpinner(16), 0, Qt::AlignHCenter);
        layout->addWidget(new TextLabel(tr("Searching the App Store\u2026"), TypeScale::body(), PaletteRole::Muted), 0,
                          Qt::AlignHCenter);
        layout->addStretch(1);
    }
    m_states->addWidget(m_searching);

    m_message = new QWidget;
    m_message->setObjectName(QStringLiteral("onboarding.appMessage"));
    {
        auto *layout = new QVBoxLayout(m_message);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        layout->addStretch(1);
        m_messageSymbol = new SymbolImage(QStringLiteral("magnifyingglass"), 20, SymbolWeight::semibold, PaletteRole::Muted);
        m_messageSymbol->setObjectName(QStringLiteral("onboarding.appMessageSymbol"));
        layout->addWidget(m_messageSymbol, 0, Qt::AlignHCenter);
        m_messageText = new TextLabel(QString(), TypeScale::body(), PaletteRole::Muted);
        m_messageText->setObjectName(QStringLiteral("onboarding.appMessageText"));
        m_messageText->setAlignment(Qt::AlignHCenter);
        m_messageText->setWordWrap(true);
        layout->addWidget(m_messageText);
        layout->addStretch(1);
    }
    m_states->addWidget(m_message);

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("onboarding.appList"));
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
    card->setObjectName(QStringLiteral("onboarding.appResults"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(card, 1);

    connect(m_query, &QLineEdit::textChanged, m_search, &AddAppModel::setQuery);
    connect(m_search, &AddAppModel::stateChanged, this, &OnboardingAppStep::render);
    render();
}

void OnboardingAppStep::setMarket(const Storefront &market) { m_search->setStorefront(market); }

void OnboardingAppStep::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_query->setFocus(Qt::OtherFocusReason);
}

QString OnboardingAppStep::hint() {
    return tr("Type a name like \u2018film camera\u2019, or paste an App Store link.");
}

QString OnboardingAppStep::nothingFound(const QString &storefrontCode) {
    return tr("Nothing found in %1.").arg(AppStoreClient::countryName(storefrontCode));
}

std::optional<QString> OnboardingAppStep::message() const {
    const auto &error = m_search->errorMessage();
    if (!error)
        return std::nullopt;
    const AppQuery query = AppQuery::from(m_search->query());
    const QString code = m_search->storefront().code();
    if (query.kind == AppQuery::Kind::search && m_search->results().isEmpty() &&
        *error == AddAppModel::nothingFound(query.text, code))
        return nothingFound(code);
    return error;
}

OnboardingAppStep::Shown OnboardingAppStep::shown() const {
    if (m_states->currentWidget() == m_searching)
        return Shown::searching;
    return m_states->currentWidget() == m_scroll ? Shown::results : Shown::message;
}

QString OnboardingAppStep::messageSymbol() const { return m_messageSymbol->name(); }

QString OnboardingAppStep::messageText() const { return m_messageText->text(); }

void OnboardingAppStep::render() {
    if (m_search->isLoading()) {
        m_states->setCurrentWidget(m_searching);
    } else if (const auto text = message()) {
        m_messageSymbol->setName(QStringLiteral("exclamationmark.triangle"));
        m_messageText->setText(*text);
        m_states->setCurrentWidget(m_message);
    } else if (!m_search->results().isEmpty()) {
        rebuildRows();
        m_states->setCurrentWidget(m_scroll);
    } else {
        m_messageSymbol->setName(QStringLiteral("magnifyingglass"));
        m_messageText->setText(hint());
        m_states->setCurrentWidget(m_message);
    }
}

void OnboardingAppStep::rebuildRows() {
    if (m_rows.size() == m_search->results().size()) {
        bool same = true;
        for (qsizetype i = 0; i < m_rows.size() && same; ++i)
            same = m_rows[i]->summary() == m_search->results()[i];
        if (same)
            return;
    }
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const AppSummary &hit : m_search->results()) {
        auto *row = new AppResultRow(hit, tr("Choose"), [this, hit] { m_pick(hit); }, m_list);
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows.append(row);
    }
}

} // namespace Vemra
