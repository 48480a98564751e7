/*
 * Shows app icons from web addresses, with fallbacks. AppIconCache is one object for the whole
 * application. fetch() marks a URL as in flight, reads the disk cache on the next event-loop turn,
 * and downloads on a miss. It then decodes and shrinks the bytes, keeps the image in memory, and
 * announces iconLoaded or iconFailed. A failed URL is not fetched again until resetForTesting.
 * AppIconLoader keeps one view's wanted URL and takes the matching signal. AppIconView loads while
 * visible and paints the image, a GeneratedAppIcon chosen from the adam id, or an app glyph,
 * clipped to a rounded square with an optional border.
 */
#include "Vemra/Views/Apps/AppIconView.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Symbols.h"

#include "Platform/AppPaths.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QTimer>

#include <array>
#include <cmath>

namespace Vemra {

namespace {

// One radius for the clip, the placeholder fill and the border, so all three line up.
constexpr qreal cornerRadius = 8;
// A download that stalls this long (30 s) is aborted through Qt's transfer timeout.
constexpr int transferTimeoutMs = 30'000;

QPainterPath roundedSquare(const QRectF &rect) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// The glyph of a placeholder: `symbol` at half the icon's side, centred.
void paintGlyph(QPainter &painter, const QRectF &rect, const QString &symbol) {
    // The glyph is sized from half the shorter side, e.g. a 40×40 icon asks for a 20-px glyph
    // through Symbols::pixelSize.
    const qreal side = std::min(rect.width(), rect.height());
    const int glyph = Symbols::pixelSize(side * 0.5);
    // The pixmap is rendered at the device pixel ratio so it stays sharp on dense screens; with no
    // device, the ratio is 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = Symbols::pixmap(symbol, glyph, Palette::color(PaletteRole::Ink), SymbolWeight::regular, ratio);
    // The glyph is centred: in a (0,0,40,40) rect, a 20-px glyph lands at (10,10,20,20).
    const QRectF target(rect.center().x() - glyph / 2.0, rect.center().y() - glyph / 2.0, glyph, glyph);
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

// The icon scaled to fit `rect` (aspect kept), cached as a pixmap per size.
void paintImage(QPainter &painter, const QRectF &rect, const QImage &image) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The aspect ratio is kept: a 100×50 image in a 40×40 rect fits as 40×20 and is centred with
    // 10 px above and below.
    QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    // The size in device pixels is at least 1 on each side; at ratio 2, the 40×20 fit becomes
    // 80×40.
    const QSize pixels(std::max(1, int(std::lround(fitted.width() * ratio))),
                       std::max(1, int(std::lround(fitted.height() * ratio))));
    // The key combines the image's cacheKey with the pixel size, so each image is scaled once per
    // size, and a different image never reuses another's pixmap.
    const QString key = QStringLiteral("vemra-app-icon:%1:%2x%3")
                            .arg(image.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        // IgnoreAspectRatio is harmless here because the pixel size already has the fitted aspect.
        pixmap = QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QPixmapCache::insert(key, pixmap);
    }
    const QRectF target(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

void paintContent(QPainter &painter, const QRectF &rect, const QImage &image, std::optional<qint64> adamID,
                  std::optional<PaletteRole> border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // IntersectClip keeps any clip the caller set and also rounds the image's corners.
    painter.setClipPath(roundedSquare(rect), Qt::IntersectClip);
    // The order of fallbacks is: the real image, then the icon generated from the adam id, then
    // the plain app glyph.
    if (!image.isNull()) {
        paintImage(painter, rect, image);
    } else if (adamID) {
        GeneratedAppIcon::forAdamID(*adamID).paint(painter, rect);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::AccentSoft));
        painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
        paintGlyph(painter, rect, QStringLiteral("app"));
    }
    if (border) {
        painter.setPen(QPen(Palette::color(*border), 1));
        painter.setBrush(Qt::NoBrush);
        // The rect is inset by half a pixel so the 1-px stroke lands on whole pixels inside the
        // clip; the radius shrinks to match.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    }
    painter.restore();
}

} // namespace

// ---- GeneratedAppIcon -------------------------------------------------------------

GeneratedAppIcon GeneratedAppIcon::forAdamID(qint64 adamID) {
    static const std::array<QString, 6> symbols = {
        QStringLiteral("camera"),       QStringLiteral("photo"),        QStringLiteral("sparkles"),
        QStringLiteral("circle.hexagongrid"), QStringLiteral("square.stack"), QStringLiteral("wand.and.stars")};
    // The magnitude in unsigned arithmetic: |INT64_MIN| does not fit a qint64.
    const quint64 n = adamID < 0 ? quint64(0) - quint64(adamID) : quint64(adamID);
    // An even magnitude gets AccentSoft and an odd one Border; the symbol cycles with n % 6. For
    // example, 7 and -7 both give Border with symbols[1], "photo".
    return {n % 2 == 0 ? PaletteRole::AccentSoft : PaletteRole::Border, symbols[n % 6]};
}

void GeneratedAppIcon::paint(QPainter &painter, const QRectF &rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(fill));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    paintGlyph(painter, rect, symbol);
    painter.restore();
}

// ---- AppIconCache -------------------------------------------------------------------

AppIconCache &AppIconCache::shared() {
    // The cache is created on first call and parented to the application object, which deletes it
    // at shutdown.
    static AppIconCache *instance = [] {
        auto *cache = new AppIconCache;
        cache->setParent(QCoreApplication::instance());
        return cache;
    }();
    return *instance;
}

AppIconCache::AppIconCache()
    : m_memory(memoryCount), m_session(new QNetworkAccessManager(this)), m_disk(new QNetworkDiskCache(this)) {
    // The disk cache lives in the generic cache location, under a folder named after the bundle
    // identifier, in its icons subfolder.
    m_disk->setCacheDirectory(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                  .filePath(QStringLiteral("%1/icons").arg(QLatin1String(Platform::AppPaths::bundleIdentifier))));
    m_disk->setMaximumCacheSize(diskBytes);
}

// Only absolute http or https addresses with a host are downloaded; a file path fails at once.
bool AppIconCache::isFetchable(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QImage AppIconCache::memoryImage(const QUrl &url) const {
    const QImage *image = m_memory.object(url);
    return image ? *image : QImage();
}

bool AppIconCache::hasFailed(const QUrl &url) const { return m_failed.contains(url); }

bool AppIconCache::isFetching(const QUrl &url) const { return m_fetching.contains(url); }

QString AppIconCache::diskFolder() const { return m_disk->cacheDirectory(); }

void AppIconCache::fetch(const QUrl &url) {
    // A URL that is in memory, has failed, or is in flight is not fetched again. An image evicted
    // by the memory limit can be fetched again.
    if (m_memory.contains(url) || m_failed.contains(url) || m_fetching.contains(url))
        return;
    m_fetching.insert(url);
    // The disk is read on the next turn of the event loop, never inside a paint.
    QTimer::singleShot(0, this, [this, url] { lookUp(url); });
}

void AppIconCache::lookUp(const QUrl &url) {
    if (!m_fetching.contains(url))
        return;   // reset meanwhile
    if (!isFetchable(url)) {
        qCInfo(Platform::Log::icons).noquote()
            << QStringLiteral("No usable icon at %1 (not a web address).").arg(url.toString());
        fail(url);
        return;
    }
    // Valid metadata means the disk holds bytes for this URL.
    if (m_disk->metaData(url).isValid()) {
        QByteArray bytes;
        if (QIODevice *stored = m_disk->data(url)) {
            bytes = stored->readAll();
            // The device from data() belongs to the caller, so it is deleted after reading.
            delete stored;
        }
        const QImage image = decode(bytes);
        if (!image.isNull()) {
            m_fetching.remove(url);
            store(url, image);
            emit iconLoaded(url, image);
            return;
        }
        m_disk->remove(url);   // unreadable bytes: ask again
    }
    download(url);
}

void AppIconCache::download(const QUrl &url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = m_session->get(request);
    // deleteLater keeps the reply valid through finished() and frees it afterwards.
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] {
        reply->deleteLater();
        finished(url, reply);
    });
}

void AppIconCache::finished(const QUrl &url, QNetworkReply *reply) {
    if (!m_fetching.contains(url))
        return;   // reset meanwhile
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // With no HTTP status and a cancel error, the URL leaves m_fetching without entering m_failed,
    // so a later fetch() tries again.
    if (!statusAttribute.isValid() && reply->error() == QNetworkReply::OperationCanceledError) {
        // Cancelled, not failed: a later fetch may try again.
        m_fetching.remove(url);
        return;
    }
    // A transport error with no status is final: the URL is marked failed.
    if (!statusAttribute.isValid() && reply->error() != QNetworkReply::NoError) {
        qCInfo(Platform::Log::icons).noquote() << QStringLiteral("Icon download failed: %1").arg(reply->errorString());
        fail(url);
        return;
    }
    // A reply that has a status (e.g. 404) goes on even if it also has an error; a missing status
    // with no error counts as 200.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 200;
    const QByteArray bytes = reply->readAll();
    // Any status outside 200–299 gives a null image and fails the URL, even when the body is an
    // image.
    const QImage image = status >= 200 && status <= 299 ? decode(bytes) : QImage();
    if (image.isNull()) {
        qCInfo(Platform::Log::icons).noquote()
            << QStringLiteral("No usable icon at %1 (status %2).").arg(url.toString(), QString::number(status));
        fail(url);
        return;
    }
    // The original bytes are stored, not the decoded image, so a later lookUp decodes them again.
    // If prepare() gives no device, nothing is written, but the image is still used.
    QNetworkCacheMetaData metaData;
    metaData.setUrl(url);
    metaData.setSaveToDisk(true);
    metaData.setLastModified(QDateTime::currentDateTimeUtc());
    if (QIODevice *device = m_disk->prepare(metaData)) {
        device->write(bytes);
        m_disk->insert(device);
    }
    // m_fetching is cleared before the signal, so handlers already see isFetching() as false.
    m_fetching.remove(url);
    store(url, image);
    emit iconLoaded(url, image);
}

void AppIconCache::fail(const QUrl &url) {
    m_fetching.remove(url);
    m_failed.insert(url);
    emit iconFailed(url);
}

// Each image costs 1, so memoryCount caps how many images are kept; QCache owns the copy and
// deletes evicted ones.
void AppIconCache::store(const QUrl &url, const QImage &image) { m_memory.insert(url, new QImage(image), 1); }

QImage AppIconCache::decode(const QByteArray &bytes) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return image;
    // Images larger than maximumPixelSide on either side are shrunk to fit inside it, keeping
    // their aspect.
    if (image.width() > maximumPixelSide || image.height() > maximumPixelSide)
        image = image.scaled(maximumPixelSide, maximumPixelSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The premultiplied ARGB format is the one QPainter draws fastest.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void AppIconCache::resetForTesting() {
    // m_fetching is cleared first, so the aborted replies' finished() calls return early instead
    // of marking failures.
    m_fetching.clear();
    for (QNetworkReply *reply : findChildren<QNetworkReply *>())
        reply->abort();
    m_memory.clear();
    m_failed.clear();
    m_disk->clear();
}

// ---- AppIconLoader ------------------------------------------------------------------

AppIconLoader::AppIconLoader(QObject *parent) : QObject(parent) {
    AppIconCache &cache = AppIconCache::shared();
    // Every loader hears every URL's signals and keeps only the one matching its pending URL.
    connect(&cache, &AppIconCache::iconLoaded, this, &AppIconLoader::loaded);
    connect(&cache, &AppIconCache::iconFailed, this, &AppIconLoader::failed);
}

void AppIconLoader::load(const std::optional<QUrl> &url) {
    // A new load drops any earlier wait, so a late signal for the previous URL is ignored.
    m_pending.reset();
    if (!url) {
        setImage(QImage());
        m_loadedURL.reset();
        return;
    }
    // The same URL is already shown, so there is nothing to do.
    if (url == m_loadedURL && !m_image.isNull())
        return;
    AppIconCache &cache = AppIconCache::shared();
    const QImage known = cache.memoryImage(*url);
    if (!known.isNull()) {
        setImage(known);
        m_loadedURL = url;
        return;
    }
    // A failed URL is not requested again, and no wait is set.
    if (cache.hasFailed(*url))
        return;
    // The answer arrives later, through loaded() or failed(), matched against m_pending.
    m_pending = url;
    cache.fetch(*url);
}

void AppIconLoader::setImage(const QImage &image) {
    // Comparing cacheKey avoids a redundant imageChanged; two null images count as equal.
    if (image.cacheKey() == m_image.cacheKey() || (image.isNull() && m_image.isNull()))
        return;
    m_image = image;
    emit imageChanged();
}

void AppIconLoader::loaded(const QUrl &url, const QImage &image) {
    // Signals for other URLs, or for a wait that was dropped, are ignored.
    if (m_pending != url)
        return;
    m_pending.reset();
    setImage(image);
    m_loadedURL = url;
}

void AppIconLoader::failed(const QUrl &url) {
    if (m_pending == url)
        m_pending.reset();
}

// ---- AppIconView --------------------------------------------------------------------

AppIconView::AppIconView(std::optional<QUrl> url, qreal size, std::optional<qint64> adamID, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_size(size), m_adamID(adamID) {
    // The widget is fixed to a square of ceil(size), e.g. 28.5 gives 29×29. The translucent
    // background lets whatever is behind show past the rounded corners.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_loader, &AppIconLoader::imageChanged, this, qOverload<>(&QWidget::update));
    // The view repaints on a scheme change, so the border and placeholder colours follow the
    // palette.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void AppIconView::setURL(const std::optional<QUrl> &url) {
    if (url == m_url)
        return;
    m_url = url;
    // Only a visible view loads; a hidden one drops its wait and loads again in showEvent.
    if (isVisible())
        m_loader.load(m_url);
    else
        m_loader.cancel();
    update();
}

void AppIconView::setBorder(std::optional<PaletteRole> border) {
    m_border = border;
    update();
}

// The loader's image comes first, then the memory cache directly, which covers a URL loaded by
// another view.
QImage AppIconView::shownImage() const {
    if (!m_loader.image().isNull())
        return m_loader.image();
    if (m_url)
        return AppIconCache::shared().memoryImage(*m_url);
    return {};
}

AppIconView::Content AppIconView::content() const {
    if (!shownImage().isNull())
        return Content::icon;
    return m_adamID ? Content::generated : Content::glyph;
}

std::optional<GeneratedAppIcon> AppIconView::placeholder() const {
    if (content() == Content::icon)
        return std::nullopt;
    if (m_adamID)
        return GeneratedAppIcon::forAdamID(*m_adamID);
    // This is the same plain fallback that paintContent draws when there is neither an image nor
    // an adam id.
    return GeneratedAppIcon{PaletteRole::AccentSoft, QStringLiteral("app")};
}

// Draws without a widget, from memory only. A miss starts a fetch and paints the fallback for this
// call.
void AppIconView::paintIcon(QPainter &painter, const QRectF &rect, const std::optional<QUrl> &url,
                            std::optional<qint64> adamID, std::optional<PaletteRole> border) {
    QImage image;
    if (url) {
        AppIconCache &cache = AppIconCache::shared();
        image = cache.memoryImage(*url);
        if (image.isNull())
            cache.fetch(*url);
    }
    paintContent(painter, rect, image, adamID, border);
}

QSize AppIconView::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void AppIconView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The square of m_size is centred in the widget, even when the widget is larger.
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintContent(painter, square, shownImage(), m_adamID, m_border);
}

void AppIconView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Loading starts each time the view is shown.
    m_loader.load(m_url);
}

void AppIconView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Hiding drops the loader's wait, and setURL then only records the URL until the next show.
    m_loader.cancel();
}

} // namespace Vemra
