#pragma once
// The first column of the main window: the user's tracked apps, the app added
// first on top. A row shows the app's icon and name, its summed rank change of
// the last day (when not 0), "<n> keywords" and "· <n> in Top 10" (when not 0),
// and the flags of its markets; its options menu and its context menu offer
// "Markets…", "Refresh this app", "Export as CSV…" and "Remove App…" (after a
// confirmation). Without apps "No apps yet" lies over the list. Under the list:
// "Add App" and the number of apps.
//
// The selection belongs to the main window: the sidebar shows setSelection()'s
// app and emits selectionWritten when the user picks a row (click, or the
// arrow keys) or when the selected app is removed (the earliest-added app
// left, or nothing). The rows follow the store: once per turn of the event
// loop in which it saved keywords or snapshots, only the figures of the
// keywords the saves name (and of those whose one-day change the clock has
// moved on) are read again and the rows' counts summed from the kept ones; a
// save of apps, or one that names no rows, reads everything again. A read that
// fails is reported and changes no row; the next save reads everything again.
// Rows come and go with the emphasized motion.
//
// Removing an app deletes it with everything it owns in one save; only when
// that save succeeded are its five per-app view preferences removed and the
// selection moved. A failed save goes to the runner's report and changes
// nothing. A failed export shows the export's own message as the runner's
// last error.
//
// Object names: "appSidebar", "appSidebar.list", "appSidebar.empty",
// "appSidebar.add", "appSidebar.count", "appSidebar.row" (with ".name",
// ".delta", ".keywords", ".topTen", ".flags", ".options"), "appSidebar.confirm".
#include "Vemra/Views/Apps/AppViewServices.h"

#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TrackedApp.h"

#include "RankingEngine/RankObservation.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace Vemra {

class AppIconView;
class ConfirmationBox;
class ElidedLabel;
class ModelContext;
class RankDelta;
class SavePanel;
class TextLabel;
struct Keyword;

// What one row shows, read from the store.
struct AppSidebarRowData {
    PersistentID id = 0;
    qint64 adamID = 0;
    QString name;
    std::optional<QUrl> iconURL;
    qint64 keywordCount = 0;
    qint64 topTenCount = 0;        // keywords whose latest check found the app at 10 or better
    // The sum of the present daily changes of the app's keywords (every market,
    // paused ones included); 0 when none has one.
    qint64 dailyChangeTotal = 0;
    QString flags;   // one per market, joined by a blank

    friend bool operator==(const AppSidebarRowData &, const AppSidebarRowData &) = default;
};

class AppSidebarRow : public QWidget {
    Q_OBJECT
public:
    explicit AppSidebarRow(const AppSidebarRowData &data, QWidget *parent = nullptr);

    const AppSidebarRowData &data() const { return m_data; }
    void setData(const AppSidebarRowData &data);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QAbstractButton *optionsButton() const { return m_options; }

    // Everything a row shows.
    static StoreResult<AppSidebarRowData> read(const TrackedApp &app, const ModelContext &context,
                                               const QDateTime &now);

    // One keyword's part of its app's figures, and when the clock alone
    // changes it (invalid: never).
    struct KeywordFigure {
        std::optional<qint64> latestPosition;
        std::optional<qint64> dailyChange;
        QDateTime nextChange;
    };
    static StoreResult<KeywordFigure> figure(const Keyword &keyword, const ModelContext &context, const QDateTime &now);

signals:
    void clicked();
    void menuRequested(const QPoint &globalPosition);
    void moveRequested(int step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void render();
    void fitSecondLine();

    AppSidebarRowData m_data;
    bool m_selected = false;
    // The measured widths of the flags: all of them, and the first n followed by "…" (n ≥ 1).
    struct FlagWidths {
        QString text;
        QString fontKey;
        int all = 0;
        QList<int> leading;
    } m_flagWidths;
    AppIconView *m_icon;
    ElidedLabel *m_name;
    RankDelta *m_delta;
    TextLabel *m_keywords;
    ElidedLabel *m_topTen;
    ElidedLabel *m_flags;
    QAbstractButton *m_options;
};

class AppSidebarView : public QWidget {
    Q_OBJECT
public:
    // `savePanel` asks where an export goes (the file dialog in the application).
    AppSidebarView(AppViewServices services, SavePanel &savePanel, QWidget *parent = nullptr);

    std::optional<PersistentID> selection() const { return m_selection; }
    // The main window's change: no selectionWritten.
    void setSelection(std::optional<PersistentID> appID);

    // The rows in order (apps by addedAt, then id), leaving ones excluded.
    QList<AppSidebarRow *> rows() const;
    QList<AppSidebarRowData> rowData() const { return m_data; }
    QWidget *emptyState() const { return m_empty; }
    QAbstractButton *addButton() const { return m_add; }
    QString countText() const;
    // The menu of a row's app ("Markets…", "Refresh this app", "Export as CSV…",
    // "Remove App…"), as the options button and the context menu show it.
    QMenu *menuFor(PersistentID appID);
    // The open confirmation, if any.
    ConfirmationBox *confirmation() const;

    // The actions of the menu.
    void confirmRemoval(PersistentID appID);
    void remove(PersistentID appID);
    void exportApp(PersistentID appID);
    void refreshApp(PersistentID appID);

    // Re-reads the rows now (the store's saves schedule it themselves).
    // Reads every app and keyword again.
    void reload();

signals:
    void selectionWritten(std::optional<Vemra::PersistentID> appID);
    void addAppRequested();
    // The main window selects the app and opens the markets editor for it.
    void editMarketsRequested(const Vemra::TrackedApp &app);

private:
    // Reads the figures of the keywords the saves named (and those the clock
    // has moved on) again; everything when the saves name no rows or touch the apps.
    void apply(const StoreChanges &changes);
    // A read failed: reported, and the next save reads everything again.
    void readFailed(const StoreError &error);
    // The rows of `apps` from the kept figures.
    void show(const std::vector<TrackedApp> &apps);
    void writeSelection(std::optional<PersistentID> appID);
    void showSelection();
    std::optional<TrackedApp> fetchApp(PersistentID appID);
    void move(int step);

    AppViewServices m_services;
    SavePanel &m_savePanel;
    std::optional<PersistentID> m_selection;
    QList<AppSidebarRowData> m_data;
    QList<AppSidebarRow *> m_rows;
    bool m_loaded = false;
    std::vector<TrackedApp> m_apps;   // by addedAt
    struct Figure {
        PersistentID appID = 0;
        AppSidebarRow::KeywordFigure figure;
    };
    QHash<PersistentID, Figure> m_figures;   // by keyword
    bool m_stale = false;   // a read failed since the last full read

    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_empty;
    QAbstractButton *m_add;
    TextLabel *m_count;
    QPointer<QMenu> m_menu;
    QPointer<ConfirmationBox> m_confirmation;
};

} // namespace Vemra
