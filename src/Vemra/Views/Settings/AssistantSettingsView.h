#pragma once
// The Assistants tab of the settings: the access switch with its caption and
// the server's problem; while access is on (and possible) the "Connect"
// section (the AppImage warning, Claude Desktop with "Add to Claude Desktop"
// or "Added", the result line, the Claude Code command and the JSON for other
// clients, each with a copy button) and an example question. Shown, it reads
// the stored switch and Claude Desktop's configuration again.
//
// Object names: "assistants.enabled", "assistants.status", "assistants.connect",
// "assistants.translocated", "assistants.add", "assistants.added",
// "assistants.result", "assistants.copyCommand", "assistants.copyJSON",
// "assistants.example".
#include "Platform/Clock.h"

#include <QWidget>

#include <memory>

class QAbstractButton;

namespace Vemra {

class AssistantSettings;
class CopyButton;
class PillBadge;
class SettingsSection;
class SettingsToggle;
class TextLabel;

class AssistantSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AssistantSettingsView(std::unique_ptr<AssistantSettings> model,
                                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(),
                                   QWidget *parent = nullptr);
    ~AssistantSettingsView() override;

    AssistantSettings &model() const { return *m_model; }
    SettingsToggle *toggle() const { return m_toggle; }
    QAbstractButton *addButton() const { return m_add; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    std::unique_ptr<AssistantSettings> m_model;
    SettingsToggle *m_toggle;
    TextLabel *m_status;
    SettingsSection *m_connect;
    TextLabel *m_translocated;
    QAbstractButton *m_add;
    PillBadge *m_added;
    TextLabel *m_result;
    SettingsSection *m_example;
};

} // namespace Vemra
