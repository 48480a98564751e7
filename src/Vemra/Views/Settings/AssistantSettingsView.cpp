/*
 * Lays out the assistant settings tab as sections of rows and mirrors the AssistantSettings model
 * into them. User actions go straight to the model: the switch calls setEnabled and the add button
 * calls addToClaudeDesktop. The model's changed signal triggers render, which sets each widget's
 * text, visibility and enabled state from the model's getters. Showing the tab makes the model
 * reload its stored state, which then comes back through changed.
 */
#include "Vemra/Views/Settings/AssistantSettingsView.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Settings/AssistantSettings.h"
#include "Vemra/Views/Settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// Builds a row with the label on the left and the given widgets pushed to the right edge by the
// stretch; the row's layout takes in the widgets.
QWidget *labelledRow(const QString &label, const QList<QWidget *> &trailing) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(new TextLabel(label, TypeScale::body(), PaletteRole::Ink));
    layout->addStretch(1);
    for (QWidget *widget : trailing)
        layout->addWidget(widget);
    return row;
}

} // namespace

AssistantSettingsView::AssistantSettingsView(std::unique_ptr<AssistantSettings> model,
                                             std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("assistantSettings"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // SettingsForm::page fills this pointer with the layout that receives the sections below; it
    // is dereferenced by the first sections->addWidget.
    QVBoxLayout *sections = nullptr;
    outer->addWidget(SettingsForm::page(&sections));

    auto *access = new SettingsSection;
    m_toggle = new SettingsToggle(tr("Let AI assistants use Vemra"));
    m_toggle->setObjectName(QStringLiteral("assistants.enabled"));
    access->addRow(m_toggle);
    access->addRow(SettingsForm::caption(
        tr("Claude and other MCP apps can read your rankings and, when you ask them to, track keywords or check "
           "terms in the App Store. What an assistant reads goes to its AI provider, like anything else you share "
           "with it.")));
    m_status = SettingsForm::caption(QString(), PaletteRole::Warning);
    m_status->setObjectName(QStringLiteral("assistants.status"));
    access->addRow(m_status);
    sections->addWidget(access);

    m_connect = new SettingsSection(tr("Connect"));
    m_connect->setObjectName(QStringLiteral("assistants.connect"));
    m_translocated = SettingsForm::caption(SettingsTexts::translocatedWarning(), PaletteRole::Warning);
    m_translocated->setObjectName(QStringLiteral("assistants.translocated"));
    m_connect->addRow(m_translocated);

    auto *add = new StyledButton(tr("Add to Claude Desktop"), ButtonStyle::primary);
    add->setObjectName(QStringLiteral("assistants.add"));
    m_add = add;
    m_added = new PillBadge(tr("Added"), PillBadge::Tone::success);
    m_added->setObjectName(QStringLiteral("assistants.added"));
    m_connect->addRow(labelledRow(tr("Claude Desktop"), {m_add, m_added}));
    m_result = SettingsForm::caption(QString());
    m_result->setObjectName(QStringLiteral("assistants.result"));
    m_connect->addRow(m_result);

    // The command and the JSON are read from the setup once, here; render does not refresh them.
    const VemraMCP::AssistantSetup &setup = m_model->setup();
    auto *copyCommand = new CopyButton(setup.claudeCodeCommand(), tr("Copy command"), clock);
    copyCommand->setObjectName(QStringLiteral("assistants.copyCommand"));
    m_connect->addRow(labelledRow(tr("Claude Code"), {copyCommand}));
    auto *copyJSON = new CopyButton(setup.configSnippet(), tr("Copy JSON"), clock);
    copyJSON->setObjectName(QStringLiteral("assistants.copyJSON"));
    m_connect->addRow(labelledRow(tr("Cursor and other apps"), {copyJSON}));
    sections->addWidget(m_connect);

    m_example = new SettingsSection;
    auto *example =
        SettingsForm::caption(tr("Try asking: \u201CWhich of my keywords dropped this week?\u201D"));
    example->setObjectName(QStringLiteral("assistants.example"));
    m_example->addRow(example);
    sections->addWidget(m_example);
    sections->addStretch(1);

    // Connected after every member widget exists and before the first render, so render never
    // meets an unset member.
    connect(m_toggle, &QAbstractButton::toggled, m_model.get(), &AssistantSettings::setEnabled);
    connect(m_add, &QAbstractButton::clicked, m_model.get(), &AssistantSettings::addToClaudeDesktop);
    connect(m_model.get(), &AssistantSettings::changed, this, &AssistantSettingsView::render);
    render();
}

AssistantSettingsView::~AssistantSettingsView() = default;

void AssistantSettingsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Reloading emits changed, which calls render, so the tab reflects the stored switch and the
    // config file each time it comes into view.
    m_model->loadState();
}

void AssistantSettingsView::render() {
    // Setting the switch from the model must not count as a user toggle, since toggled is wired to
    // setEnabled.
    m_toggle->setCheckedSilently(m_model->isEnabled());
    m_toggle->setEnabled(m_model->canToggle());
    const std::optional<QString> status = m_model->statusText();
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());

    const bool connectShown = m_model->showsConnect();
    m_connect->setVisible(connectShown);
    m_example->setVisible(connectShown);
    // While the section is hidden its rows are not updated; the next render with the section shown
    // sets them all.
    if (!connectShown)
        return;
    const bool translocated = m_model->isTranslocated();
    m_translocated->setVisible(translocated);
    const bool present = m_model->isClaudeDesktopPresent();
    m_added->setVisible(m_model->isInClaudeDesktop());
    // The add button shows only when the config does not name Vemra yet and the client is found.
    // When the client is missing and not configured, neither the button nor the badge shows, and
    // resultLine gives the not-installed note.
    m_add->setVisible(!m_model->isInClaudeDesktop() && present);
    // When translocated, the button stays visible but disabled, with the warning caption shown in
    // the same section.
    m_add->setEnabled(!translocated);
    const std::optional<QString> result = m_model->resultLine();
    m_result->setText(result.value_or(QString()));
    m_result->setVisible(result.has_value());
}

} // namespace Vemra
