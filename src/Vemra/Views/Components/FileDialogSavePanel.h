#pragma once
// The save panel of the running application: a QFileDialog, window-modal over
// the window of `parent` (application-modal without one). The file it gives
// back always has a suffix of the requested content type: a name typed
// without one ("rankings") gets the type's own ("rankings.csv").
//
// It opens in the folder of the last file saved through any panel of the
// process, else (none yet, or that folder is gone) in the home folder; never
// in the working directory the process happened to start in.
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
    // The folder the next panel opens in.
    static QString startFolder();

private:
    QPointer<QWidget> m_parent;
};

} // namespace Vemra
