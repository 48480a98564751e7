#include "Vemra/Shell/UpdaterService.h"

namespace Vemra {

UpdaterService::UpdaterService(std::unique_ptr<UpdateBackend> backend, QObject *parent)
    : QObject(parent), m_controller(std::move(backend)) {
    m_controller->start();
    // The current value at once; later ones through the notification. The
    // connection ends with this object, so a late notification changes nothing.
    setCanCheckForUpdates(m_controller->canCheckForUpdates());
    connect(m_controller.get(), &UpdateBackend::canCheckForUpdatesChanged, this,
            &UpdaterService::setCanCheckForUpdates);
}

UpdaterService::~UpdaterService() = default;

void UpdaterService::checkForUpdates() { m_controller->checkForUpdates(); }

void UpdaterService::setCanCheckForUpdates(bool value) {
    if (value == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged();
}

} // namespace Vemra
