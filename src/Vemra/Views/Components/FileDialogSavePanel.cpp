#include "Vemra/Views/Components/FileDialogSavePanel.h"

#include <QFileDialog>

namespace Vemra {

std::optional<QString> FileDialogSavePanel::run(const SavePanelRequest &request) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setMimeTypeFilters({request.contentType});
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace Vemra
