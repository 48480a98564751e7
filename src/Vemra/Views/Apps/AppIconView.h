#pragma once
// App icons: the one way every view draws an App Store app's icon.
//
//   AppIconCache     the process-wide part: decoded icons in memory (200 of
//                    them), the downloaded bytes in a QNetworkDiskCache of
//                    64 MiB in the cache folder
//                    ("<XDG cache>/com.velquarisoft.Vemra/icons"), the URLs
//                    that gave no usable icon (never asked again while the
//                    process runs) and the downloads in flight. Each URL is
//                    asked for at most once per process: views that want an
//                    icon that is already being fetched wait for that fetch.
//                    A stored answer is used whatever its age.
//   AppIconLoader    one per view: the icon it shows and the URL it came from.
//   AppIconView      the widget: the icon, else the generated placeholder of
//                    the App Store id, else the "app" glyph on AccentSoft;
//                    always size × size, clipped to a rounded square of radius 8.
//   GeneratedAppIcon the placeholder chosen by the App Store id.
//
// Tables draw icons without a widget per row: AppIconView::paintIcon() draws
// what is known now and asks the cache for the rest; connect
// AppIconCache::shared().iconLoaded to the view's viewport()->update().
#include "Vemra/Views/Look/Palette.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;
class QPainter;

namespace Vemra {

// The placeholder of an app whose icon is not (yet) there, chosen by its App
// Store id n (taken as |n|): fill AccentSoft or Border by n mod 2, glyph
// "camera", "photo", "sparkles", "circle.hexagongrid", "square.stack" or
// "wand.and.stars" by n mod 6, at half the icon's size in Ink.
struct GeneratedAppIcon {
    PaletteRole fill = PaletteRole::AccentSoft;
    QString symbol;

    static GeneratedAppIcon forAdamID(qint64 adamID);
    // Draws the fill (rounded square, radius 8) and the glyph into `rect`.
    void paint(QPainter &painter, const QRectF &rect) const;

    friend bool operator==(const GeneratedAppIcon &, const GeneratedAppIcon &) = default;
};

class AppIconCache final : public QObject {
    Q_OBJECT
public:
    static constexpr int memoryCount = 200;
    static constexpr qint64 diskBytes = 64 * 1024 * 1024;
    // Decoded icons are kept at most this many pixels wide and high (a 96-px
    // icon on a 2× screen); larger artwork is scaled down once when decoded.
    static constexpr int maximumPixelSide = 192;

    // The cache of the process (created on first use, on the main thread).
    static AppIconCache &shared();

    // Artwork addresses come from App Store answers: only a web address (http
    // or https, with a host) is fetched, never a local file, a resource of the
    // application or inline data. Screenshots follow the same rule.
    static bool isFetchable(const QUrl &url);

    // The decoded icon of `url` in memory; a null image when there is none.
    QImage memoryImage(const QUrl &url) const;
    bool hasFailed(const QUrl &url) const;
    bool isFetching(const QUrl &url) const;
    // Fetches the icon, from the disk cache when it holds the URL, else with one
    // GET; the fetch ends later (never inside this call) with iconLoaded or
    // iconFailed (at once for an address that is not fetchable). Does nothing
    // for a URL that is in memory, has failed or is being fetched already.
    void fetch(const QUrl &url);

    // Where the disk cache keeps the downloaded bytes.
    QString diskFolder() const;
    // The session and the disk cache, for other images of the App Store that
    // share the icons' disk cache (but not their memory or their failures).
    QNetworkAccessManager &session() const { return *m_session; }
    QNetworkDiskCache &diskCache() const { return *m_disk; }

    // Tests: forgets the memory, the failed URLs and the disk cache's contents.
    void resetForTesting();

signals:
    void iconLoaded(const QUrl &url, const QImage &image);
    void iconFailed(const QUrl &url);

private:
    AppIconCache();
    void lookUp(const QUrl &url);
    void download(const QUrl &url);
    void finished(const QUrl &url, QNetworkReply *reply);
    void fail(const QUrl &url);
    void store(const QUrl &url, const QImage &image);
    static QImage decode(const QByteArray &bytes);

    QCache<QUrl, QImage> m_memory;
    QSet<QUrl> m_failed;
    QSet<QUrl> m_fetching;
    QNetworkAccessManager *m_session;
    QNetworkDiskCache *m_disk;
};

// The icon one view shows. load() follows the view's URL: a known icon shows at
// once; an unknown one is fetched while the previous icon stays; a URL that
// failed changes nothing. Nothing is cleared but by an absent URL.
class AppIconLoader final : public QObject {
    Q_OBJECT
public:
    explicit AppIconLoader(QObject *parent = nullptr);

    const QImage &image() const { return m_image; }
    std::optional<QUrl> loadedURL() const { return m_loadedURL; }
    // The URL being fetched for this loader; none when nothing is awaited.
    std::optional<QUrl> pendingURL() const { return m_pending; }

    void load(const std::optional<QUrl> &url);
    // Stops waiting for a fetch (the view went away or changed its URL); the
    // fetch itself goes on for the cache and nothing is marked as failed.
    void cancel() { m_pending.reset(); }

signals:
    // `image` changed (never for an equal image).
    void imageChanged();

private:
    void setImage(const QImage &image);
    void loaded(const QUrl &url, const QImage &image);
    void failed(const QUrl &url);

    QImage m_image;
    std::optional<QUrl> m_loadedURL;
    std::optional<QUrl> m_pending;
};

class AppIconView : public QWidget {
    Q_OBJECT
public:
    // What the view draws now.
    enum class Content { icon, generated, glyph };

    AppIconView(std::optional<QUrl> url, qreal size, std::optional<qint64> adamID = std::nullopt,
                QWidget *parent = nullptr);

    std::optional<QUrl> url() const { return m_url; }
    // A new URL replaces the running fetch (while the view is shown).
    void setURL(const std::optional<QUrl> &url);
    std::optional<qint64> adamID() const { return m_adamID; }
    qreal iconSize() const { return m_size; }
    // A 1-px outline of this colour inside the rounded edge (the top-apps stack).
    void setBorder(std::optional<PaletteRole> border);
    std::optional<PaletteRole> border() const { return m_border; }

    AppIconLoader &loader() { return m_loader; }
    Content content() const;
    // The generated placeholder shown without an icon (also for an absent id).
    std::optional<GeneratedAppIcon> placeholder() const;

    // Draws an icon into `rect` as the view would, from what the cache knows
    // now, and asks the cache for an icon it does not have yet.
    static void paintIcon(QPainter &painter, const QRectF &rect, const std::optional<QUrl> &url,
                          std::optional<qint64> adamID, std::optional<PaletteRole> border = std::nullopt);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QImage shownImage() const;

    std::optional<QUrl> m_url;
    qreal m_size;
    std::optional<qint64> m_adamID;
    std::optional<PaletteRole> m_border;
    AppIconLoader m_loader;
};

} // namespace Vemra
