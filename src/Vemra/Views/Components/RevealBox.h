#pragma once
// A box that opens and closes over one widget, so that what lies below moves
// with it: open, it is as tall as the widget asks for; while it opens its
// height grows from 0 and it shows the widget's lower part, as though the
// widget slid down from under the box's top edge, and the widget plays its
// transition in (a fade, and a scale where the transition has one); closing
// runs the other way. The box's width is the widget's.
//
//   auto *box = new RevealBox(banner);
//   layout->addWidget(box);
//   box->setOpen(true, emphasizedMotion(), Transition::banner());   // slides in
//   box->setOpen(false, emphasizedMotion(), Transition::banner());  // and out; then `closed`
//   box->setOpen(true, std::nullopt);                               // at once
#include "Vemra/Views/Look/Motion.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractAnimation;

namespace Vemra {

class RevealBox : public QWidget {
    Q_OBJECT
public:
    // Takes `content`; `open`: open at once (else closed).
    explicit RevealBox(QWidget *content, bool open = true, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // The state the box is in or moving to.
    bool isOpen() const { return m_open; }
    // How far open it is now (0 … 1).
    qreal openness() const { return m_openness; }

    // Opens or closes with `motion` and the content's `transition`; without a
    // motion, at once.
    void setOpen(bool open, std::optional<Motion> motion, Transition transition = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    // A close has ended (at once or at the end of its motion).
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The content's own height at `width`.
    int contentHeight(int width) const;
    void setOpenness(qreal openness);
    void place();

    QPointer<QWidget> m_content;
    QPointer<QAbstractAnimation> m_animation;
    bool m_open;
    qreal m_openness;
};

} // namespace Vemra
