#pragma once
// Vemra's icons, drawn from the symbol table ("chart.line.uptrend.xyaxis") in
// palette colours of the scheme in force:
//  - applicationIcon(): the windows' icon, the symbol in ButtonPrimaryLabel on
//    a ButtonPrimaryFill rounded square;
//  - trayIcon(): the system tray's symbol in Ink inside a Base halo, so that it
//    reads on a light tray and on a dark one alike.
// Both are built anew after a change of the colour scheme by their users.
// The installed icon (packaging/) is applicationIconPixmap() at
// applicationIconSides, in the light scheme.
#include <QIcon>
#include <QPixmap>

#include <array>

namespace Vemra {

// The sizes of the hicolor icon theme the installed icon comes in.
inline constexpr std::array<int, 9> applicationIconSides = {16, 22, 24, 32, 48, 64, 128, 256, 512};

QIcon applicationIcon();
// The application's icon at one size (side × side pixels).
QPixmap applicationIconPixmap(int side);
QIcon trayIcon();

} // namespace Vemra
