#include "Vemra/Views/Environment/VemraEnvironment.h"

#include <QEvent>
#include <QWidget>

namespace Vemra {

namespace {

// Runs the launch task when its root is shown (the task itself acts only once).
class LaunchTaskFilter : public QObject {
public:
    LaunchTaskFilter(std::function<void()> task, QObject *parent) : QObject(parent), m_task(std::move(task)) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && m_task)
            m_task();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_task;
};

} // namespace

void VemraEnvironment::attach(QWidget *root) const {
    if (!root || !launchTask)
        return;
    root->installEventFilter(new LaunchTaskFilter(launchTask, root));
}

} // namespace Vemra
