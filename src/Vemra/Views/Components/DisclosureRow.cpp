/*
 * A header button holding a chevron and a title toggles whether the row is expanded. apply() turns
 * the chevron between 0 and 90 degrees and builds the content through the factory the first time
 * it is needed, inside a RevealBox; collapsing closes that box and deletes it once it has closed.
 * setExpanded() changes the state without signals, while a click on the header goes through
 * toggle(), which emits expandedChanged() and, when opening, expanded(). The constructor applies
 * the state without animation, so a row that starts expanded builds its content at once.
 */
#include "Vemra/Views/Components/DisclosureRow.h"

#include "Vemra/Views/Components/RevealBox.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QAbstractAnimation>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

DisclosureRow::DisclosureRow(const QString &title, bool isExpanded, ContentFactory content, QWidget *parent)
    : QWidget(parent), m_expanded(isExpanded), m_factory(std::move(content)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 4, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new PlainButton;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    m_chevron = new SymbolImage(QStringLiteral("chevron.right"), 10, SymbolWeight::semibold, PaletteRole::Muted);
    row->addWidget(m_chevron);
    m_title = new TextLabel(title, TypeScale::callout(), PaletteRole::Ink);
    // Clicks on the title pass through to the header button.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_title);
    row->addStretch(1);
    header->setCheckable(false);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(header, &QAbstractButton::clicked, this, &DisclosureRow::toggle);
    m_header = header;
    m_layout->addWidget(header);
    setTitle(title);
    apply(false);
}

QString DisclosureRow::title() const {
    return m_title->text();
}

void DisclosureRow::setTitle(const QString &title) {
    m_title->setText(title);
    m_header->setText(MenuText::escaped(title));
    m_header->setAccessibleName(title);
}

qreal DisclosureRow::chevronRotation() const {
    return m_chevron->rotation();
}

void DisclosureRow::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    apply(true);
}

void DisclosureRow::toggle() {
    m_expanded = !m_expanded;
    apply(true);
    emit expandedChanged(m_expanded);
    if (m_expanded)
        emit expanded();
}

void DisclosureRow::apply(bool animated) {
    const qreal target = m_expanded ? 90 : 0;
    // A running rotation is stopped, and the new one starts from the current angle: stopped at 45
    // while opening, a collapse goes from 45 to 0.
    if (m_animation)
        m_animation->stop();
    // Built at the point of use, so a change of reduce motion applies to the next press.
    const std::optional<Motion> motion = animated ? std::optional<Motion>(emphasizedMotion()) : std::nullopt;
    if (motion) {
        m_animation = animate(this, m_chevron->rotation(), target, *motion,
                              [this](qreal value) { m_chevron->setRotation(value); });
    } else {
        m_chevron->setRotation(target);
    }
    // Content is built only when none exists. A factory that returns null leaves the row empty and
    // is asked again on the next expansion.
    if (m_expanded && !m_content && m_factory) {
        m_content = m_factory();
        if (m_content) {
            auto *box = new RevealBox(m_content, false);
            m_layout->addWidget(box);
            box->setOpen(true, motion);
            m_contentBox = box;
        }
    } else if (!m_expanded && m_content) {
        // The content goes once its box has closed; a new opening builds its own.
        QPointer<RevealBox> leaving = m_contentBox;
        // Clearing these before the box closes makes an expansion during the close build a new box
        // instead of reusing the leaving one.
        m_content = nullptr;
        m_contentBox = nullptr;
        if (leaving) {
            // The leaving box is the receiver, so the connection goes with it. It is deleted only
            // after it reports closed.
            connect(leaving, &RevealBox::closed, leaving, &QObject::deleteLater);
            leaving->setOpen(false, motion);
        }
    }
    // The description is set on every apply, including the first one in the constructor.
    m_header->setAccessibleDescription(m_expanded ? tr("Expanded") : tr("Collapsed"));
}

} // namespace Vemra
