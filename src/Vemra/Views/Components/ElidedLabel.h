#pragma once
// A one-line TextLabel that gives up width: it takes its whole text when there
// is room, shrinks to nothing when there is not, and cuts its text with "…" at
// the end to the width it gets. Its text stays
// whole (text(), accessible name, tooltip when cut).
#include "Vemra/Views/Look/TextLabel.h"

namespace Vemra {

class ElidedLabel : public TextLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, const QFont &font, PaletteRole color, QWidget *parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
};

} // namespace Vemra
