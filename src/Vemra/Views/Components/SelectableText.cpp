/*
 * A read-only QTextEdit whose height is derived from its width by laying out a throwaway clone of
 * its document at that width. sizeHint() picks the width: the current one but at least 200, or for
 * a heading the text's unwrapped width. It then asks heightForWidth() for the matching height.
 * resizeEvent() asks the layout again whenever the height it was given differs from what the new
 * width needs.
 */
#include "Vemra/Views/Components/SelectableText.h"

#include "Vemra/Views/Look/Appearance.h"

#include <QTextDocument>

#include <cmath>
#include <memory>

namespace Vemra {

SelectableText::SelectableText(const QString &text, const QFont &font, PaletteRole color, QWidget *parent)
    : QTextEdit(parent), m_color(color) {
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(font);
    // With no document margin, the measured height is the text's own height and nothing more.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setPlainText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyColor();
    // The text colour comes from a palette role, so it is looked up again whenever the scheme
    // changes.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &SelectableText::applyColor);
}

void SelectableText::setText(const QString &text) {
    // Unchanged text returns early and causes no relayout.
    if (text == toPlainText())
        return;
    setPlainText(text);
    setAccessibleName(text);
    updateGeometry();
}

void SelectableText::setHeading() {
    m_fitsText = true;
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    updateGeometry();
}

void SelectableText::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Palette::color(m_color));
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

int SelectableText::heightForWidth(int width) const {
    // Measuring works on a clone so that the widget's own document keeps its text width. The width
    // is clamped to at least 1 so that a zero or negative width still lays out.
    std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(std::max(1, width));
    // The height is rounded up so the last line is not cut off, e.g. 37.2 becomes 38.
    return int(std::ceil(measure->size().height()));
}

QSize SelectableText::sizeHint() const {
    // Plain text takes its current width, but never less than 200.
    int width = std::max(this->width(), 200);
    if (m_fitsText) {
        std::unique_ptr<QTextDocument> measure(document()->clone());
        // A text width of -1 turns wrapping off, so idealWidth() is the widest paragraph; the
        // extra pixel is slack, e.g. 83.4 gives 84 + 1 = 85.
        measure->setTextWidth(-1);   // one line a paragraph
        width = int(std::ceil(measure->idealWidth())) + 1;
    }
    return QSize(width, heightForWidth(width));
}

// At least 40 wide and one line of the font high.
QSize SelectableText::minimumSizeHint() const { return QSize(40, fontMetrics().height()); }

void SelectableText::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    const int wanted = heightForWidth(width());
    // A width change alters the height the text needs, and updateGeometry() makes the layout ask
    // heightForWidth() again.
    if (height() != wanted)
        updateGeometry();
}

} // namespace Vemra
