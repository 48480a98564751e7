/*
 * Tests for app icons and the placeholders shown in their place: a placeholder derived from an App
 * Store id, and a shared cache that downloads each web URL once. The cache keeps images in memory
 * and on disk and remembers failed URLs for the process. Views and table painting draw from that
 * cache. The fixture resets the shared cache around each test and serves fixed routes from a local
 * fake HTTP server; settle waits on the cache's loaded or failed signal for one URL. Request
 * counts on the server show whether the cache asked again.
 */
#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Competitors/ScreenshotTile.h"

#include "../ViewTestSupport.h"

#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <limits>

using namespace Vemra;
using TestSupport::HttpResponse;

namespace {

// Encoded PNG of a one-color square, 64 pixels by default.
QByteArray pngBytes(QColor color, int side = 64) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AppIconTest : public ViewTest::ViewFixture {
protected:
    // Resetting the shared cache here and in TearDown keeps images, failures and running fetches
    // from leaking between tests.
    void SetUp() override {
        ViewFixture::SetUp();
        cache.resetForTesting();
        server.route("/red.png", [](const auto &) { return HttpResponse::ok(pngBytes(Qt::red), "image/png"); });
        server.route("/blue.png", [](const auto &) { return HttpResponse::ok(pngBytes(Qt::blue), "image/png"); });
        server.route("/missing.png", [](const auto &) { return HttpResponse::withStatus(404); });
        server.route("/text.png", [](const auto &) { return HttpResponse::ok("<html>no icon</html>", "text/html"); });
        // A response that closes the connection without an answer, for a transport failure.
        server.route("/closed.png", [](const auto &) {
            HttpResponse response;
            response.delivery = HttpResponse::Delivery::close;
            return response;
        });
        // Never answers, which keeps a fetch running.
        server.route("/slow.png", [](const auto &) { return HttpResponse::hang(); });
    }
    void TearDown() override {
        cache.resetForTesting();
        ViewFixture::TearDown();
    }

    QUrl url(const QString &path) const { return server.baseUrl().resolved(QUrl(path)); }
    int requests(const QString &path) const { return int(server.requests(path).size()); }
    // Waits (on the event loop) until the cache has settled `url`.
    bool settle(const QUrl &target) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto quitFor = [&](const QUrl &done) {
            if (done == target)
                loop.quit();
        };
        // The connections use the loop as their context, so they go away when settle returns.
        QObject::connect(&cache, &AppIconCache::iconLoaded, &loop, [&](const QUrl &done, const QImage &) { quitFor(done); });
        QObject::connect(&cache, &AppIconCache::iconFailed, &loop, quitFor);
        if (cache.isFetching(target)) {
            timeout.start(5000);
            loop.exec();
        }
        return !cache.isFetching(target);
    }

    AppIconCache &cache = AppIconCache::shared();
    TestSupport::FakeHttpServer server;
    TestSupport::LogCapture logs;
};

} // namespace

// Fill follows the parity of |id|: even is AccentSoft, odd is Border. The symbol cycles with |id|
// mod 6, e.g. 7 is odd and 1 mod 6, giving Border and "photo"; -4 gives 4, so AccentSoft and
// "square.stack".
TEST(GeneratedAppIcon, ThePlaceholderFollowsTheIdsMagnitude) {
    struct Case { qint64 id; PaletteRole fill; const char *symbol; };
    const Case cases[] = {
        {0, PaletteRole::AccentSoft, "camera"},
        {7, PaletteRole::Border, "photo"},
        {-12, PaletteRole::AccentSoft, "camera"},
        {2, PaletteRole::AccentSoft, "sparkles"},
        {3, PaletteRole::Border, "circle.hexagongrid"},
        {-4, PaletteRole::AccentSoft, "square.stack"},
        {5, PaletteRole::Border, "wand.and.stars"},
        {6, PaletteRole::AccentSoft, "camera"},
        // |INT64_MIN| = 2^63: even, and 2 mod 6.
        {std::numeric_limits<qint64>::min(), PaletteRole::AccentSoft, "sparkles"},
        {std::numeric_limits<qint64>::max(), PaletteRole::Border, "photo"},
    };
    for (const Case &c : cases) {
        const auto icon = GeneratedAppIcon::forAdamID(c.id);
        EXPECT_EQ(icon.fill, c.fill) << c.id;
        EXPECT_EQ(icon.symbol, c.symbol) << c.id;
    }
}

// Without a URL, a view with no id shows the fixed "app" glyph on AccentSoft, and one with id 7
// shows the generated placeholder.
TEST_F(AppIconTest, WithoutAUrlThePlaceholderShowsAndNothingIsAsked) {
    AppIconView glyph(std::nullopt, 32);
    AppIconView generated(std::nullopt, 32, 7);
    showWindow(glyph);
    showWindow(generated);
    EXPECT_EQ(glyph.content(), AppIconView::Content::glyph);
    EXPECT_EQ(glyph.placeholder(), (GeneratedAppIcon{PaletteRole::AccentSoft, "app"}));
    EXPECT_EQ(generated.content(), AppIconView::Content::generated);
    EXPECT_EQ(generated.placeholder(), GeneratedAppIcon::forAdamID(7));
    EXPECT_EQ(glyph.size(), QSize(32, 32));
    // The fills, away from the glyph and inside the rounded corner.
    EXPECT_TRUE(ViewTest::colorNear(ViewTest::pixel(glyph, {4, 16}), Palette::color(PaletteRole::AccentSoft)));
    EXPECT_TRUE(ViewTest::colorNear(ViewTest::pixel(generated, {4, 16}), Palette::color(PaletteRole::Border)));
    // No URL means no request at all.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AppIconTest, OneRequestPerUrlForViewsShownOneAfterAnother) {
    const QUrl red = url("/red.png");
    {
        AppIconView first(red, 32, 7);
        showWindow(first);
        EXPECT_EQ(first.content(), AppIconView::Content::generated);   // while it downloads
        ASSERT_TRUE(settle(red));
        EXPECT_EQ(first.content(), AppIconView::Content::icon);
        EXPECT_EQ(first.loader().loadedURL(), red);
        EXPECT_TRUE(ViewTest::colorNear(ViewTest::pixel(first, {16, 16}), Qt::red));
    }
    // A later view shows the icon at once, from memory, before its load has run.
    AppIconView second(red, 24);
    // Checked before showing, so the memory image is taken when the view is constructed.
    EXPECT_EQ(second.content(), AppIconView::Content::icon);
    showWindow(second);
    EXPECT_EQ(second.loader().loadedURL(), red);
    EXPECT_EQ(requests("/red.png"), 1);

    // Views that want the same icon at the same time share one download.
    const QUrl blue = url("/blue.png");
    // Three views at two sizes: the download is keyed by URL, not by size.
    AppIconView a(blue, 24), b(blue, 24), c(blue, 18);
    showWindow(a);
    showWindow(b);
    showWindow(c);
    ASSERT_TRUE(settle(blue));
    EXPECT_EQ(a.content(), AppIconView::Content::icon);
    EXPECT_EQ(c.content(), AppIconView::Content::icon);
    EXPECT_EQ(requests("/blue.png"), 1);
}

TEST_F(AppIconTest, AnIconThatLeftMemoryComesBackFromTheDiskCache) {
    const QUrl red = url("/red.png");
    {
        AppIconView first(red, 32);
        showWindow(first);
        ASSERT_TRUE(settle(red));
    }
    // 200 other icons push it out of memory.
    for (int i = 0; i < AppIconCache::memoryCount; ++i) {
        // Each filler icon gets its own route and is fetched straight from the cache.
        const QUrl other = url(QStringLiteral("/other-%1.png").arg(i));
        server.route(other.path(), [](const auto &) { return HttpResponse::ok(pngBytes(Qt::green, 8), "image/png"); });
        cache.fetch(other);
        ASSERT_TRUE(settle(other));
    }
    // A null memory image shows red was pushed out by memoryCount newer entries.
    EXPECT_TRUE(cache.memoryImage(red).isNull());
    AppIconView again(red, 32);
    // Out of memory and without an id, the view starts on the glyph until the disk copy is read.
    EXPECT_EQ(again.content(), AppIconView::Content::glyph);
    showWindow(again);
    ASSERT_TRUE(settle(red));
    EXPECT_EQ(again.content(), AppIconView::Content::icon);
    // Still one server request: the second image came from disk.
    EXPECT_EQ(requests("/red.png"), 1);
    EXPECT_TRUE(QDir(cache.diskFolder()).exists());
}

TEST_F(AppIconTest, AFailedUrlIsNeverAskedAgainInTheProcess) {
    QTemporaryDir dir;
    const QString notAnImage = dir.filePath("icon.png");
    {
        QFile file(notAnImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image");
    }
    struct Case { QUrl url; QString path; QString logLine; };
    const Case cases[] = {
        {url("/missing.png"), "/missing.png",
         QStringLiteral("No usable icon at %1 (status 404).").arg(url("/missing.png").toString())},
        {url("/text.png"), "/text.png",
         QStringLiteral("No usable icon at %1 (status 200).").arg(url("/text.png").toString())},
        // A local file is not even read.
        {QUrl::fromLocalFile(notAnImage), QString(),
         QStringLiteral("No usable icon at %1 (not a web address).").arg(QUrl::fromLocalFile(notAnImage).toString())},
        {url("/closed.png"), "/closed.png", QStringLiteral("Icon download failed: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        logs.clear();
        {
            AppIconView view(c.url, 32, 7);
            showWindow(view);
            ASSERT_TRUE(settle(c.url));
            EXPECT_TRUE(cache.hasFailed(c.url));
            EXPECT_EQ(view.content(), AppIconView::Content::generated);
            EXPECT_EQ(view.loader().pendingURL(), std::nullopt);
        }
        const QStringList lines = logs.texts("icons");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(c.logLine)) << lines[0].toStdString();
        EXPECT_EQ(logs.lines("icons")[0].level, QtInfoMsg);

        // Another view, and the cache asked directly: no further request.
        const int asked = c.path.isEmpty() ? 0 : requests(c.path);
        AppIconView other(c.url, 24);
        showWindow(other);
        cache.fetch(c.url);
        EXPECT_FALSE(cache.isFetching(c.url));
        // An icon asked for after it arrives: a request for the failed one would have come before.
        const QUrl after = url(QStringLiteral("/blue.png?after=%1").arg(&c - cases));
        cache.fetch(after);
        ASSERT_TRUE(settle(after));
        if (!c.path.isEmpty()) {
            EXPECT_EQ(requests(c.path), asked);
        }
        // Still one line: each failed URL is logged once.
        EXPECT_EQ(logs.texts("icons").size(), 1);
    }
}

// Artwork addresses come from App Store answers: only web addresses are
// fetched, never a local file, a resource of the application or inline data.
TEST_F(AppIconTest, OnlyWebAddressesAreFetchedForIconsAndScreenshots) {
    QTemporaryDir dir;
    const QString file = dir.filePath("icon.png");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pngBytes(Qt::green));
    }
    struct Case { QUrl url; bool fetched; };
    const Case cases[] = {
        {url("/red.png"), true},
        {QUrl(url("/blue.png").toString().replace("http:", "HTTP:")), true},
        {QUrl::fromLocalFile(file), false},
        {QUrl("file://" + file), false},
        {QUrl("qrc:/vemra/Icons/arrow-down.svg"), false},
        {QUrl("data:image/png;base64," + QString::fromLatin1(pngBytes(Qt::green).toBase64())), false},
        {QUrl("ftp://127.0.0.1/red.png"), false},
        {QUrl("http:/red.png"), false},   // no host
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().left(60).toStdString());
        EXPECT_EQ(AppIconCache::isFetchable(c.url), c.fetched);
        AppIconView view(c.url, 32, 7);
        showWindow(view);
        ASSERT_TRUE(settle(c.url));
        EXPECT_EQ(view.content(), c.fetched ? AppIconView::Content::icon : AppIconView::Content::generated);

        ScreenshotTile tile(c.url);
        // Screenshot tiles follow the same rule, shown by whether they end loaded or failed.
        ASSERT_TRUE(TestSupport::spinUntil([&] { return tile.phase() != ScreenshotTile::Phase::loading; }));
        EXPECT_EQ(tile.phase(), c.fetched ? ScreenshotTile::Phase::loaded : ScreenshotTile::Phase::failed);
    }
    // A real-looking https address passes the check; the static test makes no request.
    EXPECT_TRUE(AppIconCache::isFetchable(QUrl("https://is1-ssl.mzstatic.com/image/thumb/icon.png")));
}

TEST_F(AppIconTest, ANewUrlReplacesTheWaitButNotTheShownIcon) {
    const QUrl red = url("/red.png"), slow = url("/slow.png"), missing = url("/missing.png");
    AppIconView view(red, 32);
    showWindow(view);
    ASSERT_TRUE(settle(red));

    // While the new icon downloads, and after it failed, the old one stays.
    view.setURL(missing);
    EXPECT_EQ(view.loader().pendingURL(), missing);
    ASSERT_TRUE(settle(missing));
    EXPECT_EQ(view.content(), AppIconView::Content::icon);
    EXPECT_EQ(view.loader().loadedURL(), red);

    // A URL left while its download runs is not marked failed, and its late
    // answer does not replace what the view shows now.
    view.setURL(slow);
    // Waits until the server has seen the slow request, so the URL is left while its download
    // runs.
    ASSERT_TRUE(server.waitForRequests(int(server.requests().size()) + 1));
    view.setURL(red);
    EXPECT_EQ(view.loader().pendingURL(), std::nullopt);
    EXPECT_EQ(view.loader().loadedURL(), red);
    EXPECT_FALSE(cache.hasFailed(slow));

    // Hiding the view stops its wait; an absent URL clears the icon.
    view.setURL(url("/blue.png"));
    // Hiding ends the wait on blue.
    view.hide();
    EXPECT_EQ(view.loader().pendingURL(), std::nullopt);
    view.show();
    view.setURL(std::nullopt);
    // An absent URL clears the image as well as the loaded URL.
    EXPECT_TRUE(view.loader().image().isNull());
    EXPECT_EQ(view.loader().loadedURL(), std::nullopt);
    EXPECT_EQ(view.content(), AppIconView::Content::glyph);
}

// The first call finds nothing cached, so it paints the Border fill of id 7's placeholder and
// starts a fetch. After the fetch settles, the same call paints the red image with a Brass edge,
// checked on the top border.
TEST_F(AppIconTest, TablesPaintWhatIsKnownAndAskForTheRest) {
    const QUrl red = url("/red.png");
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        AppIconView::paintIcon(painter, QRectF(4, 4, 32, 32), red, 7);
    }
    EXPECT_TRUE(ViewTest::colorNear(canvas.pixelColor(8, 20), Palette::color(PaletteRole::Border)));
    EXPECT_TRUE(cache.isFetching(red));
    ASSERT_TRUE(settle(red));
    {
        QPainter painter(&canvas);
        AppIconView::paintIcon(painter, QRectF(4, 4, 32, 32), red, 7, PaletteRole::Brass);
    }
    EXPECT_TRUE(ViewTest::colorNear(canvas.pixelColor(20, 20), Qt::red));
    // A wider tolerance, since this pixel lies on the drawn edge.
    EXPECT_TRUE(ViewTest::colorNear(canvas.pixelColor(20, 4), Palette::color(PaletteRole::Brass), 40));
    EXPECT_EQ(requests("/red.png"), 1);
}
