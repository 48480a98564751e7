#pragma once
// The Data tab of the settings: "Export all keywords as CSV…" with its
// caption, and "Delete all data…" (destructive: its label in Danger) with the
// number of stored apps and keywords and, after a failed export or delete, its
// message in Warning. Both buttons are disabled while no app is stored. The
// export's save panel is window-modal over the settings window. Deleting asks
// first in a window-modal confirmation ("Delete all data?": "Delete
// everything" or "Cancel").
//
// Object names: "data.export", "data.delete", "data.caption", "data.message",
// "data.confirmation" (the dialog while it is open).
#include "Vemra/Views/Components/ConfirmationBox.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace Vemra {

class DataSettings;
class SavePanel;
class TextLabel;
struct VemraEnvironment;

class DataSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit DataSettingsView(const VemraEnvironment &environment, QWidget *parent = nullptr);
    // `panel`: where the export asks for its file (null: the file dialog, over
    // this view's window).
    DataSettingsView(std::unique_ptr<DataSettings> model, std::shared_ptr<SavePanel> panel, QWidget *parent = nullptr);
    ~DataSettingsView() override;

    DataSettings &model() const { return *m_model; }
    QAbstractButton *exportButton() const { return m_export; }
    QAbstractButton *deleteButton() const { return m_delete; }
    // The open confirmation, if any.
    ConfirmationBox *confirmation() const { return m_confirmation; }

    void exportAll();
    // Opens the confirmation; "Delete everything" deletes.
    void confirmDelete();

private:
    void render();

    std::unique_ptr<DataSettings> m_model;
    std::shared_ptr<SavePanel> m_panel;
    QAbstractButton *m_export;
    QAbstractButton *m_delete;
    TextLabel *m_caption;
    TextLabel *m_message;
    QPointer<ConfirmationBox> m_confirmation;
};

} // namespace Vemra
