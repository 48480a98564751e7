#pragma once
// The framed surface that groups a block of content: the content padded by
// `padding` on every side, on a Surface rounded rectangle (radius 12) outlined
// in Border, 1 px inside the edge. The views' cards use a padding of 16.
#include <QFrame>

namespace Vemra {

class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *content = nullptr, qreal padding = 16, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Replaces the content (the card owns it).
    void setContent(QWidget *content);
    qreal padding() const { return m_padding; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content = nullptr;
    qreal m_padding;
};

} // namespace Vemra
