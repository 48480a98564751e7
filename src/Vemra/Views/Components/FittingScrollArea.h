#pragma once
// A vertical list that takes the height it needs: the scroll area is kept as
// tall as its content at its width, up to `maximumHeight`, and scrolls
// (showing its bar) only beyond it. The height follows every change of the
// content (rows added or removed, a group expanded, a text wrapping anew);
// heightFitted() follows each change of it (a sheet closing up around the list).
#include <QScrollArea>

namespace Vemra {

class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(int maximumHeight, QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void heightFitted();

private:
    void fit();

    int m_maximumHeight;
};

} // namespace Vemra
