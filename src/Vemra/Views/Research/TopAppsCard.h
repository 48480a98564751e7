#pragma once
// The stored top search results of one term in one storefront, as a card:
//
//   "Top 5 for this keyword"                     "2 days ago"
//    1  [icon] Name / Developer          12345 ratings
//    ...
//   [Show all 10]
//
// Five results at first; with six or more a secondary button shows all of
// them ("Show all N") and back ("Show top 5"). The user's own app (ownAdamID,
// 0 for none) is outlined in Brass. Without entries the title reads "Top apps
// for this keyword" over "Vemra stores the top apps the next time it checks
// this keyword."; without a fetch time there is no age. The card only draws
// what it is given: it reads no store and writes nothing.
//
// Hosts (the keyword detail, the suggestion detail) pass the entries of the
// stored TermTopApps of the term and storefront (empty when none), the App
// Store id of the term's app (0 without one) and the list's fetch time, and
// hand the same card new inputs when the list is stored again (setContent).
#include "Vemra/Store/TermTopApps.h"

#include "Platform/Clock.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace Vemra {

class Card;
class TextLabel;

class TopAppsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedCount = 5;

    TopAppsCard(std::vector<TopAppEntry> entries, qint64 ownAdamID, std::optional<QDateTime> fetchedAt,
                std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    // New inputs (the stored list was written again): the rows, the title and
    // the age follow, "Show all" and the button's focus stay.
    void setContent(std::vector<TopAppEntry> entries, qint64 ownAdamID, std::optional<QDateTime> fetchedAt);

    const std::vector<TopAppEntry> &entries() const { return m_entries; }
    bool showsAll() const { return m_showsAll; }
    void setShowsAll(bool showsAll);

    // The entries drawn now: all of them when showsAll or at most five, else the first five.
    std::vector<TopAppEntry> visibleEntries() const;
    QString titleText() const;
    // The age of the list ("2 days ago"); empty without a fetch time.
    QString ageText() const;
    // The toggle; null with five entries or fewer.
    QAbstractButton *toggleButton() const;
    // The drawn result rows, in order; `outlined` tells the user's own app.
    QList<QWidget *> resultRows() const { return m_rows; }
    static bool isOutlined(const QWidget *row);

private:
    void rebuildRows();
    void showInputs();

    std::vector<TopAppEntry> m_entries;
    qint64 m_ownAdamID;
    std::optional<QDateTime> m_fetchedAt;
    std::shared_ptr<Platform::Clock> m_clock;
    bool m_showsAll = false;

    TextLabel *m_title;
    TextLabel *m_age;
    TextLabel *m_empty;
    QVBoxLayout *m_rowsLayout;
    QAbstractButton *m_toggle;
    QList<QWidget *> m_rows;
};

} // namespace Vemra
