#include "Vemra/Shell/MenuBarContentView.h"

#include "AppStoreClient/Storefront.h"
#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/NamedReads.h"
#include "Vemra/Views/Components/StorefrontText.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/RelativeDate.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace {

// A one-line label that keeps its whole text and draws it cut at the end with
// an ellipsis when the room is short.
class ElidedLabel : public TextLabel {
public:
    ElidedLabel(const QString &text, const QFont &font, PaletteRole color, QWidget *parent = nullptr)
        : TextLabel(text, font, color, parent) {
        setToolTip(PlainText::toolTip(text));
        setAccessibleName(text);
    }
    QSize minimumSizeHint() const override { return {0, TextLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

// The overflow menu's button: a borderless "…", its dots centred in a square
// as tall as the buttons beside it (the panel's only way to Settings and
// Quit, so a full-size target), with a focus ring only when the keyboard
// brought the focus.
class OverflowButton : public QToolButton {
public:
    explicit OverflowButton(QWidget *parent) : QToolButton(parent) {
        setFont(TypeScale::body());
        setFocusPolicy(Qt::TabFocus);
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int side = metrics.height() + 2 * 8;   // a StyledButton's height
        return {std::max(side, metrics.horizontalAdvance(text()) + 2 * padding), side};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        const QColor ink = Palette::color(PaletteRole::Ink);
        if (m_keyboardFocus && hasFocus()) {
            painter.setPen(QPen(withOpacity(ink, 0.6), 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        }
        // Centred on the dots themselves, not on the line they stand on.
        painter.setFont(font());
        painter.setPen(ink);
        const QRectF dots = QFontMetricsF(font()).tightBoundingRect(text());
        painter.drawText(QRectF(rect()).center() - dots.center(), text());
    }
    void focusInEvent(QFocusEvent *event) override {
        m_keyboardFocus = isKeyboardFocusReason(event->reason());
        QToolButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override {
        m_keyboardFocus = false;
        QToolButton::focusOutEvent(event);
    }

private:
    static constexpr int padding = 6;
    bool m_keyboardFocus = false;
};

TextLabel *makeLabel(const QString &text, const QString &name, const QFont &font, PaletteRole color,
                     QWidget *parent) {
    auto *label = new TextLabel(text, font, color, parent);
    label->setObjectName(name);
    return label;
}

QHBoxLayout *makeRowLayout(int spacing) {
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A flexible space of at least `minimum` points in a row of `spacing`: the row's
// spacing stands on both of its sides, but a box layout puts it only once next
// to a spacer, so the spacer takes the other one.
QSpacerItem *flexibleSpace(int minimum, int spacing) {
    return new QSpacerItem(minimum + spacing, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
}

} // namespace

MenuBarContentView::MenuBarContentView(MenuBarContent &content, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_content(content) {
    setObjectName(QStringLiteral("trayPanel"));
    setWindowTitle(QStringLiteral("Vemra"));
    setAccessibleName(QStringLiteral("Vemra"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(TypeScale::body());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(inset, inset, inset, inset);
    root->setSpacing(8);

    // 1. The database warning, only while the store is temporary.
    m_warning = new WarningBanner(MenuBarRules::databaseWarningText(), QStringLiteral("exclamationmark.triangle.fill"),
                                  this);
    m_warning->setObjectName(QStringLiteral("trayPanel.warning"));
    m_warning->messageLabel()->setObjectName(QStringLiteral("trayPanel.warning.text"));
    root->addWidget(m_warning);

    // 2. Header: the wordmark, at least 8 px of space, the status line.
    auto *header = makeRowLayout(8);
    auto *wordmark = makeLabel(tr("vemra."), QStringLiteral("trayPanel.wordmark"),
                               TypeScale::italic(TypeScale::fraunces(15, QFont::DemiBold)), PaletteRole::Ink, this);
    m_status = makeLabel(QString(), QStringLiteral("trayPanel.status"), TypeScale::caption(), PaletteRole::Muted, this);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RelativeDate::keepCurrent(m_status, [this] { m_status->setText(m_content.statusText()); });
    header->addWidget(wordmark, 0, Qt::AlignVCenter);
    header->addSpacerItem(flexibleSpace(8, 8));
    header->addWidget(m_status, 0, Qt::AlignVCenter);
    root->addLayout(header);

    // 3. The movers.
    m_movers = new QWidget(this);
    m_movers->setObjectName(QStringLiteral("trayPanel.movers"));
    m_moversLayout = new QVBoxLayout(m_movers);
    m_moversLayout->setContentsMargins(0, 0, 0, 0);
    m_moversLayout->setSpacing(0);
    root->addWidget(m_movers);
    // While the moves cannot be read, those read last stay above this.
    m_readError = new WarningBanner(readFailedMessage(), QStringLiteral("exclamationmark.triangle"), this);
    m_readError->setObjectName(QStringLiteral("trayPanel.readError"));
    root->addWidget(m_readError);

    // 4. A divider.
    auto *divider = new Divider(this);
    divider->setObjectName(QStringLiteral("trayPanel.divider"));
    root->addWidget(divider);

    // 5. Footer: Refresh and Open Vemra share the free width; the menu keeps its size.
    auto *footer = makeRowLayout(8);
    m_refresh = new StyledButton(tr("Refresh"), ButtonStyle::secondary, this);
    m_refresh->setObjectName(QStringLiteral("trayPanel.refresh"));
    m_open = new StyledButton(tr("Open Vemra"), ButtonStyle::primary, this);
    m_open->setObjectName(QStringLiteral("trayPanel.open"));
    for (StyledButton *button : {m_refresh, m_open})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_more = new OverflowButton(this);
    m_more->setObjectName(QStringLiteral("trayPanel.more"));
    m_more->setText(QStringLiteral("…"));
    m_more->setToolTip(tr("More"));
    m_more->setAccessibleName(tr("More"));
    m_moreMenu = new QMenu(m_more);
    m_moreMenu->setObjectName(QStringLiteral("trayPanel.moreMenu"));
    QAction *settings = m_moreMenu->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("trayPanel.settings"));
    m_moreMenu->addSeparator();
    QAction *quit = m_moreMenu->addAction(tr("Quit Vemra"));
    quit->setObjectName(QStringLiteral("trayPanel.quit"));
    m_more->setMenu(m_moreMenu);
    footer->addWidget(m_refresh, 1, Qt::AlignVCenter);
    footer->addWidget(m_open, 1, Qt::AlignVCenter);
    footer->addWidget(m_more, 0, Qt::AlignVCenter);
    root->addLayout(footer);

    connect(m_refresh, &QPushButton::clicked, this, [this] { m_content.refresh(); });
    connect(m_open, &QPushButton::clicked, this, [this] {
        hide();
        emit openMainWindowRequested();
    });
    connect(settings, &QAction::triggered, this, [this] {
        hide();
        emit settingsRequested();
    });
    connect(quit, &QAction::triggered, this, [this] {
        hide();
        emit quitRequested();
    });
    connect(&m_content, &MenuBarContent::changed, this, &MenuBarContentView::render);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));

    render();
}

void MenuBarContentView::popUp(const QRect &anchor) {
    m_content.setActive(true);
    fitHeight();
    const QPoint centre = anchor.center();
    QScreen *screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(centre, size());
    // Below the anchor when there is room, else above it; centred on it, inside the screen.
    QPoint topLeft(centre.x() - width() / 2, anchor.bottom() + 4);
    if (topLeft.y() + height() > area.bottom())
        topLeft.setY(anchor.top() - 4 - height());
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    move(topLeft);
    show();
    raise();
    activateWindow();
}

void MenuBarContentView::showEvent(QShowEvent *event) {
    m_content.setActive(true);
    QWidget::showEvent(event);
}

void MenuBarContentView::hideEvent(QHideEvent *event) {
    m_content.setActive(false);
    QWidget::hideEvent(event);
}

void MenuBarContentView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::color(PaletteRole::Base));
    // A hairline edge, so the panel stands apart from what lies under it.
    painter.setPen(Palette::color(PaletteRole::Border));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MenuBarContentView::render() {
    m_warning->setVisible(m_content.showsDatabaseWarning());
    m_readError->setVisible(m_content.readFailed());
    m_status->setText(m_content.statusText());
    m_refresh->setEnabled(m_content.canRefresh());
    rebuildMovers();
    fitHeight();
}

void MenuBarContentView::rebuildMovers() {
    const std::vector<MoverGroup> &groups = m_content.movers();
    // What the section shows, so that only a real change rebuilds (and fades) it.
    QStringList shown;
    for (const MoverGroup &group : groups) {
        shown << (groups.size() > 1 ? group.appName : QString());
        for (const Mover &mover : group.events)
            shown << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(mover.eventID)
                         .arg(mover.term, mover.storefrontCode, mover.positionsText(),
                              RankDelta::accessibleLabel(mover.delta()));
    }
    const QString signature = shown.join(QLatin1Char('\n'));
    const bool firstBuild = m_moversLayout->count() == 0;
    if (!firstBuild && signature == m_shownMovers)
        return;
    m_shownMovers = signature;

    while (QLayoutItem *item = m_moversLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    if (groups.empty()) {
        auto *empty = makeLabel(MenuBarRules::noMovesText(), QStringLiteral("trayPanel.empty"), TypeScale::body(),
                                PaletteRole::Muted, m_movers);
        empty->setFixedHeight(rowHeight);
        m_moversLayout->addWidget(empty);
    } else {
        for (const MoverGroup &group : groups) {
            if (groups.size() > 1) {
                // The app's name as stored, not looked up for translation.
                auto *name = new ElidedLabel(group.appName, TypeScale::caption(), PaletteRole::Muted, m_movers);
                name->setObjectName(QStringLiteral("trayPanel.group"));
                name->setContentsMargins(0, 4, 0, 0);
                m_moversLayout->addWidget(name);
            }
            for (const Mover &mover : group.events)
                m_moversLayout->addWidget(makeRow(mover));
        }
    }
    // The panel's height is taken at once (fitHeight), before the posted layout requests arrive.
    m_moversLayout->activate();
    m_movers->updateGeometry();
    if (!firstBuild && isVisible())
        playInsertion(m_movers, Transition{1.0}, Motion::easeOut(moversFadeMs));
}

QWidget *MenuBarContentView::makeRow(const Mover &mover) {
    auto *row = new QWidget(m_movers);
    row->setObjectName(QStringLiteral("trayPanel.row"));
    row->setFixedHeight(rowHeight);
    auto *layout = makeRowLayout(4);
    row->setLayout(layout);

    auto *term = new ElidedLabel(mover.term, TypeScale::bodyEmphasis(), PaletteRole::Ink, row);
    term->setObjectName(QStringLiteral("term"));

    const QString code = mover.storefrontCode.toUpper();
    // The flag only where a colour emoji font draws it, else the code.
    auto *flag = makeLabel(StorefrontText::canDrawFlags() ? mover.flag() : code, QStringLiteral("flag"),
                           TypeScale::caption(), PaletteRole::Ink, row);
    if (mover.hasKeyword) {
        const auto storefront = AppStoreClient::Storefronts::storefront(mover.storefrontCode);
        flag->setToolTip(storefront ? storefront->name() : code);
        flag->setAccessibleName(storefront ? storefront->name() : code);
    }

    auto *positions = makeLabel(mover.positionsText(), QStringLiteral("positions"), TypeScale::numeric(),
                                PaletteRole::Ink, row);
    auto *delta = new RankDelta(mover.delta(), row);
    delta->setObjectName(QStringLiteral("delta"));

    layout->addWidget(term, 0, Qt::AlignVCenter);
    layout->addWidget(flag, 0, Qt::AlignVCenter);
    layout->addSpacerItem(flexibleSpace(8, 4));
    layout->addWidget(positions, 0, Qt::AlignVCenter);
    layout->addWidget(delta, 0, Qt::AlignVCenter);
    return row;
}

void MenuBarContentView::fitHeight() {
    // Fixed width; the height follows the content, the wrapped warning included.
    QLayout *root = layout();
    root->invalidate();
    root->activate();
    const int height = root->hasHeightForWidth() ? root->totalHeightForWidth(panelWidth)
                                                 : root->totalSizeHint().height();
    setFixedSize(panelWidth, height);
}

} // namespace Vemra
