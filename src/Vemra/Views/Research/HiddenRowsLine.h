#pragma once
// The line under the research filter bar that tells how many suggestions the
// filter hides, with links that bring them back:
//
//   "5 hidden:"  "product names 2"  "·"  "filters 3"  "·"  "Show all"
//
// The product-names link shows only with brand-like rows hidden, the filters
// link only with rows hidden by other criteria (the separator before it only
// when both show). With nothing hidden the line is hidden and takes no space.
// Caption, Muted, 16 px either side and 4 below; the links are plain buttons
// with underlined text.
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace Vemra {

class HiddenRowsLine : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showBrandLike;
        std::function<void()> clearFilters;
        std::function<void()> showAll;
    };

    HiddenRowsLine(qint64 brandLike, qint64 filters, Actions actions, QWidget *parent = nullptr);

    void setCounts(qint64 brandLike, qint64 filters);
    qint64 brandLike() const { return m_brandLike; }
    qint64 filters() const { return m_filters; }

    // The texts of the line in order (empty when nothing is hidden).
    QStringList pieces() const;
    // The links; null when not shown.
    QAbstractButton *brandLikeLink() const { return m_brandLink; }
    QAbstractButton *filtersLink() const { return m_filtersLink; }
    QAbstractButton *showAllLink() const { return m_showAllLink; }

private:
    void rebuild();

    qint64 m_brandLike = 0;
    qint64 m_filters = 0;
    Actions m_actions;
    QHBoxLayout *m_layout;
    QStringList m_pieces;
    QAbstractButton *m_brandLink = nullptr;
    QAbstractButton *m_filtersLink = nullptr;
    QAbstractButton *m_showAllLink = nullptr;
};

} // namespace Vemra
