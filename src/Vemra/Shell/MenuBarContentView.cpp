#include "Vemra/Shell/MenuBarContentView.h"

#include "AppStoreClient/Storefront.h"
#include "Vemra/Shell/MenuBarContent.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// The panel's look in one place: colours from the widget palette (Base =
// Window, Ink = WindowText, Muted = PlaceholderText) and fonts by role. The
// shared palette, type scale and button styles replace these when they land.
namespace Look {

enum class Font { wordmark, caption, body, bodyEmphasis, numeric };

QFont font(Font role) {
    QFont font = QGuiApplication::font();
    switch (role) {
    case Font::wordmark:
        font.setFamilies({QStringLiteral("Fraunces"), QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
        font.setPointSizeF(15);
        font.setWeight(QFont::DemiBold);
        font.setItalic(true);
        break;
    case Font::caption: font.setPointSizeF(9); break;
    case Font::body: font.setPointSizeF(10); break;
    case Font::bodyEmphasis:
        font.setPointSizeF(10);
        font.setWeight(QFont::DemiBold);
        break;
    case Font::numeric: font.setPointSizeF(10); break;
    }
    return font;
}

bool isDark(const QPalette &palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }
QColor base(const QPalette &palette) { return palette.color(QPalette::Window); }
QColor ink(const QPalette &palette) { return palette.color(QPalette::WindowText); }
QColor muted(const QPalette &palette) { return palette.color(QPalette::PlaceholderText); }
QColor success(const QPalette &palette) { return isDark(palette) ? QColor(0x6f, 0xcf, 0x7f) : QColor(0x1e, 0x7a, 0x34); }
QColor warning(const QPalette &palette) { return isDark(palette) ? QColor(0xf2, 0xb1, 0x4c) : QColor(0xa2, 0x58, 0x00); }

void setTextColour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

} // namespace Look

// A one-line label that keeps its whole text and draws it cut at the end with
// an ellipsis when the room is short.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setToolTip(text);
        setAccessibleName(text);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

// The warning banner's background: a rounded, tinted box.
class BannerFrame : public QFrame {
public:
    using QFrame::QFrame;
    QColor fill;
    QColor border;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// Flags are regional-indicator pairs, which only a colour emoji font draws;
// without one the storefront's code stands in.
bool canDrawFlags() {
    static const bool found = [] {
        for (const QString &family : QFontDatabase::families())
            if (family.contains(QLatin1String("Emoji"), Qt::CaseInsensitive))
                return true;
        return false;
    }();
    return found;
}

QLabel *makeLabel(const QString &text, const QString &name, Look::Font font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(Look::font(font));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MenuBarContentView::MenuBarContentView(MenuBarContent &content, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_content(content) {
    setObjectName(QStringLiteral("trayPanel"));
    setWindowTitle(QStringLiteral("Vemra"));
    setAccessibleName(QStringLiteral("Vemra"));
    setFixedWidth(panelWidth);
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(8);
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Database warning.
    m_warning = new BannerFrame(this);
    m_warning->setObjectName(QStringLiteral("trayPanel.warning"));
    auto *warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(8, 6, 8, 6);
    warningLayout->setSpacing(6);
    auto *warningSymbol = makeLabel(QStringLiteral("⚠"), QStringLiteral("trayPanel.warning.symbol"),
                                    Look::Font::bodyEmphasis, m_warning);
    warningSymbol->setAlignment(Qt::AlignTop);
    m_warningText = makeLabel(MenuBarRules::databaseWarningText(), QStringLiteral("trayPanel.warning.text"),
                              Look::Font::caption, m_warning);
    m_warningText->setWordWrap(true);
    m_warningText->setFixedWidth(panelWidth - 24 - 16 - 6 - warningSymbol->sizeHint().width());
    warningLayout->addWidget(warningSymbol);
    warningLayout->addWidget(m_warningText, 1);
    root->addWidget(m_warning);

    // Header: wordmark and status.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_wordmark = makeLabel(tr("vemra."), QStringLiteral("trayPanel.wordmark"), Look::Font::wordmark, this);
    m_status = makeLabel(QString(), QStringLiteral("trayPanel.status"), Look::Font::caption, this);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_wordmark, 0, Qt::AlignVCenter);
    header->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    header->addWidget(m_status, 0, Qt::AlignVCenter);
    root->addLayout(header);

    // Movers.
    m_movers = new QWidget(this);
    m_movers->setObjectName(QStringLiteral("trayPanel.movers"));
    m_movers->setFixedWidth(panelWidth - 24);
    m_moversLayout = new QVBoxLayout(m_movers);
    m_moversLayout->setContentsMargins(0, 0, 0, 0);
    m_moversLayout->setSpacing(0);
    root->addWidget(m_movers);

    auto *divider = new QFrame(this);
    m_divider = divider;
    divider->setObjectName(QStringLiteral("trayPanel.divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    root->addWidget(divider);

    // Footer: refresh, open, overflow menu.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_refresh = new QPushButton(tr("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("trayPanel.refresh"));
    m_refresh->setProperty("vemraButtonStyle", QStringLiteral("secondary"));
    m_open = new QPushButton(tr("Open Vemra"), this);
    m_open->setObjectName(QStringLiteral("trayPanel.open"));
    m_open->setProperty("vemraButtonStyle", QStringLiteral("primary"));
    m_open->setDefault(true);
    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("trayPanel.more"));
    m_more->setText(QStringLiteral("…"));
    m_more->setToolTip(tr("More"));
    m_more->setAccessibleName(tr("More"));
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_moreMenu = new QMenu(m_more);
    m_moreMenu->setObjectName(QStringLiteral("trayPanel.moreMenu"));
    QAction *settings = m_moreMenu->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("trayPanel.settings"));
    m_moreMenu->addSeparator();
    QAction *quit = m_moreMenu->addAction(tr("Quit Vemra"));
    quit->setObjectName(QStringLiteral("trayPanel.quit"));
    m_more->setMenu(m_moreMenu);
    footer->addWidget(m_refresh, 1);
    footer->addWidget(m_open, 1);
    footer->addWidget(m_more, 0);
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

    applyColours();
    render();
}

void MenuBarContentView::popUp(const QRect &anchor) {
    m_content.setActive(true);
    adjustSize();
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

void MenuBarContentView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
        render();
    }
    QWidget::changeEvent(event);
}

void MenuBarContentView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Look::base(palette()));
    // A hairline edge, so the panel stands apart from what lies under it.
    QColor edge = Look::muted(palette());
    edge.setAlphaF(0.35f);
    painter.setPen(edge);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MenuBarContentView::applyColours() {
    const QPalette current = palette();
    Look::setTextColour(m_wordmark, Look::ink(current));
    Look::setTextColour(m_status, Look::muted(current));
    auto *banner = static_cast<BannerFrame *>(m_warning);
    banner->fill = Look::warning(current);
    banner->fill.setAlphaF(0.14f);
    banner->border = Look::warning(current);
    banner->border.setAlphaF(0.55f);
    banner->update();
    Look::setTextColour(m_warningText, Look::ink(current));
    QColor rule = Look::muted(current);
    rule.setAlphaF(0.45f);
    Look::setTextColour(m_divider, rule);
    Look::setTextColour(m_warning->findChild<QLabel *>(QStringLiteral("trayPanel.warning.symbol")),
                        Look::warning(current));
}

QWidget *MenuBarContentView::makeRow(const Mover &mover) {
    auto *row = new QWidget(m_movers);
    row->setObjectName(QStringLiteral("trayPanel.row"));
    row->setFixedHeight(28);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *term = new ElidedLabel(mover.term, row);
    term->setObjectName(QStringLiteral("term"));
    term->setFont(Look::font(Look::Font::bodyEmphasis));
    Look::setTextColour(term, Look::ink(palette()));

    const QString code = mover.storefrontCode.toUpper();
    auto *flag = makeLabel(canDrawFlags() ? mover.flag() : code, QStringLiteral("flag"), Look::Font::caption, row);
    if (mover.hasKeyword) {
        const auto storefront = AppStoreClient::Storefronts::storefront(mover.storefrontCode);
        flag->setToolTip(code);
        flag->setAccessibleName(storefront ? storefront->name() : code);
    }

    auto *positions = makeLabel(mover.positionsText(), QStringLiteral("positions"), Look::Font::numeric, row);
    Look::setTextColour(positions, Look::ink(palette()));

    // The change: a triangle and the places moved.
    const std::optional<qint64> delta = mover.delta();
    QString deltaText;
    QString deltaName;
    QColor deltaColour;
    if (!delta || *delta == 0) {
        deltaText = QStringLiteral("− 0");
        deltaName = tr("Unchanged");
        deltaColour = Look::muted(palette());
    } else if (*delta > 0) {
        deltaText = QStringLiteral("▲ %1").arg(*delta);
        deltaName = tr("Up %1 places").arg(*delta);
        deltaColour = Look::success(palette());
    } else {
        deltaText = QStringLiteral("▼ %1").arg(-*delta);
        deltaName = tr("Down %1 places").arg(-*delta);
        deltaColour = Look::warning(palette());
    }
    auto *deltaLabel = makeLabel(deltaText, QStringLiteral("delta"), Look::Font::numeric, row);
    deltaLabel->setAccessibleName(deltaName);
    deltaLabel->setToolTip(deltaName);
    Look::setTextColour(deltaLabel, deltaColour);

    layout->addWidget(term, 0);
    layout->addWidget(flag, 0);
    layout->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(positions, 0);
    layout->addWidget(deltaLabel, 0);
    return row;
}

void MenuBarContentView::render() {
    m_warning->setVisible(m_content.showsDatabaseWarning());
    m_status->setText(m_content.statusText());
    m_refresh->setEnabled(m_content.canRefresh());

    while (QLayoutItem *item = m_moversLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    const std::vector<MoverGroup> &groups = m_content.movers();
    if (groups.empty()) {
        auto *empty = makeLabel(MenuBarRules::noMovesText(), QStringLiteral("trayPanel.empty"), Look::Font::body, m_movers);
        empty->setFixedHeight(28);
        Look::setTextColour(empty, Look::muted(palette()));
        m_moversLayout->addWidget(empty);
    } else {
        for (const MoverGroup &group : groups) {
            if (groups.size() > 1) {
                auto *name = new ElidedLabel(group.appName, m_movers);
                name->setObjectName(QStringLiteral("trayPanel.group"));
                name->setFont(Look::font(Look::Font::caption));
                name->setContentsMargins(0, 4, 0, 0);
                Look::setTextColour(name, Look::muted(palette()));
                m_moversLayout->addWidget(name);
            }
            for (const Mover &mover : group.events)
                m_moversLayout->addWidget(makeRow(mover));
        }
    }
    m_moversLayout->activate();
    layout()->activate();
    adjustSize();
}

} // namespace Vemra
