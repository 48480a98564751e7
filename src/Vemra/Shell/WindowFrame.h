#pragma once
// Fitting a window's frame to the screens there are: a remembered frame may
// come from a screen that is gone or larger than the one left, and a default
// size may be larger than a small screen.
#include <QList>
#include <QRect>

namespace Vemra::WindowFrame {

// The available geometry of every screen (without panels and docks).
QList<QRect> screens();
// The available geometry of the primary screen (empty without screens).
QRect primaryScreen();

// `size` shrunk, where needed, to fit into `screen` (unchanged for an empty screen).
QSize fittedSize(QSize size, const QRect &screen);
// `frame` moved (and shrunk where needed) to lie wholly on one screen: the one
// it overlaps most, else the one nearest to its centre. Unchanged when it
// already lies on a screen or there are no screens.
QRect fitted(const QRect &frame, const QList<QRect> &screens);

} // namespace Vemra::WindowFrame
