#pragma once
// Sets up the look of the running application once, at launch: installs the
// application's style (ApplicationStyle: menus and scroll bars), registers the
// fonts, makes Inter 13 the default font, follows the desktop's colour scheme
// and reduce-motion setting, and keeps the widget palette of the application
// in the scheme in force (repainting every window when it changes).
namespace Vemra {

void installLook();

} // namespace Vemra
