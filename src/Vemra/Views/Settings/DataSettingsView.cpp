/*
 * Builds the Data tab's widgets over a DataSettings model and keeps them in step with it. Clicks
 * go to the model: export goes through the save panel, and delete runs only after a confirmation
 * box. Every changed() from the model re-runs render, which reads the counts, caption and message
 * back. The environment constructor builds the model from the main context, runner and analytics,
 * and then hands it the other services.
 */
#include "Vemra/Views/Settings/DataSettingsView.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/FileDialogSavePanel.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Settings/DataSettings.h"
#include "Vemra/Views/Settings/SettingsForm.h"

#include <QVBoxLayout>

namespace Vemra {

// Delegates with a null panel, so the target constructor falls back to the file dialog panel.
DataSettingsView::DataSettingsView(const VemraEnvironment &environment, QWidget *parent)
    : DataSettingsView(std::make_unique<DataSettings>(environment.container->mainContext(), environment.runner,
                                                      environment.analytics),
                       nullptr, parent) {
    // Runs after the delegated constructor has finished, so m_model already exists here.
    m_model->setServices(environment.discovery, environment.competitorScanner, environment.metrics);
}

DataSettingsView::DataSettingsView(std::unique_ptr<DataSettings> model, std::shared_ptr<SavePanel> panel,
                                   QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_panel(std::move(panel)) {
    setObjectName(QStringLiteral("dataSettings"));
    if (!m_panel)
        m_panel = std::make_shared<FileDialogSavePanel>(this);   // over the settings window
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Filled by SettingsForm::page through the out-parameter. Every addWidget on sections below
    // relies on page having set it.
    QVBoxLayout *sections = nullptr;
    outer->addWidget(SettingsForm::page(&sections));

    auto *exportSection = new SettingsSection;
    auto *exportButton = new StyledButton(tr("Export all keywords as CSV\u2026"), ButtonStyle::secondary);
    exportButton->setObjectName(QStringLiteral("data.export"));
    m_export = exportButton;
    exportSection->rows()->addWidget(exportButton, 0, Qt::AlignLeft);
    exportSection->addRow(
        SettingsForm::caption(tr("One row per day and keyword: date, app, keyword, country, position.")));
    sections->addWidget(exportSection);

    auto *deleteSection = new SettingsSection;
    auto *deleteButton = new StyledButton(tr("Delete all data\u2026"), ButtonStyle::destructive);
    deleteButton->setObjectName(QStringLiteral("data.delete"));
    m_delete = deleteButton;
    deleteSection->rows()->addWidget(deleteButton, 0, Qt::AlignLeft);
    // Starts empty; render puts in the model's caption, which stays empty until a count has
    // worked.
    m_caption = SettingsForm::caption(QString());
    m_caption->setObjectName(QStringLiteral("data.caption"));
    deleteSection->addRow(m_caption);
    // Shown in Warning and kept hidden by render while the model has no message.
    m_message = SettingsForm::caption(QString(), PaletteRole::Warning);
    m_message->setObjectName(QStringLiteral("data.message"));
    deleteSection->addRow(m_message);
    sections->addWidget(deleteSection);
    sections->addStretch(1);

    connect(m_export, &QAbstractButton::clicked, this, &DataSettingsView::exportAll);
    connect(m_delete, &QAbstractButton::clicked, this, &DataSettingsView::confirmDelete);
    // Any change of counts or message redraws the whole tab; the view keeps no state of its own to
    // update.
    connect(m_model.get(), &DataSettings::changed, this, &DataSettingsView::render);
    // The first render, so the buttons and caption match the counts the model took when it was
    // made.
    render();
}

DataSettingsView::~DataSettingsView() = default;

void DataSettingsView::render() {
    // std::optional compared with 0 is false when empty. So with no count yet, and with zero apps,
    // both buttons are disabled; only a count such as 3 enables them.
    const bool hasApps = m_model->appCount() > 0;
    m_export->setEnabled(hasApps);
    m_delete->setEnabled(hasApps);
    m_caption->setText(m_model->caption());
    // Text and visibility both follow has_value, so an empty optional hides the label instead of
    // showing a blank line.
    m_message->setText(m_model->message().value_or(QString()));
    m_message->setVisible(m_model->message().has_value());
}

void DataSettingsView::exportAll() {
    // Exports through whichever panel the constructor settled on, the one given or the file
    // dialog.
    if (m_panel)
        m_model->exportAll(*m_panel);
}

void DataSettingsView::confirmDelete() {
    // While m_confirmation still holds a box, a second click opens no second dialog.
    if (m_confirmation)
        return;
    auto *box = new ConfirmationBox(
        tr("Delete all data?"),
        tr("Every app, keyword and the full ranking history are removed from this computer. This cannot be undone."),
        tr("Delete everything"), ConfirmationBox::Action::destructive, this);
    box->setObjectName(QStringLiteral("data.confirmation"));
    box->actionButton()->setObjectName(QStringLiteral("data.confirmation.delete"));
    box->cancelButton()->setObjectName(QStringLiteral("data.confirmation.cancel"));
    // Only "Delete everything" reaches deleteAll; its bool is ignored because the model's changed
    // signal already drives the redraw. Cancel does nothing.
    connect(box, &ConfirmationBox::confirmed, this, [this] { m_model->deleteAll(); });
    // Held in a QPointer, so it reads null once the box is destroyed and confirmation() then
    // reports none.
    m_confirmation = box;
    box->open();
}

} // namespace Vemra
