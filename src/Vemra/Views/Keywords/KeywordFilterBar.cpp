/*
 * Builds the filter bar above the keyword and suggestion tables: a search field, a Filter button
 * whose badge counts active criteria, the visible and total count, and a Reset button, over a
 * collapsible panel of pickers, check boxes and number ranges. Every user edit builds a changed
 * copy of the held filter and passes it to edit, which stores it, calls refresh and emits
 * filterEdited; setFilter and setCounts take values from outside and only refresh. refresh is the
 * one place that pushes the filter into the widgets, comparing first so that an update from
 * outside leaves unchanged fields, and the text being typed, alone. The panel and Reset appear and
 * disappear through showAnimated, which plays a transition only while the bar is on screen.
 * Research mode adds the source picker and the gaps check box and drops the rank row.
 */
#include "Vemra/Views/Keywords/KeywordFilterBar.h"

#include "Vemra/Views/Components/CheckBoxStyle.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Components/SuggestionPresentation.h"
#include "Platform/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace {

using NumberField = KeywordFilterBar::NumberField;

// The three score ranges of the panel: on one line where they fit, else one
// range a line, each kept whole. Its least width is the widest range, so a
// narrow middle column (the detail open beside it) can take the panel.
class ScoreRanges : public QWidget {
public:
    // Starts left to right with 12 px spacing, the same values resizeEvent restores on the
    // one-line layout.
    ScoreRanges() {
        setObjectName(QStringLiteral("filterScoreRanges"));
        m_line = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_line->setContentsMargins(0, 0, 0, 0);
        m_line->setSpacing(12);
    }
    // Each range goes in before the stretch that the first call adds, so the ranges stay packed to
    // the left.
    void addRange(QWidget *range) {
        m_line->insertWidget(int(m_ranges.size()), range, 0, Qt::AlignLeft);
        m_ranges.append(range);
        if (m_ranges.size() == 1)
            m_line->addStretch(1);
    }
    // The height is the layout's current one, so it grows when the ranges are stacked.
    QSize minimumSizeHint() const override {
        int widest = 0;
        for (const QWidget *range : m_ranges)
            widest = std::max(widest, range->minimumSizeHint().width());
        return {widest, m_line->totalMinimumSize().height()};
    }

protected:
    // Switches between one line and one range per line whenever the width crosses oneLine, with 12
    // px spacing across and 8 px down.
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        const auto direction = width() >= oneLine() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_line->direction() != direction) {
            m_line->setDirection(direction);
            m_line->setSpacing(direction == QBoxLayout::LeftToRight ? 12 : 8);
            updateGeometry();   // one line or three: the panel's height follows
        }
    }

private:
    // The width the ranges need side by side: their preferred widths plus 12 px between each pair,
    // so three ranges 180 px wide need 564 px.
    int oneLine() const {
        int total = 12 * int(std::max<qsizetype>(0, m_ranges.size() - 1));
        for (const QWidget *range : m_ranges)
            total += range->sizeHint().width();
        return total;
    }

    QBoxLayout *m_line;
    QList<QWidget *> m_ranges;
};

// The filter member behind a number field; the trailing return is reached only for a value outside
// the enumerators.
std::optional<qint64> KeywordFilter::*member(NumberField field) {
    switch (field) {
    case NumberField::minRank: return &KeywordFilter::minRank;
    case NumberField::maxRank: return &KeywordFilter::maxRank;
    case NumberField::minPopularity: return &KeywordFilter::minPopularity;
    case NumberField::maxPopularity: return &KeywordFilter::maxPopularity;
    case NumberField::minDifficulty: return &KeywordFilter::minDifficulty;
    case NumberField::maxDifficulty: return &KeywordFilter::maxDifficulty;
    case NumberField::minOpportunity: return &KeywordFilter::minOpportunity;
    case NumberField::maxOpportunity: return &KeywordFilter::maxOpportunity;
    }
    return &KeywordFilter::minRank;
}

// Treats even values as lower bounds, which holds only while the enum lists each minimum directly
// before its maximum, starting at an even value.
bool isLowerBound(NumberField field) {
    return int(field) % 2 == 0;
}

// Also the object name of the field's line edit, matching the JSON keys of KeywordFilter.
const char *fieldName(NumberField field) {
    switch (field) {
    case NumberField::minRank: return "minRank";
    case NumberField::maxRank: return "maxRank";
    case NumberField::minPopularity: return "minPopularity";
    case NumberField::maxPopularity: return "maxPopularity";
    case NumberField::minDifficulty: return "minDifficulty";
    case NumberField::maxDifficulty: return "maxDifficulty";
    case NumberField::minOpportunity: return "minOpportunity";
    case NumberField::maxOpportunity: return "maxOpportunity";
    }
    return "";
}

// The number of the filter button: Inter 11, Ink, 4 px either side, on a Border capsule.
class CountBadge : public QWidget {
public:
    // Ignores the mouse so that clicks fall through to the Filter button underneath.
    CountBadge() {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString &text) {
        m_text = text;
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    // Adds 4 px of padding on either side of the text, but never narrower than it is tall, so a
    // single digit sits in a circle.
    QSize sizeHint() const override {
        const QFontMetrics metrics(TypeScale::caption());
        const int height = metrics.height();
        return {std::max(height, metrics.horizontalAdvance(m_text) + 8), height};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::Border));
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.setFont(TypeScale::caption());
        painter.setPen(Palette::color(PaletteRole::Ink));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The secondary button "Filter" with its symbol and badge laid out inside it.
class FilterButton : public StyledButton {
public:
    // The symbol, title and badge are child widgets in the button's own layout; each ignores the
    // mouse so a click anywhere still presses the button.
    FilterButton() : StyledButton(QString(), ButtonStyle::secondary) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 5, 12, 5);
        layout->setSpacing(4);
        auto *symbol = new SymbolImage(QStringLiteral("line.3.horizontal.decrease"), 13, SymbolWeight::regular,
                                       PaletteRole::Ink);
        auto *title = new TextLabel(KeywordFilterBar::tr("Filter"), TypeScale::bodyEmphasis(), PaletteRole::Ink);
        m_badge = new CountBadge;
        for (QWidget *part : std::initializer_list<QWidget *>{symbol, title, m_badge}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(part, 0, Qt::AlignVCenter);
        }
        setAccessibleName(KeywordFilterBar::tr("Filter"));
    }
    // Zero or less hides the badge and drops the count from the accessible name.
    void setCount(int count) {
        m_badge->setText(count > 0 ? QString::number(count) : QString());
        m_badge->setVisible(count > 0);
        setAccessibleName(count > 0 ? KeywordFilterBar::tr("Filter, %1 active").arg(count)
                                    : KeywordFilterBar::tr("Filter"));
        updateGeometry();
    }
    // Empty while the badge is hidden, even though its text is then cleared too.
    QString badgeText() const { return m_badge->isVisibleTo(this) ? m_badge->text() : QString(); }
    // The size comes from the inner layout, since the styled button has no text of its own.
    QSize sizeHint() const override { return layout()->totalSizeHint(); }

private:
    CountBadge *m_badge;
};

TextLabel *smallLabel(const QString &text) {
    return new TextLabel(text, TypeScale::callout(), PaletteRole::Muted);
}

QCheckBox *checkBox(const QString &title) {
    auto *box = new QCheckBox(title);
    applyCheckBoxLook(box);
    box->setFont(TypeScale::callout());
    return box;
}

} // namespace

// The initial filter, counts and focus token arrive here, and refresh at the end pushes them into
// the widgets.
KeywordFilterBar::KeywordFilterBar(KeywordFilter filter, int visibleCount, int totalCount, Mode mode,
                                   CountLabel countLabel, int focusToken, QWidget *parent)
    : QWidget(parent), m_filter(std::move(filter)), m_mode(mode), m_countLabel(std::move(countLabel)),
      m_visible(visibleCount), m_total(totalCount), m_focusToken(focusToken) {
    setObjectName(QStringLiteral("keywordFilterBar"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 8, 16, 8);
    stack->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("filterSearch"));
    m_search->setPlaceholderText(mode == Mode::tracking ? tr("Search") : tr("Search or check a keyword"));
    m_search->setAccessibleName(tr("Search"));
    m_search->setFont(TypeScale::body());
    m_search->setFixedWidth(mode == Mode::tracking ? 170 : 230);
    // textEdited fires only for user typing, so refresh setting the text does not loop back into
    // edit.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        KeywordFilter changed = m_filter;
        changed.text = text;
        edit(changed);
    });
    // Return is forwarded as submitted with no filter change.
    connect(m_search, &QLineEdit::returnPressed, this, &KeywordFilterBar::submitted);
    header->addWidget(new FieldChrome(m_search));

    auto *button = new FilterButton;
    m_filterButton = button;
    m_filterButton->setObjectName(QStringLiteral("filterButton"));
    connect(m_filterButton, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    header->addWidget(m_filterButton);
    header->addSpacing(4);
    header->addStretch(1);

    m_count = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_count->setObjectName(QStringLiteral("filterCount"));
    header->addWidget(m_count);

    m_reset = new StyledButton(tr("Reset"), ButtonStyle::secondary);
    m_reset->setObjectName(QStringLiteral("filterReset"));
    // Set before refresh runs, so the first refresh finds it already matching and plays no
    // transition for Reset.
    m_resetShown = m_filter.isActive();
    m_reset->setVisible(m_resetShown);
    // reset keeps the market and clears everything else.
    connect(m_reset, &QAbstractButton::clicked, this, [this] { edit(reset(m_filter)); });
    header->addWidget(m_reset);
    stack->addLayout(header);

    m_panel = buildPanel();
    // The panel starts collapsed; the Filter button toggles it through setExpanded.
    m_panel->setVisible(false);
    stack->addWidget(m_panel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

QWidget *KeywordFilterBar::buildPanel() {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("filterPanel"));
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_wordCount = new QComboBox;
    m_wordCount->setObjectName(QStringLiteral("wordCountPicker"));
    m_wordCount->setAccessibleName(tr("Words"));
    m_wordCount->setFont(TypeScale::body());
    m_wordCount->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The titles follow the order of allWordCounts, and each item stores its WordCount as data so
    // refresh can find it with findData.
    const QString wordTitles[] = {tr("Any words"), tr("1 word"), tr("2 words"), tr("3+ words")};
    for (size_t i = 0; i < KeywordFilter::allWordCounts.size(); ++i)
        m_wordCount->addItem(wordTitles[i], int(KeywordFilter::allWordCounts[i]));
    // activated fires only on a user choice, so refresh setting the index does not re-enter edit.
    connect(m_wordCount, &QComboBox::activated, this, [this](int index) {
        KeywordFilter changed = m_filter;
        changed.wordCount = KeywordFilter::WordCount(m_wordCount->itemData(index).toInt());
        edit(changed);
    });
    first->addWidget(m_wordCount);
    if (m_mode == Mode::research) {
        // "Any source", then each source by its long label.
        m_source = new QComboBox;
        m_source->setObjectName(QStringLiteral("sourcePicker"));
        m_source->setAccessibleName(tr("Source"));
        m_source->setFont(TypeScale::body());
        m_source->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // This item carries no data, so choosing it clears the source and refresh maps no source
        // back to index 0.
        m_source->addItem(tr("Any source"));
        for (const KeywordDiscovery::CandidateSource source : KeywordDiscovery::allCandidateSources())
            m_source->addItem(SuggestionPresentation::sourceLabel(source), int(source));
        connect(m_source, &QComboBox::activated, this, [this](int index) {
            KeywordFilter changed = m_filter;
            const QVariant source = m_source->itemData(index);
            changed.source = source.isValid() ? std::optional(KeywordDiscovery::CandidateSource(source.toInt()))
                                              : std::nullopt;
            edit(changed);
        });
        first->addWidget(m_source);
        m_gapsOnly = checkBox(tr("Only what rivals own"));
        m_gapsOnly->setObjectName(QStringLiteral("gapsOnly"));
        m_gapsOnly->setToolTip(tr("Keep the searches your competitors rank for and your app does not"));
        connect(m_gapsOnly, &QCheckBox::clicked, this, [this](bool checked) {
            KeywordFilter changed = m_filter;
            changed.onlyCompetitorGaps = checked;
            edit(changed);
        });
        first->addWidget(m_gapsOnly);
    }
    first->addStretch(1);
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    if (m_mode == Mode::tracking) {
        auto *rank = new QHBoxLayout;
        rank->setSpacing(4);
        rank->addWidget(smallLabel(tr("Rank")));
        rank->addWidget(new FieldChrome(makeNumberField(NumberField::minRank, tr("from"))));
        rank->addWidget(smallLabel(QStringLiteral("–")));
        rank->addWidget(new FieldChrome(makeNumberField(NumberField::maxRank, tr("to"))));
        second->addLayout(rank);
        m_unranked = checkBox(tr("Show unranked"));
        m_unranked->setObjectName(QStringLiteral("showUnranked"));
        connect(m_unranked, &QCheckBox::clicked, this, [this](bool checked) {
            KeywordFilter changed = m_filter;
            changed.includesUnranked = checked;
            edit(changed);
        });
        second->addWidget(m_unranked);
        second->addStretch(1);
        rows->addLayout(second);
    } else {
        // The layout was never added to the panel, so it is deleted here rather than left without
        // a parent.
        delete second;   // research mode: the row holds only its spacer
    }

    auto *ranges = new ScoreRanges;
    const std::array<std::tuple<QString, NumberField, NumberField>, 3> groups = {{
        {tr("Popularity"), NumberField::minPopularity, NumberField::maxPopularity},
        {tr("Difficulty"), NumberField::minDifficulty, NumberField::maxDifficulty},
        {tr("Opportunity"), NumberField::minOpportunity, NumberField::maxOpportunity},
    }};
    for (const auto &[title, lower, upper] : groups) {
        auto *range = new QWidget;
        auto *group = new QHBoxLayout(range);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(4);
        group->addWidget(smallLabel(title));
        group->addWidget(new FieldChrome(makeNumberField(lower, tr("min"))));
        group->addWidget(smallLabel(QStringLiteral("–")));
        group->addWidget(new FieldChrome(makeNumberField(upper, tr("max"))));
        ranges->addRange(range);
    }
    rows->addWidget(ranges);
    return panel;
}

// Every keystroke goes through withNumberText, which keeps only the digits; the line edit is
// registered in m_numbers so refresh can rewrite it.
QLineEdit *KeywordFilterBar::makeNumberField(NumberField field, const QString &placeholder) {
    auto *line = new QLineEdit;
    line->setObjectName(QString::fromLatin1(fieldName(field)));
    line->setPlaceholderText(placeholder);
    line->setFont(TypeScale::numeric());
    line->setFixedWidth(46);
    line->setAccessibleName(isLowerBound(field) ? tr("Minimum") : tr("Maximum"));
    connect(line, &QLineEdit::textEdited, this, [this, field](const QString &text) {
        edit(withNumberText(m_filter, field, text));
    });
    m_numbers[size_t(field)] = line;
    return line;
}

QLineEdit *KeywordFilterBar::numberField(NumberField field) const {
    return m_numbers[size_t(field)];
}

// An equal filter changes nothing and skips the refresh.
void KeywordFilterBar::setFilter(const KeywordFilter &filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    refresh();
}

void KeywordFilterBar::setCounts(int visibleCount, int totalCount) {
    m_visible = visibleCount;
    m_total = totalCount;
    refresh();
}

// Focus is taken only when the token changes, so passing the same token again does not pull focus
// back to the search field.
void KeywordFilterBar::setFocusToken(int token) {
    if (token == m_focusToken)
        return;
    m_focusToken = token;
    m_search->setFocus(Qt::ShortcutFocusReason);
}

void KeywordFilterBar::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_filterButton->setToolTip(m_expanded ? tr("Hide the filters") : tr("Show the filters"));
    showAnimated(m_panel, expanded);
}

// Off screen the widget is simply shown or hidden without a transition.
void KeywordFilterBar::showAnimated(QWidget *widget, bool shown) {
    if (!isVisible()) {
        widget->setVisible(shown);
        return;
    }
    const Transition transition = Transition::banner();
    if (shown) {
        playInsertion(widget, transition, Motion::easeOut(250));
        return;
    }
    // A removal that ends after the widget was asked back leaves it shown.
    QPointer<QWidget> guard(widget);
    // The guard checks the current wanted state of Reset or of the panel when the removal ends, so
    // a widget asked back meanwhile is shown again, and one already destroyed is left alone.
    playRemoval(widget, transition, Motion::easeOut(250), [this, guard] {
        if (guard && (guard == m_reset ? m_resetShown : m_expanded))
            guard->show();
    });
}

// An equal filter still refreshes: typing "12a" into a field holding 12 gives 12 again, and the
// refresh puts "12" back in the line edit.
void KeywordFilterBar::edit(const KeywordFilter &filter) {
    if (filter == m_filter) {
        refresh();   // a dropped character: show the stored value again
        return;
    }
    m_filter = filter;
    refresh();
    emit filterEdited(m_filter);
}

QString KeywordFilterBar::badgeText() const {
    return static_cast<FilterButton *>(m_filterButton)->badgeText();
}

void KeywordFilterBar::refresh() {
    if (m_search->text() != m_filter.text)
        m_search->setText(m_filter.text);
    // The badge counts the criteria that activeFilterCount counts, not the fields that have
    // values.
    static_cast<FilterButton *>(m_filterButton)->setCount(activeFilterCount(m_filter));
    m_filterButton->setToolTip(m_expanded ? tr("Hide the filters") : tr("Show the filters"));
    m_count->setText(countText(m_visible, m_total, m_countLabel));

    // "Reset" follows the filter; a change while the bar is on screen plays its transition.
    const bool active = m_filter.isActive();
    if (active != m_resetShown) {
        m_resetShown = active;
        showAnimated(m_reset, active);
    }

    // findData gives -1 if no item holds the value.
    const int wordIndex = m_wordCount->findData(int(m_filter.wordCount));
    if (m_wordCount->currentIndex() != wordIndex)
        m_wordCount->setCurrentIndex(wordIndex);
    if (m_source) {
        // No source selects the data-less "Any source" item at index 0.
        const int sourceIndex = m_filter.source ? m_source->findData(int(*m_filter.source)) : 0;
        if (m_source->currentIndex() != sourceIndex)
            m_source->setCurrentIndex(sourceIndex);
    }
    // The check boxes exist in one mode only, hence the null checks.
    if (m_gapsOnly)
        m_gapsOnly->setChecked(m_filter.onlyCompetitorGaps);
    if (m_unranked)
        m_unranked->setChecked(m_filter.includesUnranked);
    // Each text is compared before it is set, so a field whose value is unchanged keeps its
    // cursor.
    for (NumberField field : allNumberFields) {
        QLineEdit *line = m_numbers[size_t(field)];
        if (!line)
            continue;
        const QString text = numberText(m_filter, field);
        if (line->text() != text)
            line->setText(text);
    }
}

// A range counts once however many of its ends are set: minRank 5, maxRank 20 and two words give
// 2; neither the text nor the market adds to it.
int KeywordFilterBar::activeFilterCount(const KeywordFilter &filter) {
    int count = 0;
    count += filter.wordCount != KeywordFilter::WordCount::any;
    count += filter.source.has_value();
    count += filter.minRank || filter.maxRank;
    count += !filter.includesUnranked;
    count += filter.minPopularity || filter.maxPopularity;
    count += filter.minDifficulty || filter.maxDifficulty;
    count += filter.minOpportunity || filter.maxOpportunity;
    count += filter.includesBrandLike;
    count += filter.onlyCompetitorGaps;
    return count;
}

// Equal counts show only the counted total; otherwise 12 visible of 40 reads "12 of " followed by
// the counted 40.
QString KeywordFilterBar::countText(int visibleCount, int totalCount, const CountLabel &countLabel) {
    const QString total = Platform::Text::counted(totalCount, countLabel.one, countLabel.other);
    if (visibleCount == totalCount)
        return total;
    return tr("%1 of %2").arg(QString::number(visibleCount), total);
}

// Everything but the market returns to its default, which makes the result inactive.
KeywordFilter KeywordFilterBar::reset(const KeywordFilter &filter) {
    KeywordFilter fresh;
    fresh.marketCode = filter.marketCode;
    return fresh;
}

QString KeywordFilterBar::numberText(const KeywordFilter &filter, NumberField field) {
    const auto &value = filter.*member(field);
    return value ? QString::number(*value) : QString();
}

// Only number characters are kept, so "1,000" gives 1000; if any kept character is not an ASCII
// digit, or the text has none, or the value overflows a 64-bit integer, the bound is cleared.
KeywordFilter KeywordFilterBar::withNumberText(KeywordFilter filter, NumberField field, const QString &text) {
    QString numbers;
    bool asciiDigits = true;
    for (const uint code : text.toUcs4()) {
        const auto scalar = char32_t(code);
        if (!QChar::isNumber(scalar))
            continue;
        numbers.append(QChar::fromUcs4(scalar));
        asciiDigits = asciiDigits && scalar >= U'0' && scalar <= U'9';
    }
    std::optional<qint64> bound;
    if (!numbers.isEmpty() && asciiDigits) {
        bool ok = false;
        const qint64 value = numbers.toLongLong(&ok, 10);
        if (ok)
            bound = value;
    }
    filter.*member(field) = bound;
    return filter;
}

} // namespace Vemra
