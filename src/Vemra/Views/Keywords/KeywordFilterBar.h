#pragma once
// The strip above a keyword table through which the user edits the table's
// KeywordFilter: a search field, the "Filter" button (with a badge counting
// the criteria in force) that opens and closes the filter panel, the count of
// shown rows ("12 keywords", "5 of 12 keywords") and "Reset" while the filter
// is active. The bar filters nothing: its owner holds the filter (the bar
// reports each edit with filterEdited and takes the owner's value with
// setFilter) and passes the counts back in.
//
// Tracking mode: search field 170 wide ("Search"); the panel offers the word
// count, the rank bounds with "Show unranked", and the three metric ranges.
// Research mode: search field 230 wide ("Search or check a keyword"); the
// panel offers the word count, the source ("Any source", then "Title",
// "Description", "Popular search", "Competitors"), "Only what rivals own" and
// the metric ranges, no rank controls.
//
// Number fields keep only the numbers typed ("12a" gives 12, "-5" gives 5);
// an empty field, or numerals that are no ASCII decimal or overflow 64 bits,
// remove the bound. Nothing is clamped or compared with its partner.
//
//   auto *bar = new KeywordFilterBar(filter, shown, total, KeywordFilterBar::Mode::research,
//                                    {tr("suggestion"), tr("suggestions")}, focusToken);
//   connect(bar, &KeywordFilterBar::filterEdited, this, &ResearchTab::setFilter);
//   connect(bar, &KeywordFilterBar::submitted, this, &ResearchTab::checkTypedTerm);
//   ... later: bar->setFilter(filter); bar->setCounts(shown, total); bar->setFocusToken(token);
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Look/Motion.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Vemra {

class FieldChrome;
class StyledButton;
class TextLabel;

class KeywordFilterBar : public QWidget {
    Q_OBJECT
public:
    enum class Mode { tracking, research };

    // The eight bounds a number field edits.
    enum class NumberField {
        minRank,
        maxRank,
        minPopularity,
        maxPopularity,
        minDifficulty,
        maxDifficulty,
        minOpportunity,
        maxOpportunity
    };
    static constexpr std::array<NumberField, 8> allNumberFields = {
        NumberField::minRank,       NumberField::maxRank,       NumberField::minPopularity,
        NumberField::maxPopularity, NumberField::minDifficulty, NumberField::maxDifficulty,
        NumberField::minOpportunity, NumberField::maxOpportunity};

    // The noun of the count, already localized: the singular for a total of 1, else the plural.
    struct CountLabel {
        QString one;
        QString other;
    };

    KeywordFilterBar(KeywordFilter filter, int visibleCount, int totalCount, Mode mode, CountLabel countLabel,
                     int focusToken, QWidget *parent = nullptr);

    // The owner's value (no filterEdited).
    void setFilter(const KeywordFilter &filter);
    const KeywordFilter &filter() const { return m_filter; }
    void setCounts(int visibleCount, int totalCount);
    // A value other than the last one focuses the search field.
    void setFocusToken(int token);
    Mode mode() const { return m_mode; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The rules of the bar.
    // The number in the filter button's badge (0: no badge), at most 9.
    static int activeFilterCount(const KeywordFilter &filter);
    // "12 keywords" or "5 of 12 keywords"; the noun agrees with the total ("1 keyword", "0 of 1 keyword").
    static QString countText(int visibleCount, int totalCount, const CountLabel &countLabel);
    // The default filter that keeps only the market.
    static KeywordFilter reset(const KeywordFilter &filter);
    // A number field's text for the stored bound, and the filter after the field was edited to `text`.
    static QString numberText(const KeywordFilter &filter, NumberField field);
    static KeywordFilter withNumberText(KeywordFilter filter, NumberField field, const QString &text);

    // The parts, for tests and the automation channel.
    QLineEdit *searchField() const { return m_search; }
    StyledButton *filterButton() const { return m_filterButton; }
    QString badgeText() const;
    TextLabel *countLabel() const { return m_count; }
    StyledButton *resetButton() const { return m_reset; }
    QWidget *panel() const { return m_panel; }
    QLineEdit *numberField(NumberField field) const;

signals:
    // The user changed the filter; the owner stores it and passes it back.
    void filterEdited(const Vemra::KeywordFilter &filter);
    // Return in the search field.
    void submitted();

private:
    QWidget *buildPanel();
    QLineEdit *makeNumberField(NumberField field, const QString &placeholder);
    void edit(const KeywordFilter &filter);
    void refresh();
    void showAnimated(QWidget *widget, bool shown);

    KeywordFilter m_filter;
    Mode m_mode;
    CountLabel m_countLabel;
    int m_visible;
    int m_total;
    int m_focusToken;
    bool m_expanded = false;
    bool m_resetShown = false;

    QLineEdit *m_search;
    StyledButton *m_filterButton;
    TextLabel *m_count;
    StyledButton *m_reset;
    QWidget *m_panel = nullptr;
    QComboBox *m_wordCount = nullptr;
    QComboBox *m_source = nullptr;
    QCheckBox *m_gapsOnly = nullptr;
    QCheckBox *m_unranked = nullptr;
    std::array<QLineEdit *, 8> m_numbers{};
};

} // namespace Vemra
