#pragma once
// Small display views that stand next to text; they keep no state of their own
// beyond what their owner passes.
//
// PillBadge       a short text (11 px semibold, padded 8 × 4) on a capsule of a
//                 tone, outlined in Border at 80 %; Ink text on AccentSoft for
//                 `accent`, Surface text on Muted, Success, Warning or Danger.
//                 Held narrower than its text (a maximum width), it cuts the
//                 text with "…" and shows it whole as its tooltip.
// MetricBar       a 0...100 score as a number (30 wide, trailing) and a 4-px
//                 bar: the value's digits in Ink; without a value a small
//                 spinner while loading, else "—" in Muted. The fill is
//                 clamp(value, 0, 100) % of `barWidth` in `tint` over a Muted
//                 25 % track, moving with standardMotion. Read as "%1 of 100"
//                 or "Not estimated yet".
// RankDelta       places gained: "minus" and "0" in Muted ("Unchanged") for no
//                 value or 0; the up triangle and the number in Success
//                 ("Up %1 places"); the down triangle and the magnitude in
//                 Warning ("Down %1 places").
// StorefrontLabel the flag (callout) and the upper-cased code (caption, Muted);
//                 tooltip and accessible name: the country name, else the code.
//                 The flag only where a colour emoji font draws it
//                 (StorefrontText::canDrawFlags()); else the code alone.
//
// The numbers of MetricBar and RankDelta roll upwards when they change.
#include "Vemra/Views/Look/Palette.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractAnimation;

namespace Vemra {

class PillBadge : public QWidget {
    Q_OBJECT
public:
    enum class Tone { neutral, accent, success, warning, danger };

    PillBadge(const QString &text, Tone tone, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The text as drawn at the current width.
    QString shownText() const;
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);

    // The fill of a tone and the colour of its text.
    static PaletteRole color(Tone tone);
    static PaletteRole textColor(Tone tone);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateElidedToolTip();

    QString m_text;
    Tone m_tone;
    bool m_elidedToolTip = false;
};

// The text of a number that rolls upwards to its next value.
class RollingNumber {
public:
    QString current;
    QString previous;
    qreal progress = 1.0;   // 0: previous shown, 1: current shown
    // Draws the value(s) into `rect` aligned by `alignment`.
    void paint(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QColor &currentColor,
               const QColor &previousColor) const;
};

class MetricBar : public QWidget {
    Q_OBJECT
public:
    MetricBar(std::optional<int> value, PaletteRole tint, qreal barWidth, bool isLoading, QWidget *parent = nullptr);

    std::optional<int> value() const { return m_value; }
    void setValue(std::optional<int> value);
    bool isLoading() const { return m_loading; }

    // What the number area shows: the digits, "—", or (empty) the spinner.
    QString numberText() const;
    bool showsSpinner() const { return !m_value && m_loading; }
    // The drawn fill as a fraction of the track now (0...1).
    qreal fillFraction() const { return m_fill; }
    // The fraction the fill moves to for a value.
    static qreal targetFraction(std::optional<int> value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void update_();
    void updateSpinner();

    std::optional<int> m_value;
    PaletteRole m_tint;
    qreal m_barWidth;
    bool m_loading;
    qreal m_fill = 0;
    RollingNumber m_number;
    qreal m_spinnerAngle = 0;
    QPointer<QAbstractAnimation> m_fillAnimation;
    QPointer<QAbstractAnimation> m_spinner;
};

class RankDelta : public QWidget {
    Q_OBJECT
public:
    explicit RankDelta(std::optional<qint64> delta, QWidget *parent = nullptr);

    std::optional<qint64> delta() const { return m_delta; }
    void setDelta(std::optional<qint64> delta);

    // The symbol, number, colour and accessible label for a delta.
    static QString symbolName(std::optional<qint64> delta);
    static QString numberText(std::optional<qint64> delta);
    static PaletteRole color(std::optional<qint64> delta);
    static QString accessibleLabel(std::optional<qint64> delta);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<qint64> m_delta;
    RollingNumber m_number;
    QPointer<QAbstractAnimation> m_animation;
};

class StorefrontLabel : public QWidget {
    Q_OBJECT
public:
    StorefrontLabel(const QString &flag, const QString &code, std::optional<QString> name = std::nullopt,
                    QWidget *parent = nullptr);

    QString flag() const { return m_flag; }
    QString displayedCode() const { return m_code.toUpper(); }
    // Whether the flag is drawn: given, and a colour emoji font to draw it.
    bool showsFlag() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int flagWidth() const;   // the flag and the space after it; 0 when not shown

    QString m_flag;
    QString m_code;
};

} // namespace Vemra
