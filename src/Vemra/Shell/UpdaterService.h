#pragma once
// The update check behind "Check for Updates…".
//
// UpdateBackend is the updater the service wraps: three operations (start at
// creation, a can-check state with change notification, a user-initiated
// check). FeedUpdateBackend (FeedUpdateBackend.h) is the one this platform
// ships. UpdaterService starts its backend when it is created, mirrors the
// backend's can-check state into an observable property (notifying only real
// changes) and forwards the check. Main thread only.
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace Vemra {

// What a check found, for the user.
struct UpdateCheckResult {
    enum class Outcome { updateAvailable, upToDate, failed };
    Outcome outcome = Outcome::failed;
    QString currentVersion;
    QString latestVersion;   // when the feed was read
    QUrl downloadPage;       // updateAvailable only
    QString detail;          // failed only: what went wrong, for the log
};

class UpdateBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts the updater; called once, by the service's constructor.
    virtual void start() = 0;
    // Whether a user-initiated check can start now.
    virtual bool canCheckForUpdates() const = 0;
    // Starts a user-initiated check; the answer comes as checkFinished().
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const Vemra::UpdateCheckResult &result);
};

class UpdaterService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit UpdaterService(std::unique_ptr<UpdateBackend> backend, QObject *parent = nullptr);
    ~UpdaterService() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // The updater itself (the command may ask it directly, with the same effect).
    UpdateBackend &controller() const { return *m_controller; }
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool value);

    bool m_canCheckForUpdates = false;
    std::unique_ptr<UpdateBackend> m_controller;
};

} // namespace Vemra

Q_DECLARE_METATYPE(Vemra::UpdateCheckResult)
