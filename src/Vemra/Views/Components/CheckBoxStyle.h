#pragma once
// The application's check boxes: the box is a rounded square on Surface
// outlined in ControlEdge, and when checked a ButtonPrimaryFill square with a
// ButtonPrimaryLabel tick (a dash when partly checked), at half opacity when
// disabled; keyboard focus thickens the outline and draws it in Muted. Both states and the box's
// edge stand out in both schemes, whatever the desktop's style derives from
// the window colour. The label, its layout and its focus frame stay the style's.
// Lists that draw their own rows (a delegate) paint the same box with
// paintCheckBox().
#include <Qt>

class QAbstractItemModel;
class QCheckBox;
class QEvent;
class QModelIndex;
class QPainter;
class QRectF;

namespace Vemra {

// Gives `box` the application's check-box look.
void applyCheckBoxLook(QCheckBox *box);

// Paints the check box in the square `box` (its outline inside it).
void paintCheckBox(QPainter &painter, const QRectF &box, Qt::CheckState state, bool enabled = true,
                   bool keyboardFocus = false);

// A delegate's check-box row answering an event as a labelled check box does:
// a left click anywhere on the row, Space or Select toggles the row's
// Qt::CheckStateRole. Whether the event was taken (a double click is, and
// does nothing).
bool toggleCheckRow(QEvent *event, QAbstractItemModel *model, const QModelIndex &index);

} // namespace Vemra
