#pragma once
// The one-time question whether anonymous usage counts may be sent: the
// "chart.bar.doc.horizontal" symbol, "Help improve Vemra?" and its caption,
// then "Share" (primary) and "No thanks" (secondary), at least 8 px after the
// texts; padded 12 × 8 on AccentSoft at 50 %. Each button calls its closure
// once per press; the main window decides what the answers do and inserts and
// removes the banner with transition().
#include "Vemra/Views/Look/Motion.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace Vemra {

class AnalyticsPromptBanner : public QWidget {
    Q_OBJECT
public:
    AnalyticsPromptBanner(std::function<void()> share, std::function<void()> decline, QWidget *parent = nullptr);

    QAbstractButton *shareButton() const { return m_share; }
    QAbstractButton *declineButton() const { return m_decline; }
    // A fade with reduce motion, else also a scale from 0.98 (chosen when built).
    Transition transition() const { return m_transition; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_share;
    QAbstractButton *m_decline;
    Transition m_transition;
};

} // namespace Vemra
