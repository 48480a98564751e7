#pragma once
// One screenshot of a competitor's listing in the inspector's strip, loaded
// from its address. The bytes come from, and go into, the network disk cache
// that app icons use; the tile keeps its image itself (screenshots share
// neither the icons' memory cache nor their list of addresses that failed, so
// a new tile tries an address again). Only a web address is fetched
// (AppIconCache::isFetchable); any other address fails at once.
//
//   loading   a progress indicator in a 146 × 260 box
//   loaded    the image scaled to 260 high (its width follows), a 1-px Border
//             outline at 60 % inside its rounded edge
//   failed    the "photo" symbol over "Failed to load" (11, Muted) in a
//             146 × 260 box
// The boxes are filled with Base, as every block set off inside a card (the
// card itself lies on Surface).
// Every phase is clipped to a rounded rectangle of radius 12.
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkReply;

namespace Vemra {

class ActivitySpinner;

class ScreenshotTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileHeight = 260;
    static constexpr int placeholderWidth = 146;
    static constexpr int radius = 12;

    enum class Phase { loading, loaded, failed };

    explicit ScreenshotTile(QUrl url, QWidget *parent = nullptr);
    ~ScreenshotTile() override;

    const QUrl &url() const { return m_url; }
    Phase phase() const { return m_phase; }
    const QImage &image() const { return m_image; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void phaseChanged(Vemra::ScreenshotTile::Phase phase);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void finished(QNetworkReply *reply);
    void setImage(QByteArray bytes);

    QUrl m_url;
    Phase m_phase = Phase::loading;
    QImage m_image;
    ActivitySpinner *m_spinner;
    QPointer<QNetworkReply> m_reply;
};

} // namespace Vemra
