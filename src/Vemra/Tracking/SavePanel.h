#pragma once
// The panel in which the user picks the file to write, behind an interface so
// that exports run without a dialog in tests. The dialog itself belongs to the
// windows (Views/Components/FileDialogSavePanel.h).
#include <QString>
#include <QStringList>

#include <optional>

namespace Vemra {

struct SavePanelRequest {
    QString proposedName;   // the name field
    QString title;
    QString prompt;         // the default button
    QString contentType;    // the one allowed content type, as a MIME type
};

class SavePanel {
public:
    virtual ~SavePanel() = default;
    // Runs the panel modally; the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> run(const SavePanelRequest &request) = 0;
};

} // namespace Vemra
