#pragma once
// The pieces the settings tabs are built from: a grouped form of sections
// (each a Surface box outlined in Border, an optional header above it),
// switch rows and captions (caption size, Muted or Warning).
#include "Vemra/Views/Look/Palette.h"

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace Vemra {

class TextLabel;

// A row with its label on the leading side and a switch on the trailing side;
// the whole row toggles (click, Space). Checked: the switch's track is
// ButtonPrimaryFill with the knob at the trailing end.
class SettingsToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsToggle(const QString &label, QWidget *parent = nullptr);

    // Sets the state without emitting toggled() (a value read from elsewhere).
    void setCheckedSilently(bool checked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

// One section of a grouped form.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString &header = QString(), QWidget *parent = nullptr);

    // Rows go into the box, top to bottom, 6 px apart.
    QVBoxLayout *rows() const { return m_rows; }
    void addRow(QWidget *row);

private:
    QVBoxLayout *m_rows;
};

namespace SettingsForm {

// A wrapping caption (Inter 11) in `color`.
TextLabel *caption(const QString &text, PaletteRole color = PaletteRole::Muted);
// A scrollable page on Base holding sections 16 px apart, 20 px inside its edges.
QWidget *page(QVBoxLayout **sections);

} // namespace SettingsForm

} // namespace Vemra
