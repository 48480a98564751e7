#pragma once
// A header row with a chevron that shows or hides content below it.
//
// The header (a plain button over the whole row, including the space after the
// title) holds "chevron.right" (10 px semibold, Muted; turned 90° while open)
// and the title (verbatim, callout, Ink), padded 8 above and below; the row
// has 4 px above it. A click flips the open state with emphasizedMotion,
// writes it through `expandedChanged`, and when the row is now open emits
// `expanded` (the caller's onExpand). setExpanded() from the caller shows or
// hides the content without emitting either signal. The content is built by
// the factory each time the row opens and destroyed once it has closed; it
// slides open and closed (fading) with the chevron's motion, what lies below
// the row moving with it.
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractAnimation;
class QAbstractButton;
class QVBoxLayout;

namespace Vemra {

class RevealBox;
class SymbolImage;
class TextLabel;

class DisclosureRow : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget *()>;

    DisclosureRow(const QString &title, bool isExpanded, ContentFactory content, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    // The caller's write of the binding: no signal.
    void setExpanded(bool expanded);
    QString title() const;
    void setTitle(const QString &title);
    QAbstractButton *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    // The chevron's turn now, in degrees (0 closed, 90 open).
    qreal chevronRotation() const;

signals:
    // The row's own write of the binding (a click on the header).
    void expandedChanged(bool expanded);
    // A click on the header has opened the row (after expandedChanged).
    void expanded();

private:
    void toggle();
    void apply(bool animated);

    bool m_expanded;
    ContentFactory m_factory;
    QAbstractButton *m_header;
    SymbolImage *m_chevron;
    TextLabel *m_title;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPointer<RevealBox> m_contentBox;
    QPointer<QAbstractAnimation> m_animation;
};

} // namespace Vemra
