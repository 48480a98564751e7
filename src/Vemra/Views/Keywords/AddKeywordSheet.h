#pragma once
// The sheet that adds many keywords to one app at once, one search term per
// line (commas separate too), for the country picked under the title (at
// first the app's primary market; the app's markets head the menu; a change
// recounts the new entries and asks for hints anew). While the user types it
// offers the App Store's hints for the line being typed (after a 0.3-s pause,
// from 2 characters on); a click appends a hint as a line of its own. "Add N
// keywords" starts tracking every new term (KeywordTracker: a term the app
// already tracks in that country is skipped and not counted; "keywords_added"
// with source "manual"; the first rank check of exactly those keywords) and
// closes. When the save fails nothing is stored, the failure is reported
// through the runner, and the sheet stays open with what the user typed: no
// event, no check.
//
// A window-modal dialog: Escape cancels; Ctrl+Return adds (Return makes a new
// line in the list, and adds when the focus is elsewhere).
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPlainTextEdit;

namespace Vemra {

class AnalyticsService;
class FlowLayout;
class ModelContext;
class StorefrontPicker;
class StyledButton;
class TextLabel;
class TrackingRunner;
struct VemraEnvironment;

class AddKeywordSheet : public QDialog {
    Q_OBJECT
public:
    // The sheet's rules.
    // The trimmed (spaces and tabs) last non-empty line, or empty.
    static QString currentLine(const QString &text);
    // The normalised terms of the text that are not among `tracked`, in order, each once.
    static QStringList newEntries(const QString &text, const QSet<QString> &tracked);
    // The text with the suggestion appended as a line of its own, ending in a line feed.
    static QString appendedSuggestion(const QString &text, const QString &suggestion);
    // The answer without the entries exactly equal to the line, each term once
    // (the first spelling of a normalised term; the App Store may repeat one).
    static QStringList suggestionsShown(const QStringList &answer, const QString &line);

    AddKeywordSheet(const VemraEnvironment &environment, PersistentID appID,
                    std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);
    ~AddKeywordSheet() override;

    QSize sizeHint() const override;

    AppStoreClient::Storefront storefront() const { return m_storefront; }
    void setStorefront(const AppStoreClient::Storefront &storefront);
    QString text() const;
    void setText(const QString &text);
    QStringList suggestions() const { return m_suggestions; }
    bool isLoadingSuggestions() const { return m_loading; }
    QStringList entries() const { return m_entries; }

    QPlainTextEdit *editor() const { return m_editor; }
    StyledButton *addButton() const { return m_add; }
    StyledButton *cancelButton() const { return m_cancel; }
    // "Country": where the keywords are added (the app's markets at the top).
    StorefrontPicker *storefrontPicker() const { return m_picker; }

    void appendSuggestion(const QString &suggestion);
    // Creates, saves, reports, starts the first check and closes; on a failed save only reports.
    void add();

signals:
    // The keywords it stored (after the save), before the sheet closes.
    void keywordsAdded(const QList<Vemra::PersistentID> &ids);

private:
    void textChanged();
    void recount();
    void restartSuggestions();
    QCoro::Task<void> loadSuggestions(QString line, AppStoreClient::Storefront storefront,
                                      Platform::CancellationToken token, quint64 generation);
    void showSuggestions();

    ModelContext &m_context;
    TrackingRunner &m_runner;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    AnalyticsService *m_analytics;
    std::shared_ptr<Platform::Clock> m_clock;
    PersistentID m_appID;
    std::optional<TrackedApp> m_app;
    AppStoreClient::Storefront m_storefront;
    QStringList m_suggestions;
    bool m_loading = false;
    QStringList m_entries;
    QString m_suggestionKey;
    std::unique_ptr<Platform::CancellationSource> m_suggestionTask;
    quint64 m_generation = 0;
    quint64 m_loadingGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    StorefrontPicker *m_picker;
    QPlainTextEdit *m_editor;
    QWidget *m_spinner;
    QWidget *m_chips;
    FlowLayout *m_chipRow;
    TextLabel *m_placeholder;
    StyledButton *m_cancel;
    StyledButton *m_add;
};

} // namespace Vemra
