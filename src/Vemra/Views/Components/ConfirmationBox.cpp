#include "Vemra/Views/Components/ConfirmationBox.h"

#include <QLabel>
#include <QMessageBox>

namespace Vemra::ConfirmationBox {

void makeReadable(QMessageBox *box) {
    box->setTextFormat(Qt::PlainText);
    // The labels are the box's own: the text's, and the informative text's
    // once one is set (QMessageBox::setTextFormat leaves the second as it is).
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto *label = box->findChild<QLabel *>(QLatin1String(name))) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setMinimumWidth(textWidth);
        }
    }
}

} // namespace Vemra::ConfirmationBox
