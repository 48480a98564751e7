#pragma once
// The one-line keyword entry at the top of the tracking tab. The user types a
// term (or several, separated by commas) and presses Return: the bar creates
// the keywords in every target market at once, lists the terms that were
// already tracked ("Already tracked:" with a pill each) and starts the first
// rank check of exactly the keywords it created. While the user types it
// offers up to six App Store hints under the field (from the persistent hint
// cache when a fresh answer is there, else asked after 0.25 s); Up and Down
// move a highlight through them, Return takes the highlighted one, Escape
// hides them. The market chips choose the target markets (the last one cannot
// be turned off); "Bulk Add…" asks for the bulk sheet.
//
// Hints: a newer key (the normalised text and the target codes) cancels the
// running request, and an answer of a superseded request is dropped. Only a
// real answer is cached (an empty one too); a failed request shows no hints
// and is not cached.
//
// Adding starts tracking every term in every target market, market by market
// in code order (the primary market when none is chosen), in one unit of work
// (KeywordTracker: "keywords_added" with source "manual", the first check of
// exactly the new keywords). When the save fails nothing is stored, the
// failure goes to the runner's reporter, the typed text stays, and no event
// or rank check follows.
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace Vemra {

class AnalyticsService;
class HintCacheStore;
class ModelContext;
class StyledButton;
class TrackingRunner;
struct VemraEnvironment;

class KeywordQuickAddBar : public QWidget {
    Q_OBJECT
public:
    // The bar's own rules.
    // The target markets: the tab's market when the app has it, else all the app's markets.
    static QStringList syncedMarkets(const std::optional<QString> &selectedMarketCode, const QStringList &appMarkets);
    // The markets after a chip's click; the last one stays.
    static QStringList toggledMarket(QStringList markets, const QString &code);
    // "<normalised text>|<codes sorted, joined with ','>".
    static QString hintTaskID(const QString &text, const QStringList &markets);
    // The highlight after Up (-1) or Down (+1) over `count` hints.
    static std::optional<int> movedHighlight(std::optional<int> highlighted, int count, int direction);

    KeywordQuickAddBar(const VemraEnvironment &environment, PersistentID appID,
                       std::optional<QString> selectedMarketCode, int focusToken,
                       std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);
    ~KeywordQuickAddBar() override;

    void setSelectedMarketCode(std::optional<QString> code);
    // A value other than the last one focuses the field.
    void setFocusToken(int token);

    QStringList marketCodes() const { return m_markets; }
    QStringList hints() const { return m_hints; }
    std::optional<int> highlighted() const { return m_highlighted; }
    QStringList duplicates() const { return m_duplicates; }
    QLineEdit *field() const { return m_field; }
    StyledButton *bulkButton() const { return m_bulk; }
    // The chip of a market code; null when the app has no such market.
    QAbstractButton *chip(const QString &code) const;
    QWidget *hintList() const { return m_hintList; }
    QWidget *duplicatesNotice() const { return m_notice; }

    // What Return does: the highlighted hint, else the typed terms.
    void submit();
    // A click on a hint row: that hint, whatever is highlighted.
    void choose(const QString &hint);
    void moveHighlight(int direction);
    void toggleMarket(const QString &code);

signals:
    // "Bulk Add…".
    void bulkEditRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadApp();
    void syncMarkets();
    void showMarkets();
    void rebuildChips();
    void restartHints();
    QCoro::Task<void> loadHints(QString term, QStringList markets, Platform::CancellationToken token, quint64 generation);
    void setHints(QStringList hints, bool clearHighlight);
    void addTerms(const QStringList &terms);
    void showHints();
    void showDuplicates();

    ModelContext &m_context;
    TrackingRunner &m_runner;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    AnalyticsService *m_analytics;
    std::shared_ptr<Platform::Clock> m_clock;
    std::unique_ptr<HintCacheStore> m_hintCache;
    PersistentID m_appID;
    std::optional<TrackedApp> m_app;
    std::optional<QString> m_selectedMarketCode;
    int m_focusToken;

    QStringList m_markets;
    QStringList m_hints;
    std::optional<int> m_highlighted;
    QStringList m_duplicates;
    QString m_hintKey;
    std::unique_ptr<Platform::CancellationSource> m_hintTask;
    quint64 m_generation = 0;

    QLineEdit *m_field;
    QHBoxLayout *m_chipRow;
    StyledButton *m_bulk;
    QWidget *m_hintList;
    QVBoxLayout *m_hintRows;
    QWidget *m_notice;
    QHBoxLayout *m_noticeRow;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
