/*
 * Builds the rankings CSV and writes it to a path chosen in a save panel. csv() orders apps by
 * name, each app's keywords by creation and each keyword's snapshots by fetch time, and emits one
 * row per snapshot with every field passed through escape(). exportApps asks for the path first,
 * then returns nothing on success or on a cancelled panel, and a translated message when reading
 * or writing fails.
 */
#include "Vemra/Tracking/ExportService.h"

#include "Platform/Log.h"
#include "Platform/Text.h"

#include "Vemra/Store/ModelContext.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace Vemra::ExportService {

namespace {

// Any of these characters in a field makes escape() wrap it in quotes.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString fileName(const std::optional<QString> &appName, const QDateTime &now) {
    // The date is the UTC calendar day, so an export late in the evening west of UTC can carry the
    // next day's date.
    const QString date = now.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (!appName)
        return QStringLiteral("vemra-rankings-%1.csv").arg(date);
    // Runs of characters that are letters or numbers; a character is a grapheme
    // cluster, judged by its first scalar, so accented letters stay whole.
    QStringList runs;
    QString run;
    // Names are split at non-alphanumerics: "My App: Pro!" gives runs "my", "app", "pro" and
    // "vemra-my-app-pro-<date>.csv"; a name with no letters or digits uses "rankings".
    for (const QString &character : Platform::Text::graphemes(Platform::Text::lowercasedFull(*appName))) {
        if (QChar::isLetterOrNumber(Platform::Text::firstScalar(character))) {
            run += character;
        } else if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        runs << run;
    const QString name = runs.isEmpty() ? QStringLiteral("rankings") : runs.join(QLatin1Char('-'));
    return QStringLiteral("vemra-%1-%2.csv").arg(name, date);
}

QString escape(const QString &field) {
    QString text = field;
    if (!text.isEmpty()) {
        // A leading apostrophe keeps the field as text, so "=SUM(A1)" is written as "'=SUM(A1)".
        const QChar first = text.front();
        // The characters spreadsheets read as the start of a formula.
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            text.prepend(QLatin1Char('\''));
    }
    const bool needsQuotes = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || isLineBreak(c);
    });
    if (!needsQuotes)
        return text;
    // Inner quotes are doubled before wrapping: a"b becomes "a""b".
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString dateField(const QDateTime &at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

StoreResult<QString> csv(const std::vector<TrackedApp> &apps, const ModelContext &context) {
    std::vector<const TrackedApp *> ordered;
    ordered.reserve(apps.size());
    for (const TrackedApp &app : apps)
        ordered.push_back(&app);
    // Stable, so apps with equal names keep their input order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TrackedApp *a, const TrackedApp *b) {
        return Platform::Text::scalarOrderLess(a->name, b->name);
    });

    QString document = header + QLatin1Char('\n');
    for (const TrackedApp *app : ordered) {
        const QString appField = escape(app->name);
        // Any failed read aborts the whole document; no partial CSV is returned.
        auto keywords = app->keywordsByCreation(context);
        if (!keywords.ok())
            return keywords.error();
        for (const Keyword &keyword : *keywords) {
            auto stored = context.snapshots(keyword.persistentID);
            if (!stored.ok())
                return stored.error();
            std::vector<RankSnapshot> &snapshots = *stored;
            std::stable_sort(snapshots.begin(), snapshots.end(),
                             [](const RankSnapshot &a, const RankSnapshot &b) { return a.fetchedAt < b.fetchedAt; });
            // Built once per keyword; the storefront is upper-cased, so "us" is written as "US".
            const QString keywordFields = escape(keyword.term) + QLatin1Char(',') +
                escape(Platform::Text::uppercasedFull(keyword.storefrontCode));
            for (const RankSnapshot &snapshot : snapshots) {
                // A snapshot without a position leaves the last column empty.
                document += escape(dateField(snapshot.fetchedAt)) + QLatin1Char(',') + appField + QLatin1Char(',') +
                    keywordFields + QLatin1Char(',') +
                    (snapshot.position ? escape(QString::number(*snapshot.position)) : QString()) + QLatin1Char('\n');
            }
        }
    }
    return document;
}

std::optional<QString> exportApps(const std::vector<TrackedApp> &apps, const QString &proposedName,
                                  const ModelContext &context, SavePanel &panel) {
    const auto path = panel.run({proposedName, QCoreApplication::translate("ExportService", "Export rankings"),
                                 QCoreApplication::translate("ExportService", "Export"), QStringLiteral("text/csv")});
    if (!path)
        return std::nullopt;
    // Apps are read only after a path was chosen, so a cancelled panel reads nothing.
    const auto document = csv(apps, context);
    if (!document.ok()) {
        qCCritical(Platform::Log::exporting()).noquote()
            << QStringLiteral("Rankings could not be read for the CSV: %1").arg(document.error().localizedDescription());
        return notReadMessage();
    }
    return writeDocument(*path, *document);
}

QString notReadMessage() {
    return QCoreApplication::translate("ExportService", "The rankings could not be read. Nothing was exported.");
}

std::optional<QString> writeDocument(const QString &path, const QString &document) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file at the path as it was.
    QSaveFile file(path);
    bool written = false;
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray bytes = document.toUtf8();
        // A short write skips commit, and the uncommitted file is discarded when it is destroyed.
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    if (written)
        return std::nullopt;
    const QString error = file.errorString();
    qCCritical(Platform::Log::exporting()).noquote() << QStringLiteral("CSV could not be written: %1").arg(error);
    return QCoreApplication::translate("ExportService", "The file could not be written. Pick another folder and try again.");
}

} // namespace Vemra::ExportService
