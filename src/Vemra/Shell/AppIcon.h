#pragma once
// Vemra's icons, drawn from the symbol table ("chart.line.uptrend.xyaxis") in
// palette colours of the scheme in force:
//  - applicationIcon(): the windows' icon, the symbol in ButtonPrimaryLabel on
//    a ButtonPrimaryFill rounded square;
//  - trayIcon(): the system tray's symbol in Ink inside a Base halo, so that it
//    reads on a light tray and on a dark one alike.
// Both are built anew after a change of the colour scheme by their users.
#include <QIcon>

namespace Vemra {

QIcon applicationIcon();
QIcon trayIcon();

} // namespace Vemra
