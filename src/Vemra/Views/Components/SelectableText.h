#pragma once
// Read-only text that the user can select, wrapping at its blanks and, where a
// word is wider than the line, anywhere in the word (a keyword field has no
// blanks); its height follows its width. No frame, no background, no scroll
// bars. Its colour is a palette role, kept with the colour scheme.
//
// By default the text asks for at least 200 wide (a block of text in a card)
// and is selectable with the keyboard too. setHeading() makes it a heading: it
// asks for the width of its text on one line (a short one takes only its own
// width in a row, a long one wraps), is selected with the mouse only, shows no
// caret and stays out of the tab chain.
#include "Vemra/Views/Look/Palette.h"

#include <QTextEdit>

namespace Vemra {

class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QString &text, const QFont &font, PaletteRole color, QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    void setHeading();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColor();
    PaletteRole m_color;
    bool m_fitsText = false;
};

} // namespace Vemra
