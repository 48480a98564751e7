#pragma once
// The rules of the competitor picker, without pixels: the picked competitors
// (at most five, in the user's order), the debounced App Store search by name
// in the app's primary storefront, and saving the choice.
//
// Searching is an AppSearchModel's (search()): by name only (a pasted link is
// searched as text), at most 12 listings, in the app's primary storefront as
// read when the search starts; none found gives "Nothing found for ‘<query>’.".
//
// Saving writes in one unit: the app's competitor rows that are no longer
// picked are deleted, a row is created for each newly picked listing (with
// the listing's facts), and competitorIDs becomes the picked ids in order.
// When the save fails it is reported through the runner, nothing of it is
// stored and nothing follows: the sheet keeps the picks. Otherwise, when the
// stored ids differ from those before (order included), a forced discovery
// is queued for every market of the app.
#include "Vemra/Views/Apps/AppSearchModel.h"
#include "Vemra/Views/Competitors/CompetitorViewServices.h"

#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/AppSummary.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Vemra {

class CompetitorPickerModel : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumCompetitors = 5;
    static constexpr double debounceSeconds = AppSearchModel::debounceSeconds;
    static constexpr int searchLimit = 12;

    enum class SaveOutcome { failed, saved, appGone };

    CompetitorPickerModel(CompetitorViewServices services, PersistentID appID, QObject *parent = nullptr);

    PersistentID appID() const { return m_appID; }
    // The app as last read (none when it could not be read or is gone).
    const std::optional<TrackedApp> &app() const { return m_app; }

    // Reads the app and sets the picked list to its stored competitors, in the
    // order of its competitor ids (what the sheet does each time it appears).
    void appear();

    AppSearchModel &search() const { return *m_search; }
    const QString &query() const { return m_search->query(); }
    void setQuery(const QString &query);
    const QList<AppStoreClient::AppSummary> &results() const { return m_search->results(); }
    bool isLoading() const { return m_search->isLoading(); }
    const std::optional<QString> &errorMessage() const { return m_search->errorMessage(); }

    const QList<AppStoreClient::AppSummary> &picked() const { return m_picked; }
    bool isPicked(qint64 adamID) const;
    // Whether a result's "Add" is enabled: not picked, fewer than five picked,
    // and not the user's own app.
    bool canAdd(const AppStoreClient::AppSummary &result) const;
    // Appends the listing when it is not picked and fewer than five are.
    bool add(const AppStoreClient::AppSummary &result);
    void remove(qint64 adamID);
    // The stored competitor row of the app with this App Store id (the first in
    // relation order), which "Inspect" opens; none for a competitor picked in
    // this showing.
    std::optional<CompetitorApp> storedCompetitor(qint64 adamID) const;

    SaveOutcome save();

    static QString nothingFound(const QString &query);

signals:
    // Any of results, isLoading and errorMessage changed.
    void searchChanged();
    void pickedChanged();
    // The app or its stored competitor rows changed in the store.
    void storedChanged();

private:
    void reload();

    CompetitorViewServices m_services;
    PersistentID m_appID;
    std::optional<TrackedApp> m_app;
    std::vector<CompetitorApp> m_stored;
    bool m_isCurrent = false;   // false: the next save reads again

    AppSearchModel *m_search;
    QList<AppStoreClient::AppSummary> m_picked;
};

} // namespace Vemra
