#pragma once
// The save panel of the running application: a QFileDialog, window-modal over
// the window of `parent` (application-modal without one). The file it gives
// back always has a suffix of the requested content type: a name typed
// without one ("rankings") gets the type's own ("rankings.csv").
#include "Vemra/Tracking/SavePanel.h"

#include <QPointer>
#include <QWidget>

namespace Vemra {

class FileDialogSavePanel final : public SavePanel {
public:
    explicit FileDialogSavePanel(QWidget *parent = nullptr) : m_parent(parent) {}
    std::optional<QString> run(const SavePanelRequest &request) override;

    // `path` with the preferred suffix of `contentType` (a MIME type) appended
    // unless it already ends in one of the type's suffixes (in any case).
    static QString withSuffix(const QString &path, const QString &contentType);

private:
    QPointer<QWidget> m_parent;
};

} // namespace Vemra
