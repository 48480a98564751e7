/*
 * Sizes a scroll area to its content. Each layout request or resize of the content reruns fit,
 * which fixes the area's height to the content's need plus the frame, capped at the maximum.
 */
#include "Vemra/Views/Components/FittingScrollArea.h"

#include <QEvent>

#include <algorithm>

namespace Vemra {

FittingScrollArea::FittingScrollArea(int maximumHeight, QWidget *parent)
    : QScrollArea(parent), m_maximumHeight(maximumHeight) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedHeight(m_maximumHeight);
}

bool FittingScrollArea::eventFilter(QObject *watched, QEvent *event) {
    // The area watches its content (setWidget() installs it as the filter).
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        fit();
    return QScrollArea::eventFilter(watched, event);
}

void FittingScrollArea::fit() {
    QWidget *content = widget();
    const int width = viewport()->width();
    // Height-for-width content is measured at the viewport width; a zero width falls back to the
    // size hint.
    const int needed = content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width)
                                                                : content->sizeHint().height();
    const int height = std::min(m_maximumHeight, std::max(0, needed) + 2 * frameWidth());
    // An unchanged height is skipped, so heightFitted fires only when the height really changes.
    if (height == minimumHeight() && height == maximumHeight())
        return;
    setFixedHeight(height);
    emit heightFitted();
}

} // namespace Vemra
