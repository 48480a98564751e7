#include "Vemra/Views/Settings/SettingsView.h"

#include "Vemra/Shell/VemraEnvironment.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Settings/AssistantSettings.h"
#include "Vemra/Views/Settings/AssistantSettingsView.h"
#include "Vemra/Views/Settings/DataSettingsView.h"
#include "Vemra/Views/Settings/GeneralSettingsView.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace Vemra {

SettingsView::SettingsView(const VemraEnvironment &environment, AssistantAccess *assistants, QWidget *parent)
    : QWidget(parent), m_tabs(new QTabWidget) {
    setObjectName(QStringLiteral("settingsView"));
    setFixedSize(width, height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs->setObjectName(QStringLiteral("settingsView.tabs"));
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs);
    addTabs(*m_tabs, environment, assistants);
}

void SettingsView::addTabs(QTabWidget &tabs, const VemraEnvironment &environment, AssistantAccess *assistants) {
    tabs.addTab(new GeneralSettingsView(environment.notifications, environment.analytics),
                Symbols::icon(QStringLiteral("gearshape")), tr("General"));
    tabs.addTab(new DataSettingsView(environment), Symbols::icon(QStringLiteral("tray.full")), tr("Data"));
    auto model = std::make_unique<AssistantSettings>(
        assistants, VemraMCP::AssistantSetup(VemraMCP::AssistantSetup::currentExecutablePath()));
    tabs.addTab(new AssistantSettingsView(std::move(model)), Symbols::icon(QStringLiteral("sparkles")),
                tr("Assistants"));
    tabs.setCurrentIndex(0);
}

} // namespace Vemra
