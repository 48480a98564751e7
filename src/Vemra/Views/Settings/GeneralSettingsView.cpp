/*
 * Builds the General tab's widgets. There are four toggles, each in its own section with a
 * caption, and a Legal section whose links appear only for valid URLs. Each toggle's toggled
 * signal calls the matching model setter. The model's changed signal re-runs render, which sets
 * the toggles with their signals blocked, so drawing never calls back into a setter. Each show of
 * the view starts the model's readSystemState, which refreshes the login item and the permission.
 */
#include "Vemra/Views/Settings/GeneralSettingsView.h"

#include "Vemra/Views/Environment/LegalLinks.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Settings/GeneralSettings.h"
#include "Vemra/Views/Settings/SettingsForm.h"
#include "Vemra/Views/Settings/SettingsTexts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// A link in caption size and Muted, underlined.
TextLabel *link(const QString &text, const QUrl &url, const QString &objectName) {
    // Created with no text; apply below puts in the anchor markup.
    auto *label = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    label->setObjectName(objectName);
    // Rich text is needed for the anchor. The URL and link text are HTML-escaped in apply, so
    // characters such as < or & cannot break the markup.
    label->setTextFormat(Qt::RichText);
    // A click opens the URL externally instead of emitting linkActivated for the view to handle.
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Tooltip and accessible name get the plain URL and text, because the label's own text is
    // markup.
    label->setToolTip(url.toString());
    label->setAccessibleName(text);
    // The Muted colour is baked into the inline style, so the markup has to be rebuilt whenever
    // the colour scheme changes.
    const auto apply = [label, text, url] {
        label->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration: underline;\">%3</a>")
                           .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                Palette::color(PaletteRole::Muted).name(), text.toHtmlEscaped()));
    };
    apply();
    // The label is the connection's context object, so the connection ends when the label is
    // destroyed.
    QObject::connect(&Appearance::shared(), &Appearance::schemeChanged, label, apply);
    return label;
}

} // namespace

// Uses the standard user defaults; the second constructor accepts a prepared model.
GeneralSettingsView::GeneralSettingsView(NotificationService *notifications, AnalyticsService *analytics,
                                         LoginItemAccess loginItem, QWidget *parent)
    : GeneralSettingsView(std::make_unique<GeneralSettings>(notifications, analytics,
                                                            Platform::UserDefaults::standard(), std::move(loginItem)),
                          parent) {}

GeneralSettingsView::GeneralSettingsView(std::unique_ptr<GeneralSettings> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("generalSettings"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *sections = nullptr;
    // page hands back its content layout through sections, and every section below is added to it.
    outer->addWidget(SettingsForm::page(&sections));

    auto *login = new SettingsSection;
    m_launchAtLogin = new SettingsToggle(tr("Launch at login"));
    m_launchAtLogin->setObjectName(QStringLiteral("general.launchAtLogin"));
    m_loginStatus = SettingsForm::caption(QString());
    m_loginStatus->setObjectName(QStringLiteral("general.loginStatus"));
    login->addRow(m_launchAtLogin);
    login->addRow(m_loginStatus);
    sections->addWidget(login);

    auto *refresh = new SettingsSection;
    m_autoRefresh = new SettingsToggle(tr("Refresh rankings daily"));
    m_autoRefresh->setObjectName(QStringLiteral("general.autoRefresh"));
    refresh->addRow(m_autoRefresh);
    refresh->addRow(SettingsForm::caption(SettingsTexts::refreshCaption()));
    sections->addWidget(refresh);

    auto *notificationsSection = new SettingsSection;
    m_notifications = new SettingsToggle(tr("Notifications"));
    m_notifications->setObjectName(QStringLiteral("general.notifications"));
    m_notificationsCaption = SettingsForm::caption(QString());
    m_notificationsCaption->setObjectName(QStringLiteral("general.notificationsCaption"));
    notificationsSection->addRow(m_notifications);
    notificationsSection->addRow(m_notificationsCaption);
    sections->addWidget(notificationsSection);

    auto *statistics = new SettingsSection;
    m_analytics = new SettingsToggle(tr("Share anonymous usage statistics"));
    m_analytics->setObjectName(QStringLiteral("general.analytics"));
    statistics->addRow(m_analytics);
    statistics->addRow(SettingsForm::caption(SettingsTexts::statisticsCaption()));
    sections->addWidget(statistics);

    auto *legal = new SettingsSection(tr("Legal"));
    auto *links = new QWidget;
    auto *row = new QHBoxLayout(links);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(16);
    // An invalid URL, including an empty one, leaves its link out entirely.
    if (termsURL().isValid())
        row->addWidget(link(tr("Terms of Service"), termsURL(), QStringLiteral("general.terms")));
    // The dot and the privacy link sit in their own widget with the row's 16 px spacing, so with
    // both links present the dot stands evenly between them.
    if (privacyURL().isValid()) {
        // The separator goes with the privacy link.
        auto *privacy = new QWidget;
        auto *pair = new QHBoxLayout(privacy);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(16);
        pair->addWidget(new TextLabel(QStringLiteral("\u00B7"), TypeScale::caption(), PaletteRole::Muted));
        pair->addWidget(link(tr("Privacy Policy"), privacyURL(), QStringLiteral("general.privacy")));
        row->addWidget(privacy);
    }
    // The stretch keeps the links packed at the left.
    row->addStretch(1);
    legal->addRow(links);
    sections->addWidget(legal);
    sections->addStretch(1);

    // toggled reaches the setters only from user input, because render changes the checked state
    // with signals blocked.
    connect(m_launchAtLogin, &QAbstractButton::toggled, m_model.get(), &GeneralSettings::setLaunchAtLogin);
    connect(m_autoRefresh, &QAbstractButton::toggled, m_model.get(), &GeneralSettings::setAutoRefreshEnabled);
    connect(m_notifications, &QAbstractButton::toggled, m_model.get(), &GeneralSettings::setNotificationsEnabled);
    connect(m_analytics, &QAbstractButton::toggled, m_model.get(), &GeneralSettings::setAnalyticsEnabled);
    connect(m_model.get(), &GeneralSettings::changed, this, &GeneralSettingsView::render);
    // The first render reads the defaults. Launch at login shows off until readSystemState has
    // read the login item.
    render();
}

GeneralSettingsView::~GeneralSettingsView() = default;

void GeneralSettingsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Runs on every show, not only the first. The task is not awaited, so the show event returns
    // at once.
    m_model->readSystemState();
}

void GeneralSettingsView::render() {
    // Silent setting matters here. A plain setChecked would emit toggled and call
    // setLaunchAtLogin, which could call the login item's setEnabled again.
    m_launchAtLogin->setCheckedSilently(m_model->launchAtLogin());
    // Read from the login item on each render, not cached.
    m_loginStatus->setText(m_model->loginItemStatusText());
    m_autoRefresh->setCheckedSilently(m_model->autoRefreshEnabled());
    m_notifications->setCheckedSilently(m_model->notificationsEnabled());
    m_notificationsCaption->setText(m_model->notificationCaption());
    m_analytics->setCheckedSilently(m_model->analyticsEnabled());
}

} // namespace Vemra
