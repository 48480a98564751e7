/*
 * Loads one screenshot and paints it in one of three phases. The constructor defers start() to the
 * event loop. start() either fails a non-web address at once, decodes bytes already in the shared
 * disk cache, or sends a GET whose finished() decodes the reply and stores good bytes on disk.
 * setImage() is the one place that turns bytes into m_image and sets loaded or failed, hiding the
 * spinner and asking for a new size. phaseChanged follows each outcome.
 */
#include "Vemra/Views/Competitors/ScreenshotTile.h"

#include "Vemra/Views/Components/ActivitySpinner.h"
#include "Vemra/Views/Apps/AppIconView.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Platform/Log.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace Vemra {

namespace {
// A transfer that makes no progress for 30 s is cut off and reaches finished() as a failure.
constexpr int transferTimeoutMs = 30'000;
// Decoded at most twice the shown height (a 2× screen), whatever the artwork's size.
constexpr int decodedHeight = 2 * ScreenshotTile::tileHeight;
} // namespace

ScreenshotTile::ScreenshotTile(QUrl url, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_spinner(new ActivitySpinner(16, this)) {
    setObjectName(QStringLiteral("screenshot"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Screenshot"));
    // Centres the 16-px spinner in the placeholder box, at (146 − 16) / 2 = 65 across and (260 −
    // 16) / 2 = 122 down.
    m_spinner->move((placeholderWidth - m_spinner->sizeHint().width()) / 2, (tileHeight - m_spinner->sizeHint().height()) / 2);
    // paintEvent() reads the palette colours, so a repaint is enough to follow a scheme change.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    // The disk is read on the next turn of the event loop, never while the strip is built.
    QTimer::singleShot(0, this, &ScreenshotTile::start);
}

ScreenshotTile::~ScreenshotTile() {
    // A transfer still running when the tile goes is aborted; m_reply is a QPointer, so it is null
    // once the reply has been deleted.
    if (m_reply)
        m_reply->abort();
}

QSize ScreenshotTile::sizeHint() const {
    // The placeholder box holds until an image is decoded. Then the width follows the aspect ratio
    // at 260 high: a 240 × 520 image gives 240 × 260 / 520 = 120. It is never below 1 px.
    if (m_phase != Phase::loaded || m_image.isNull())
        return {placeholderWidth, tileHeight};
    const qreal width = qreal(m_image.width()) * tileHeight / std::max(1, m_image.height());
    return {std::max(1, int(std::lround(width))), tileHeight};
}

void ScreenshotTile::start() {
    if (!AppIconCache::isFetchable(m_url)) {
        qCInfo(Platform::Log::icons).noquote()
            << QStringLiteral("No usable screenshot at %1 (not a web address).").arg(m_url.toString());
        m_phase = Phase::failed;
        m_spinner->setVisible(false);
        update();
        emit phaseChanged(m_phase);
        return;
    }
    QNetworkDiskCache &disk = AppIconCache::shared().diskCache();
    if (disk.metaData(m_url).isValid()) {
        QByteArray bytes;
        if (QIODevice *stored = disk.data(m_url)) {
            bytes = stored->readAll();
            delete stored;
        }
        setImage(bytes);
        if (m_phase == Phase::loaded) {
            emit phaseChanged(m_phase);
            return;
        }
        disk.remove(m_url);   // unreadable bytes: ask again
        m_phase = Phase::loading;
    }
    QNetworkRequest request(m_url);
    request.setTransferTimeout(transferTimeoutMs);
    m_reply = AppIconCache::shared().session().get(request);
    QNetworkReply *reply = m_reply;
    // The reply is captured by value because the QPointer m_reply is cleared when the reply dies.
    // deleteLater() frees it only on a later turn of the event loop, so finished() can still read
    // it.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        finished(reply);
    });
}

void ScreenshotTile::finished(QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QByteArray bytes;
    // When there is an HTTP status, only 2xx bytes are kept, so an error page is never decoded or
    // cached. Without a status, the reply's own error decides. Dropped bytes leave setImage() to
    // fail.
    if (status.isValid() ? (status.toInt() >= 200 && status.toInt() <= 299) : reply->error() == QNetworkReply::NoError)
        bytes = reply->readAll();
    setImage(bytes);
    if (m_phase == Phase::loaded) {
        QNetworkCacheMetaData metaData;
        metaData.setUrl(m_url);
        metaData.setSaveToDisk(true);
        metaData.setLastModified(QDateTime::currentDateTimeUtc());
        QNetworkDiskCache &disk = AppIconCache::shared().diskCache();
        // prepare() may give no device, and then nothing is cached.
        if (QIODevice *device = disk.prepare(metaData)) {
            device->write(bytes);
            disk.insert(device);
        }
    } else {
        qCInfo(Platform::Log::icons).noquote()
            << QStringLiteral("No usable screenshot at %1 (%2).").arg(m_url.toString(), reply->errorString());
        m_phase = Phase::failed;
    }
    emit phaseChanged(m_phase);
}

void ScreenshotTile::setImage(QByteArray bytes) {
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The header gives the size before decoding, so a tall image is decoded straight to 520 high:
    // 1242 × 2688 becomes round(1242 × 520 / 2688) = 240 × 520. Shorter images keep their size.
    if (size.isValid() && size.height() > decodedHeight)
        reader.setScaledSize(QSize(std::max(1, int(std::lround(qreal(size.width()) * decodedHeight / size.height()))),
                                   decodedHeight));
    // Empty bytes, as a failed reply leaves, fail without asking the reader.
    const QImage image = bytes.isEmpty() ? QImage() : reader.read();
    if (image.isNull()) {
        m_phase = Phase::failed;
    } else {
        m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_phase = Phase::loaded;
    }
    m_spinner->setVisible(false);
    updateGeometry();
    update();
}

void ScreenshotTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF shape = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(shape, radius, radius);
    painter.setClipPath(clip);
    if (m_phase == Phase::loaded) {
        painter.drawImage(shape, m_image);
        // The outline is drawn unclipped and inset by half a pixel, so the 1-px stroke sits just
        // inside the edge, with its radius shrunk alike.
        painter.setClipping(false);
        painter.setPen(QPen(withOpacity(Palette::color(PaletteRole::Border), 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        return;
    }
    painter.fillRect(shape, Palette::color(PaletteRole::Base));
    if (m_phase == Phase::loading)
        return;   // the spinner turns in the middle
    const int side = Symbols::pixelSize(13);
    const QFontMetrics metrics(TypeScale::caption());
    // Centres the symbol, the 4-px gap and the caption line as one block.
    const int top = (height() - side - 4 - metrics.height()) / 2;
    Symbols::paint(painter, QRectF((width() - side) / 2.0, top, side, side), QStringLiteral("photo"),
                   Palette::color(PaletteRole::Muted));
    painter.setFont(TypeScale::caption());
    painter.setPen(Palette::color(PaletteRole::Muted));
    painter.drawText(QRect(0, top + side + 4, width(), metrics.height()), Qt::AlignHCenter, tr("Failed to load"));
}

} // namespace Vemra
