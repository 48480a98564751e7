/*
 * Builds a fixed-size settings window from a tab bar that paints its own tabs, placed above a
 * stack of pages. The constructor makes one tab and one page per entry of allTabs in the same
 * loop, so a tab's index, its page's index and its position in allTabs always match. page() and
 * currentTab() depend on that match. The tab bar's currentChanged signal drives the stack. Both
 * the bar and the window repaint when the appearance scheme changes, because the colours they
 * paint come from Palette.
 */
#include "Vemra/Shell/SettingsWindow.h"

#include "Vemra/Shell/AppCommands.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QFocusEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace Vemra {

namespace {

// The order here sets the tab and page indexes. page() looks a page up by int(tab), so the
// enumerators' numeric values must equal their positions in this array.
constexpr std::array<SettingsTab, 3> allTabs = {SettingsTab::general, SettingsTab::data, SettingsTab::assistants};

// For a value outside the enumeration this falls through the switch and returns a null QString.
QString pageName(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("settings.general");
    case SettingsTab::data: return QStringLiteral("settings.data");
    case SettingsTab::assistants: return QStringLiteral("settings.assistants");
    }
    return {};
}

// Tabs as a preferences window shows them: the symbol above the title; the
// chosen one on AccentSoft in Ink, the others in Muted.
class SettingsTabBar : public QTabBar {
public:
    // With no base line and no expanding, each tab keeps the width from tabSizeHint instead of
    // stretching across the bar. TabFocus lets the bar take focus from the keyboard but not from a
    // click.
    explicit SettingsTabBar(QWidget *parent) : QTabBar(parent) {
        setDrawBase(false);
        setExpanding(false);
        setFont(TypeScale::caption());
        setFocusPolicy(Qt::TabFocus);
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // Width is the wider of the caption and the symbol, plus 14 on each side. Height is the gaps
    // 6, 3 and 6 plus the symbol and one text line. For example, a 40 px caption with 15 px text
    // gives max(40, 20) + 28 = 68 by 6 + 20 + 3 + 15 + 6 = 50.
    QSize tabSizeHint(int index) const override {
        const QFontMetrics metrics(TypeScale::caption());
        return {std::max(metrics.horizontalAdvance(tabText(index)), symbolSide) + 2 * 14,
                6 + symbolSide + 3 + metrics.height() + 6};
    }
    // Making the minimum equal the hint keeps Qt from shrinking or eliding a tab.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // Paints every tab itself and never calls QTabBar::paintEvent, so nothing of the default style
    // shows. Each box is inset 2 px from its tab rectangle.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(TypeScale::caption());
        for (int index = 0; index < count(); ++index) {
            const QRectF box = QRectF(tabRect(index)).adjusted(2, 2, -2, -2);
            const bool chosen = index == currentIndex();
            if (chosen) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Palette::color(PaletteRole::AccentSoft));
                painter.drawRoundedRect(box, 6, 6);
                if (m_keyboardFocus && hasFocus()) {
                    painter.setBrush(Qt::NoBrush);
                    painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1));
                    // The half-pixel inset puts the 1 px outline on pixel centres so it stays
                    // sharp.
                    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
                }
            }
            const QColor color = Palette::color(chosen ? PaletteRole::Ink : PaletteRole::Muted);
            // The symbol starts 4 px below the box top, which is 2 px below the tab top. That
            // makes 6 px, the top gap in tabSizeHint. The caption sits 3 px below the symbol,
            // again as the hint counts it.
            const QRectF symbol(box.center().x() - symbolSide / 2.0, box.top() + 4, symbolSide, symbolSide);
            Symbols::paint(painter, symbol, tabData(index).toString(), color);
            painter.setFont(TypeScale::caption());
            painter.setPen(color);
            painter.drawText(QRectF(box.left(), symbol.bottom() + 3, box.width(), metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, tabText(index));
        }
    }
    // Records whether focus arrived by keyboard, as judged by isKeyboardFocusReason. paintEvent
    // draws the outline only when this is set and the bar still has focus.
    void focusInEvent(QFocusEvent *event) override {
        m_keyboardFocus = isKeyboardFocusReason(event->reason());
        QTabBar::focusInEvent(event);
    }
    // Cleared on every focus loss, so a later focus gained some other way draws no outline.
    void focusOutEvent(QFocusEvent *event) override {
        m_keyboardFocus = false;
        QTabBar::focusOutEvent(event);
    }

private:
    static constexpr int symbolSide = 20;
    bool m_keyboardFocus = false;
};

} // namespace

QString SettingsWindow::title(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return tr("General");
    case SettingsTab::data: return tr("Data");
    case SettingsTab::assistants: return tr("Assistants");
    }
    return {};
}

// The symbol names are stored as tab data, and SettingsTabBar::paintEvent passes them to
// Symbols::paint.
QString SettingsWindow::symbolName(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gearshape");
    case SettingsTab::data: return QStringLiteral("tray.full");
    case SettingsTab::assistants: return QStringLiteral("sparkles");
    }
    return {};
}

// m_environment is a value member, so the window keeps its own VemraEnvironment. That copy is what
// the factory receives and what attach() is called on.
SettingsWindow::SettingsWindow(const VemraEnvironment &environment, const AppCommands &commands,
                               const SettingsTabFactory &makeTab, QWidget *parent)
    : QWidget(parent, Qt::Window), m_environment(environment), m_tabBar(new SettingsTabBar(this)),
      m_pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(tr("Vemra Settings"));
    setFont(TypeScale::body());
    setFixedSize(frameWidth, frameHeight);

    m_tabBar->setObjectName(QStringLiteral("settings.tabs"));
    for (const SettingsTab tab : allTabs) {
        const int index = m_tabBar->addTab(title(tab));
        m_tabBar->setTabData(index, symbolName(tab));
        m_tabBar->setTabToolTip(index, title(tab));

        // A wrapper page is made for every tab, even when the factory gives nothing. This keeps
        // page indexes aligned with tab indexes. The zero margins let the content fill the page.
        auto *page = new QWidget(m_pages);
        page->setObjectName(pageName(tab));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // An empty factory is skipped, and a null widget from it leaves the page empty. A widget
        // the factory returns is added to the page's layout, which reparents it to the page.
        if (makeTab) {
            if (QWidget *content = makeTab(tab, m_environment))
                pageLayout->addWidget(content);
        }
        m_pages->addWidget(page);
    }
    // The first addTab and the first addWidget each already make index 0 current. Setting it here
    // before connecting keeps the bar and the stack showing the same tab.
    m_tabBar->setCurrentIndex(0);
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    // Centred at its hinted width rather than stretched across the window.
    layout->addWidget(m_tabBar, 0, Qt::AlignHCenter);
    layout->addWidget(new Divider(this));
    // Stretch factor 1 gives the pages all the height left below the tab bar and divider.
    layout->addWidget(m_pages, 1);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));

    commands.addShortcutsTo(this);
    // Both the platform's Close key and Escape end in QWidget::close().
    auto *close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    m_environment.attach(this);
}

// Returns the wrapper page, not the factory's widget. It depends on the enumerator values matching
// allTabs positions.
QWidget *SettingsWindow::page(SettingsTab tab) const {
    return m_pages->widget(int(tab));
}

SettingsTab SettingsWindow::currentTab() const {
    // currentIndex() is -1 only for an empty bar; clamping it to 0 keeps the array index in range.
    return allTabs[size_t(std::max(0, m_tabBar->currentIndex()))];
}

void SettingsWindow::paintEvent(QPaintEvent *) {
    // Fills the whole window with Base each paint, so a scheme change shows after the update()
    // connected in the constructor.
    QPainter(this).fillRect(rect(), Palette::color(PaletteRole::Base));
}

} // namespace Vemra
