/*
 * Rebuilds a row of caption labels and link buttons from two hidden-row counts whenever they
 * change. It records each piece's text in order so callers can read the line back. Each link runs
 * one of three actions supplied by the caller. rebuild() first discards all old widgets and resets
 * the link pointers, so the accessors never point at deleted buttons.
 */
#include "Vemra/Views/Research/HiddenRowsLine.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>

namespace Vemra {

namespace {

// Builds an underlined text link whose visible text is a label that clicks pass through. The text
// is also set as the button's own text and accessible name. An empty action makes the click do
// nothing.
QAbstractButton *link(const QString &text, const QString &objectName, std::function<void()> action) {
    auto *button = new PlainButton;
    button->setObjectName(objectName);
    button->setText(text);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont font = TypeScale::caption();
    font.setUnderline(true);
    auto *label = new TextLabel(text, font, PaletteRole::Muted);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

} // namespace

HiddenRowsLine::HiddenRowsLine(qint64 brandLike, qint64 filters, Actions actions, QWidget *parent)
    : QWidget(parent), m_brandLike(brandLike), m_filters(filters), m_actions(std::move(actions)),
      m_layout(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("hiddenRowsLine"));
    m_layout->setContentsMargins(16, 0, 16, 4);
    m_layout->setSpacing(4);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild();
}

void HiddenRowsLine::setCounts(qint64 brandLike, qint64 filters) {
    // Unchanged counts skip the rebuild, so the existing link widgets are kept.
    if (brandLike == m_brandLike && filters == m_filters)
        return;
    m_brandLike = brandLike;
    m_filters = filters;
    rebuild();
}

QStringList HiddenRowsLine::pieces() const {
    return m_pieces;
}

void HiddenRowsLine::rebuild() {
    // Deletes every widget the layout holds, the old links included. The stretch item has no
    // widget, and deleting null does nothing.
    while (auto *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_pieces.clear();
    m_brandLink = m_filtersLink = m_showAllLink = nullptr;

    const qint64 total = m_brandLike + m_filters;
    // A total of zero or less hides the line and leaves pieces() empty.
    setVisible(total >= 1);
    if (total < 1)
        return;

    const auto text = [this](const QString &piece) {
        m_pieces.append(piece);
        m_layout->addWidget(new TextLabel(piece, TypeScale::caption(), PaletteRole::Muted), 0, Qt::AlignVCenter);
    };
    const auto addLink = [this](const QString &piece, const QString &name, std::function<void()> action) {
        m_pieces.append(piece);
        auto *button = link(piece, name, std::move(action));
        m_layout->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    const QString separator = QStringLiteral("\u00B7");

    text(tr("%1 hidden:").arg(total));
    if (m_brandLike >= 1)
        m_brandLink = addLink(tr("product names %1").arg(m_brandLike), QStringLiteral("hiddenRowsLine.brandLike"),
                              m_actions.showBrandLike);
    if (m_filters >= 1) {
        // The separator appears only between the two count links. brandLike 0 and filters 4 give
        // "4 hidden:", "filters 4", "·", "Show all".
        if (m_brandLike >= 1)
            text(separator);
        m_filtersLink = addLink(tr("filters %1").arg(m_filters), QStringLiteral("hiddenRowsLine.filters"),
                                m_actions.clearFilters);
    }
    text(separator);
    // "Show all" appears whenever anything is hidden, always after a separator.
    m_showAllLink = addLink(tr("Show all"), QStringLiteral("hiddenRowsLine.showAll"), m_actions.showAll);
    // The trailing stretch keeps the pieces packed to the left.
    m_layout->addStretch(1);
}

} // namespace Vemra
