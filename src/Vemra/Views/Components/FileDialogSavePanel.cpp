/*
 * Shows a save dialog configured from a SavePanelRequest and returns the chosen path, or nullopt
 * when nothing was chosen. A process-wide string records the folder of the last accepted file, and
 * startFolder reads it back. withSuffix ensures the result ends in a suffix of the requested MIME
 * type.
 */
#include "Vemra/Views/Components/FileDialogSavePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace Vemra {

namespace {

// The folder of the last file saved; empty before the first.
QString &lastFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString FileDialogSavePanel::startFolder() {
    const QString &last = lastFolder();
    // The stored folder may have been removed since it was recorded; in that case the home folder
    // is used.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QDir::homePath();
}

QString FileDialogSavePanel::withSuffix(const QString &path, const QString &contentType) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(contentType);
    // An unknown type, or one without a preferred suffix, leaves the path as chosen.
    if (!type.isValid() || type.preferredSuffix().isEmpty())
        return path;
    const QString name = QFileInfo(path).fileName();
    for (const QString &suffix : type.suffixes())
        if (name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
            return path;
    // For example, "rankings" with text/csv becomes "rankings.csv", while "Rankings.CSV" is kept
    // as it is.
    return path + QLatin1Char('.') + type.preferredSuffix();
}

std::optional<QString> FileDialogSavePanel::run(const SavePanelRequest &request) {
    QWidget *window = m_parent ? m_parent->window() : nullptr;
    QFileDialog dialog(window);
    dialog.setObjectName(QStringLiteral("savePanel"));
    if (window)
        dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setMimeTypeFilters({request.contentType});
    const QMimeType type = QMimeDatabase().mimeTypeForName(request.contentType);
    if (type.isValid())
        dialog.setDefaultSuffix(type.preferredSuffix());
    dialog.setDirectory(startFolder());
    dialog.selectFile(request.proposedName);
    // A cancel, or an accept with no file, returns nullopt and leaves the last folder unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = withSuffix(dialog.selectedFiles().first(), request.contentType);
    lastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

} // namespace Vemra
