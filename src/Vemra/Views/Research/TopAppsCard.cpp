/*
 * Shows a keyword's stored top search results as a card of numbered rows, with a title, an age
 * label and a show-all toggle. The constructor builds the fixed parts once and calls showInputs.
 * showInputs sets the title, age, empty text and toggle visibility from the current entries, then
 * calls rebuildRows. setContent replaces the inputs but goes through showInputs only when the rows
 * would differ. The toggle flips m_showsAll through setShowsAll, which rebuilds just the rows;
 * rebuildRows deletes the row widgets it made before and creates one ResultRow per visible entry.
 */
#include "Vemra/Views/Research/TopAppsCard.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/RelativeDate.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Platform/Text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// One result: rank, icon, name over developer, rating count; outlined in
// Brass (1 px, radius 8) when it is the user's own app.
class ResultRow : public QWidget {
public:
    // The rank label has a fixed width and right alignment so ranks 1 and 10 line up. The name and
    // developer column gets stretch 1, so it takes the spare width between the icon and the
    // ratings.
    ResultRow(const TopAppEntry &entry, int rank, bool isOwn) : m_isOwn(isOwn) {
        setObjectName(QStringLiteral("topAppsCard.row"));
        // The dynamic "outlined" property is what TopAppsCard::isOutlined reads back; the outline
        // that is drawn comes from m_isOwn in paintEvent.
        setProperty("outlined", isOwn);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(8);
        auto *rankLabel = new TextLabel(QString::number(rank), TypeScale::numeric(), PaletteRole::Muted);
        rankLabel->setFixedWidth(22);
        rankLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(rankLabel);
        layout->addWidget(new AppIconView(entry.iconURL, 24, entry.adamID));
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(new ElidedLabel(entry.name, TypeScale::body(), PaletteRole::Ink));
        names->addWidget(new ElidedLabel(entry.developer, TypeScale::caption(), PaletteRole::Muted));
        layout->addLayout(names, 1);
        layout->addSpacing(8);
        // The rating count is optional: without one no label is added and the name column keeps
        // that space.
        if (entry.ratingCount) {
            auto *ratings = new TextLabel(Platform::Text::counted(*entry.ratingCount, TopAppsCard::tr("rating"),
                                                                  TopAppsCard::tr("ratings")),
                                          TypeScale::caption(), PaletteRole::Muted);
            ratings->setObjectName(QStringLiteral("topAppsCard.ratings"));
            layout->addWidget(ratings);
        }
        setAccessibleName(entry.name);
        // The outline colour is looked up from the palette at paint time, so a scheme change only
        // needs a repaint; qOverload selects the no-argument update().
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // Rows of other apps paint nothing of their own.
        if (!m_isOwn)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::color(PaletteRole::Brass), 1));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half a pixel puts the 1 px pen on pixel centres inside the widget, so the
        // antialiased stroke is not cut off at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    bool m_isOwn;
};

} // namespace

TopAppsCard::TopAppsCard(std::vector<TopAppEntry> entries, qint64 ownAdamID, std::optional<QDateTime> fetchedAt,
                         std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_entries(std::move(entries)), m_ownAdamID(ownAdamID), m_fetchedAt(std::move(fetchedAt)),
      m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("topAppsCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new TextLabel(QString(), TypeScale::headline(), PaletteRole::Ink);
    m_title->setObjectName(QStringLiteral("topAppsCard.title"));
    // A fixed horizontal policy keeps the title at its text width, and the stretch after it pushes
    // the age label to the right edge.
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addSpacing(8);
    m_age = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_age->setObjectName(QStringLiteral("topAppsCard.age"));
    // The lambda calls ageText each time it runs, so it uses the current m_fetchedAt and the
    // clock's current time rather than values captured here.
    RelativeDate::keepCurrent(m_age, [this] { m_age->setText(ageText()); });
    header->addWidget(m_age);
    stack->addLayout(header);

    m_empty = new TextLabel(tr("Vemra stores the top apps the next time it checks this keyword."), TypeScale::body(),
                            PaletteRole::Muted);
    m_empty->setObjectName(QStringLiteral("topAppsCard.empty"));
    m_empty->setWordWrap(true);
    stack->addWidget(m_empty);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(8);
    stack->addLayout(m_rowsLayout);
    auto *toggle = new StyledButton(QString(), ButtonStyle::secondary);
    toggle->setObjectName(QStringLiteral("topAppsCard.toggle"));
    // The button only flips the flag; setShowsAll rebuilds the rows and relabels the button.
    connect(toggle, &QAbstractButton::clicked, this, [this] { setShowsAll(!m_showsAll); });
    m_toggle = toggle;
    stack->addWidget(toggle, 0, Qt::AlignLeft);
    outer->addWidget(new Card(content, 16));
    // m_showsAll starts false, so the first build shows at most collapsedCount rows.
    showInputs();
}

void TopAppsCard::setContent(std::vector<TopAppEntry> entries, qint64 ownAdamID, std::optional<QDateTime> fetchedAt) {
    // Compared before the moves below, since entries is moved-from afterwards. Equal entries and
    // the same own id would give the same rows, title and toggle, so those are left alone and a
    // focused toggle keeps its focus.
    const bool sameRows = entries == m_entries && ownAdamID == m_ownAdamID;
    m_entries = std::move(entries);
    m_ownAdamID = ownAdamID;
    m_fetchedAt = std::move(fetchedAt);
    if (sameRows) {
        // Only the age can have moved on.
        m_age->setText(ageText());
        m_age->setVisible(m_fetchedAt.has_value());
        return;
    }
    showInputs();
}

void TopAppsCard::showInputs() {
    m_title->setText(titleText());
    m_age->setText(ageText());
    m_age->setVisible(m_fetchedAt.has_value());
    m_empty->setVisible(m_entries.empty());
    // The button stays in its place (and keeps the focus) while there are more than five.
    const bool toggles = m_entries.size() > size_t(collapsedCount);
    // While the button still holds focus, focus is passed to the next child before the button is
    // hidden.
    if (!toggles && m_toggle->hasFocus())
        focusNextChild();
    m_toggle->setVisible(toggles);
    rebuildRows();
}

void TopAppsCard::setShowsAll(bool showsAll) {
    if (showsAll == m_showsAll)
        return;
    m_showsAll = showsAll;
    rebuildRows();
}

std::vector<TopAppEntry> TopAppsCard::visibleEntries() const {
    // With 10 entries and showsAll false this returns entries 0 to 4; with 4 entries it returns
    // all four whatever the flag.
    if (m_showsAll || m_entries.size() <= size_t(collapsedCount))
        return m_entries;
    return {m_entries.begin(), m_entries.begin() + collapsedCount};
}

QString TopAppsCard::titleText() const {
    if (m_entries.empty())
        return tr("Top apps for this keyword");
    // The number is capped at collapsedCount: 10 entries give "Top 5" even while all ten are
    // shown, and 3 entries give "Top 3".
    return tr("Top %1 for this keyword").arg(std::min<qsizetype>(qsizetype(m_entries.size()), collapsedCount));
}

QString TopAppsCard::ageText() const {
    // Uses the injected clock's time, not the system time directly.
    return m_fetchedAt ? RelativeDate::format(*m_fetchedAt, m_clock->now()) : QString();
}

QAbstractButton *TopAppsCard::toggleButton() const {
    // The button is hidden with five entries or fewer, so callers then get null rather than an
    // invisible button.
    return m_toggle->isHidden() ? nullptr : m_toggle;
}

bool TopAppsCard::isOutlined(const QWidget *row) {
    // A null row, or a widget without the property, reads as not outlined.
    return row && row->property("outlined").toBool();
}

void TopAppsCard::rebuildRows() {
    // Only the rows this method created are deleted; the title, empty text and toggle stay.
    // Deleting a widget also takes it out of m_rowsLayout.
    for (QWidget *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    const auto visible = visibleEntries();
    for (size_t i = 0; i < visible.size(); ++i) {
        // Ranks count from 1 in visible order. An own id of 0 matches no row, even if an entry has
        // adamID 0.
        auto *row = new ResultRow(visible[i], int(i) + 1, m_ownAdamID != 0 && visible[i].adamID == m_ownAdamID);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    // Expanded, the button offers to collapse; collapsed, it names the full count, e.g. "Show all
    // 10".
    m_toggle->setText(m_showsAll ? tr("Show top 5") : tr("Show all %1").arg(m_entries.size()));
    // The card's size hint changes with the number of rows, so the layout is asked to recompute.
    updateGeometry();
}

} // namespace Vemra
