#pragma once
// The third step of the first-run sheet: the field ("Search the list, or type
// your own"; Return adds the own term), a card with the suggestion list (or,
// while nothing is offered, the discovery's progress or the note that there
// are no suggestions), while the suggestions cannot be read a warning that
// what shows may be out of date, and a footer with "<n> keywords selected."
// and, while the app's discovery runs, "Still looking…". The rules are OnboardingKeywords.
//
// The list is a QListView over OnboardingSuggestionListModel: one row per
// visible suggestion (a checkbox, the term and the source badge, the badge's
// explanation as the row's tooltip). A tick or an untick re-sorts the rows by
// moves, never a reset, so the keyboard's current row goes with its term, and
// the moved rows glide to their new places (the emphasized motion). Above it, while there is one, the
// own-term button ("Add ‘<term>’" … "Enter"), or, when nothing matches, the
// line that says so. A change of the query scrolls the list to its top.
//
// Object names: "onboarding.keywordsStep", "onboarding.keywordQuery",
// "onboarding.keywordCard", "onboarding.keywordEmpty" (with
// "onboarding.keywordEmptyText"), "onboarding.keywordList",
// "onboarding.addOwnTerm" (with "onboarding.addOwnTermText"),
// "onboarding.noMatch", "onboarding.readError", "onboarding.selectedCount",
// "onboarding.stillLooking".
#include "Vemra/Views/Onboarding/OnboardingKeywords.h"

#include "Vemra/Store/TrackedApp.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractAnimation;
class QAbstractButton;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace Vemra {

class ActivitySpinner;
class OnboardingFlow;
class SymbolImage;
class TextLabel;
class WarningBanner;

// The visible suggestions as checkable rows.
class OnboardingSuggestionListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { BadgeTextRole = Qt::UserRole + 1, BadgeToneRole };

    explicit OnboardingSuggestionListModel(OnboardingKeywords &keywords, QObject *parent = nullptr);

    void reload();
    const std::vector<KeywordSuggestion> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    OnboardingKeywords &m_keywords;
    std::vector<KeywordSuggestion> m_rows;
};

class OnboardingKeywordsStep : public QWidget {
    Q_OBJECT
public:
    OnboardingKeywordsStep(const TrackedApp &app, OnboardingFlow &flow, QWidget *parent = nullptr);

    OnboardingKeywords &keywords() const { return *m_keywords; }
    OnboardingSuggestionListModel &listModel() const { return *m_model; }
    QLineEdit *queryField() const { return m_query; }
    QListView *list() const { return m_list; }
    QAbstractButton *ownTermButton() const { return m_ownTerm; }
    TextLabel *noMatchLabel() const { return m_noMatch; }
    TextLabel *emptyText() const { return m_emptyText; }
    TextLabel *selectedCountLabel() const { return m_count; }
    QWidget *stillLooking() const { return m_stillLooking; }
    // Whether the card shows the list (else the empty block).
    bool showsList() const;
    // While the list re-sorts, how far (in pixels) the row of `term` is drawn
    // from its new place; 0 once it has arrived.
    qreal rowShift(const QString &term) const;

    static QString discoveringText();
    static QString noSuggestionsText();
    static QString noMatchText();
    static QString selectedCountText(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    // Moves the rows from where they were drawn to their new places.
    void glide(QHash<QString, qreal> shifts);

    OnboardingKeywords *m_keywords;
    OnboardingSuggestionListModel *m_model;
    QLineEdit *m_query;
    QStackedWidget *m_states;
    QWidget *m_empty;
    ActivitySpinner *m_emptySpinner;
    SymbolImage *m_emptySymbol;
    TextLabel *m_emptyText;
    QWidget *m_listPage;
    QAbstractButton *m_ownTerm;
    TextLabel *m_ownTermText;
    TextLabel *m_noMatch;
    QListView *m_list;
    TextLabel *m_count;
    QWidget *m_stillLooking;
    WarningBanner *m_readError;
    QHash<QString, qreal> m_shifts;   // by term: the distance at the start of the glide
    qreal m_glide = 0;                // progress of the glide, 0...1
    QPointer<QAbstractAnimation> m_glideAnimation;
};

} // namespace Vemra
