#pragma once
#include <QTextEdit>

#include "Vemra/Views/Look/Palette.h"

namespace Vemra {

// Read-only text that the user can select, wrapping anywhere when a line has
// no break opportunity (a keyword field has no blanks); its height follows
// its width. No frame, no background, no scroll bars.
class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QString &text, const QFont &font, PaletteRole color, QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColor();
    PaletteRole m_color;
};

} // namespace Vemra
