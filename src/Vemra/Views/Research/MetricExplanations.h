#pragma once
// The popover text of "About these numbers…": what popularity, difficulty,
// opportunity and the rank mean. Four entries (a title in Inter 13 semibold
// Ink over a wrapping caption in Muted), 12 px apart, 16 px margins, 300 px
// wide, on Base (its own when it is a window, else its popover's).
#include <QWidget>

namespace Vemra {

class MetricExplanations : public QWidget {
    Q_OBJECT
public:
    explicit MetricExplanations(QWidget *parent = nullptr);

    struct Entry {
        QString title;
        QString explanation;
    };
    // The four entries in order.
    static QList<Entry> entries();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Vemra
