/*
 * Maps symbol names to SVG files of an icon set and draws them in any colour and stroke weight.
 * paint() looks a name up in a table sorted by name, falling back to a question-mark symbol and
 * logging each unknown name once. paintCached() then either copies a rasterised image from a
 * byte-limited cache or calls paintEntry(), which rewrites the SVG's root element for colour and
 * stroke width and renders it with QSvgRenderer. Filled entries fill the first shape and cut the
 * remaining shapes out of it on an offscreen layer. pixmap() and icon() build on paint(); the icon
 * engine reads the palette colour at each paint.
 */
#include "Vemra/Views/Look/Symbols.h"

#include "Vemra/Views/Look/Appearance.h"

#include "Platform/Log.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace Vemra::Symbols {

namespace {

// Drawn in place of any name missing from the table; if it were missing too, paint() would draw
// nothing.
const QString fallbackName = QStringLiteral("questionmark.circle");

// Several names may share a file (badge-check.svg); `true` marks a filled variant and the last
// number is a rotation in degrees, so arrowtriangle.down.fill is triangle.svg filled and turned by
// 180.
std::vector<SymbolEntry> makeTable() {
    std::vector<SymbolEntry> entries = {
        {QStringLiteral("app"), QStringLiteral("layout-grid.svg")},
        {QStringLiteral("app.badge.checkmark"), QStringLiteral("badge-check.svg")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("rotate-cw.svg")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow-down.svg")},
        {QStringLiteral("arrow.down.right"), QStringLiteral("arrow-down-right.svg")},
        {QStringLiteral("arrow.right.circle"), QStringLiteral("circle-arrow-right.svg")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up.svg")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right.svg")},
        {QStringLiteral("arrowtriangle.down.fill"), QStringLiteral("triangle.svg"), true, 180},
        {QStringLiteral("arrowtriangle.up.fill"), QStringLiteral("triangle.svg"), true, 0},
        {QStringLiteral("bell.badge"), QStringLiteral("bell-dot.svg")},
        {QStringLiteral("binoculars"), QStringLiteral("binoculars.svg")},
        {QStringLiteral("bolt"), QStringLiteral("zap.svg")},
        {QStringLiteral("camera"), QStringLiteral("camera.svg")},
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("file-chart-column.svg")},
        {QStringLiteral("chart.bar.xaxis"), QStringLiteral("chart-column.svg")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("chart-line.svg")},
        {QStringLiteral("chart.xyaxis.line"), QStringLiteral("chart-spline.svg")},
        {QStringLiteral("checklist"), QStringLiteral("list-checks.svg")},
        {QStringLiteral("checkmark"), QStringLiteral("check.svg")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("circle-check.svg")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("badge-check.svg")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down.svg")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right.svg")},
        {QStringLiteral("circle.fill"), QStringLiteral("circle.svg"), true, 0},
        {QStringLiteral("circle.hexagongrid"), QStringLiteral("hexagon.svg")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history.svg")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("file-search.svg")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis.svg")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("circle-ellipsis.svg")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("triangle-alert.svg")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("triangle-alert.svg"), true, 0},
        {QStringLiteral("gearshape"), QStringLiteral("settings.svg")},
        {QStringLiteral("globe"), QStringLiteral("globe.svg")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb.svg")},
        {QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("list-filter.svg")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search.svg")},
        {QStringLiteral("minus"), QStringLiteral("minus.svg")},
        {QStringLiteral("minus.circle"), QStringLiteral("circle-minus.svg")},
        {QStringLiteral("person.2"), QStringLiteral("users.svg")},
        {QStringLiteral("photo"), QStringLiteral("image.svg")},
        {QStringLiteral("photo.stack"), QStringLiteral("images.svg")},
        {QStringLiteral("plus"), QStringLiteral("plus.svg")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("circle-plus.svg"), true, 0},
        {QStringLiteral("questionmark.circle"), QStringLiteral("circle-question-mark.svg")},
        {QStringLiteral("scissors"), QStringLiteral("scissors.svg")},
        {QStringLiteral("sidebar.left"), QStringLiteral("panel-left.svg")},
        {QStringLiteral("sidebar.trailing"), QStringLiteral("panel-right.svg")},
        {QStringLiteral("sparkle.magnifyingglass"), QStringLiteral("search-sparkles.svg")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles.svg")},
        {QStringLiteral("square.stack"), QStringLiteral("square-stack.svg")},
        {QStringLiteral("square.stack.3d.up.slash"), QStringLiteral("copy-slash.svg")},
        {QStringLiteral("star.fill"), QStringLiteral("star.svg"), true, 0},
        {QStringLiteral("star.slash"), QStringLiteral("star-off.svg")},
        {QStringLiteral("text.alignleft"), QStringLiteral("text-align-start.svg")},
        {QStringLiteral("text.append"), QStringLiteral("list-plus.svg")},
        {QStringLiteral("text.badge.checkmark"), QStringLiteral("list-check.svg")},
        {QStringLiteral("text.magnifyingglass"), QStringLiteral("text-search.svg")},
        {QStringLiteral("textformat"), QStringLiteral("type.svg")},
        {QStringLiteral("tray.full"), QStringLiteral("inbox.svg")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("wand-sparkles.svg")},
        {QStringLiteral("waveform.slash"), QStringLiteral("audio-lines-off.svg")},
        {QStringLiteral("xmark"), QStringLiteral("x.svg")},
    };
    // Sorted by name so that entry() can binary-search with lower_bound; the literal order above
    // does not have to be sorted.
    std::sort(entries.begin(), entries.end(), [](const SymbolEntry &a, const SymbolEntry &b) { return a.name < b.name; });
    return entries;
}

// Stroke widths in the icons' 24-unit grid, replacing the set's default of 2.
QString strokeWidth(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::light: return QStringLiteral("1.5");
    case SymbolWeight::regular: return QStringLiteral("2");
    case SymbolWeight::medium: return QStringLiteral("2.25");
    case SymbolWeight::semibold: return QStringLiteral("2.5");
    case SymbolWeight::bold: return QStringLiteral("2.75");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("2");
}

// The SVG text of a file, read once.
const QByteArray &svgSource(const QString &file) {
    // Keyed by file name and never evicted; a file that can't be opened is stored as an empty
    // array, so it is not tried again.
    static QHash<QString, QByteArray> sources;
    auto found = sources.find(file);
    if (found == sources.end()) {
        QFile svg(QStringLiteral(":/vemra/Icons/") + file);
        found = sources.insert(file, svg.open(QIODevice::ReadOnly) ? svg.readAll() : QByteArray());
    }
    return *found;
}

// The icon set draws strokes in "currentColor" with stroke-width 2 on a 24 grid;
// every shape of a file is one self-closing element on its own.
struct SvgParts {
    QString head;                 // "<svg ...>" with colour and stroke width set
    QStringList shapes;           // the shape elements in document order
};

SvgParts parts(const QByteArray &source, const QColor &color, SymbolWeight weight) {
    // Compiled once as statics and reused on every call.
    static const QRegularExpression svgStart(QStringLiteral("<svg[^>]*>"));
    static const QRegularExpression shape(QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
    const QString text = QString::fromUtf8(source);
    SvgParts result;
    // Only the root element's attributes are rewritten. An empty head (empty source or no <svg>
    // tag) makes paintEntry draw nothing.
    result.head = svgStart.match(text).captured(0);
    result.head.replace(QStringLiteral("currentColor"), color.name(QColor::HexRgb));
    // Only the exact text stroke-width="2" is replaced; any other spelling keeps its width.
    result.head.replace(QStringLiteral("stroke-width=\"2\""), QStringLiteral("stroke-width=\"%1\"").arg(strokeWidth(weight)));
    // Each shape element is collected on its own; other element kinds, and shapes that are not
    // self-closing, are left out.
    for (auto it = shape.globalMatch(text); it.hasNext();)
        result.shapes << it.next().captured(0);
    return result;
}

void render(QPainter &painter, const QRectF &rect, const QString &svg) {
    // The renderer is built anew from the assembled text on each call; the rendered-symbol cache
    // in paintCached keeps repeated draws from reaching here.
    QSvgRenderer renderer(svg.toUtf8());
    renderer.render(&painter, rect);
}

void paintEntry(QPainter &painter, const QRectF &rect, const SymbolEntry &entry, const QColor &color, SymbolWeight weight) {
    const SvgParts svg = parts(svgSource(entry.file), color, weight);
    if (svg.head.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The rotation turns about the centre of the target rect, so the glyph stays in place.
    if (entry.rotation != 0) {
        painter.translate(rect.center());
        painter.rotate(entry.rotation);
        painter.translate(-rect.center());
    }
    const QString end = QStringLiteral("</svg>");
    // Outline symbols, and filled ones whose file yields no shapes, are drawn as the head plus
    // every shape.
    if (!entry.filled || svg.shapes.isEmpty()) {
        render(painter, rect, svg.head + svg.shapes.join(QString()) + end);
    } else {
        // The outer shape filled; the marks inside it cut out of the fill.
        QImage layer(QSize(int(std::ceil(rect.width() * painter.device()->devicePixelRatioF())),
                           int(std::ceil(rect.height() * painter.device()->devicePixelRatioF()))),
                     QImage::Format_ARGB32_Premultiplied);
        // The layer, sized above in device pixels so that edges stay sharp on high-density
        // screens, starts fully transparent.
        layer.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer);
            layerPainter.setRenderHint(QPainter::Antialiasing);
            QString outer = svg.shapes.first();
            // Adds a fill in the symbol colour just before the closing "/>" of the first shape,
            // which is taken as the outer one.
            outer.insert(outer.size() - 2, QStringLiteral("fill=\"%1\" ").arg(color.name(QColor::HexRgb)));
            render(layerPainter, QRectF(QPointF(0, 0), QSizeF(layer.size())), svg.head + outer + end);
            if (svg.shapes.size() > 1) {
                // DestinationOut removes layer pixels wherever the later shapes draw, so the inner
                // marks become holes that show what lies behind.
                layerPainter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                render(layerPainter, QRectF(QPointF(0, 0), QSizeF(layer.size())),
                       svg.head + svg.shapes.mid(1).join(QString()) + end);
            }
        }
        // The layer is scaled back into rect, whose logical size times the device pixel ratio is
        // the layer's pixel size.
        painter.drawImage(rect, layer);
    }
    painter.restore();
}

// Symbols drawn once per name, weight, colour and size in device pixels (the
// device pixel ratio and any scaling of the painter included), kept up to a
// few megabytes: a symbol that is drawn again, frame after frame in an
// animation, is copied instead of rendered from its SVG source.
struct RenderedSymbol {
    QString name;
    SymbolWeight weight;
    // Kept as RGBA, so two colours that differ only in alpha get separate images.
    QRgb color;
    QSize pixels;
    bool operator==(const RenderedSymbol &) const = default;
};

// Combines every field that operator== compares, as QHash requires.
size_t qHash(const RenderedSymbol &key, size_t seed = 0) {
    return qHashMulti(seed, key.name, int(key.weight), key.color, key.pixels.width(), key.pixels.height());
}

// Costs are counted in bytes of image data: a 64×64 ARGB32 image costs 16384 bytes.
constexpr qsizetype renderedCacheBytes = 8 * 1024 * 1024;

QCache<RenderedSymbol, QImage> &renderedSymbols() {
    static QCache<RenderedSymbol, QImage> cache(renderedCacheBytes);
    return cache;
}

// The cache is a plain static with no locking, so only the main thread uses it; with no
// application instance this returns false.
bool onMainThread() {
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void paintCached(QPainter &painter, const QRectF &rect, const SymbolEntry &entry, const QColor &color,
                 SymbolWeight weight) {
    const QTransform transform = painter.deviceTransform();
    // Rotated or sheared painters, and other threads, draw from the source.
    if (transform.type() > QTransform::TxScale || !onMainThread() || rect.isEmpty()) {
        paintEntry(painter, rect, entry, color, weight);
        return;
    }
    // The pixel size includes the device pixel ratio and any painter scaling: a 16×16 rect at
    // ratio 2 gives 32×32, so each ratio gets its own image.
    const QSize pixels(int(std::lround(rect.width() * std::abs(transform.m11()))),
                       int(std::lround(rect.height() * std::abs(transform.m22()))));
    // A rect that rounds to zero pixels in either direction draws nothing.
    if (pixels.isEmpty())
        return;
    const RenderedSymbol key{entry.name, weight, color.rgba(), pixels};
    QCache<RenderedSymbol, QImage> &cache = renderedSymbols();
    // The pointer is used only before the next insert, which could evict the image.
    const QImage *image = cache.object(key);
    if (!image) {
        auto rendered = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
        rendered->fill(Qt::transparent);
        {
            QPainter imagePainter(rendered.get());
            paintEntry(imagePainter, QRectF(QPointF(0, 0), QSizeF(pixels)), entry, color, weight);
        }
        // Taken before release() hands ownership to the cache.
        image = rendered.get();
        const qsizetype bytes = rendered->sizeInBytes();
        // QCache deletes the object itself when insert fails, so `image` must not be drawn after
        // this.
        if (!cache.insert(key, rendered.release(), bytes)) {
            // Larger than the whole cache: drawn from the source, uncached.
            paintEntry(painter, rect, entry, color, weight);
            return;
        }
    }
    painter.drawImage(rect, *image);
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, PaletteRole tint, SymbolWeight weight)
        : m_name(std::move(name)), m_tint(tint), m_weight(weight) {}

    // The colour is read at each paint so icons follow the current scheme; disabled icons are
    // drawn at half the painter's opacity.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        const QColor color = Palette::color(m_tint);
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.5);
        Symbols::paint(*painter, rect, m_name, color, m_weight);
        painter->restore();
    }

    // The pixmap has `size` in pixels at device pixel ratio 1.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    // Copies name, tint and weight, which are all the state the engine holds.
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_tint, m_weight); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
    PaletteRole m_tint;
    SymbolWeight m_weight;
};

} // namespace

const std::vector<SymbolEntry> &table() {
    // Built and sorted once, on first use.
    static const std::vector<SymbolEntry> entries = makeTable();
    return entries;
}

std::optional<SymbolEntry> entry(const QString &name) {
    const auto &entries = table();
    // Binary search over the name-sorted table; only an exact name match is returned.
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const SymbolEntry &e, const QString &n) { return e.name < n; });
    if (found == entries.end() || found->name != name)
        return std::nullopt;
    return *found;
}

bool contains(const QString &name) {
    return entry(name).has_value();
}

QString resourcePath(const QString &name) {
    const auto found = entry(name);
    return found ? QStringLiteral(":/vemra/Icons/") + found->file : QString();
}

// 10 pt gives 12 px; the floor of 1 keeps tiny sizes from producing an empty square.
int pixelSize(qreal pointSize) {
    return std::max(1, int(std::lround(pointSize * 1.2)));
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color, SymbolWeight weight) {
    auto found = entry(name);
    if (!found) {
        // Remembers reported names so that repeated paints of an unknown name log it only once.
        static QSet<QString> reported;
        if (!reported.contains(name)) {
            reported.insert(name);
            qCWarning(Platform::Log::icons).noquote() << QStringLiteral("No icon for the symbol %1").arg(name);
        }
        found = entry(fallbackName);
    }
    // Skipped only when the fallback is missing from the table too.
    if (found)
        paintCached(painter, rect, *found, color, weight);
}

QPixmap pixmap(const QString &name, int side, const QColor &color, SymbolWeight weight, qreal devicePixelRatio) {
    // Keyed by every input as text; once it holds more than 512 entries it is cleared entirely
    // instead of evicting single entries.
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(name).arg(side).arg(color.rgba()).arg(int(weight)).arg(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    // Allocated in device pixels and tagged with the ratio, so painting in logical `side` units
    // fills it: side 16 at ratio 2 gives 32×32 pixels.
    QPixmap result(QSize(side, side) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        paint(painter, QRectF(0, 0, side, side), name, color, weight);
    }
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, result);
    return result;
}

QIcon icon(const QString &name, PaletteRole tint, SymbolWeight weight) {
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name, tint, weight));
}

} // namespace Vemra::Symbols
