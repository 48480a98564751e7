#pragma once
// Launch at login as the views use it: whether the entry is on, switching it,
// and its state in words. The shell hands over the desktop's login item in the
// environment; tests hand over their own. An empty access reads as off and
// changes nothing.
#include <QString>

#include <functional>

namespace Vemra {

struct LoginItemAccess {
    std::function<bool()> isEnabled;
    std::function<bool(bool)> setEnabled;   // false when the change failed
    std::function<QString()> statusText;
};

} // namespace Vemra
