#pragma once
// The save panel of the running application: a modal QFileDialog.
#include "Vemra/Tracking/SavePanel.h"

namespace Vemra {

class FileDialogSavePanel final : public SavePanel {
public:
    std::optional<QString> run(const SavePanelRequest &request) override;
};

} // namespace Vemra
