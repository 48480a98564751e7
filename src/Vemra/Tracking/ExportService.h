#pragma once
// Writes the stored ranking history of tracked apps as CSV: one line per stored
// rank check of every keyword of the exported apps, under the header
// "date,app,keyword,storefront,position". UTF-8 without byte-order mark, every
// line ends in a line feed. Fields are guarded against spreadsheet formulas and
// quoted where needed. The file is written atomically: an existing file is
// replaced whole or left untouched.
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Tracking/SavePanel.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace Vemra {
class ModelContext;
}

namespace Vemra::ExportService {

inline const QString header = QStringLiteral("date,app,keyword,storefront,position");

// "vemra-<name runs>-<UTC date>.csv", "vemra-rankings-<UTC date>.csv" without a
// usable name.
QString fileName(const std::optional<QString> &appName, const QDateTime &now = QDateTime::currentDateTimeUtc());

// One field: an apostrophe before a leading =, +, -, @, tab or carriage
// return; then double quotes around a field holding a comma, a double quote
// or a line break, with inner double quotes doubled.
QString escape(const QString &field);

// One line's date field: ISO 8601 in UTC with whole seconds and "Z".
QString dateField(const QDateTime &at);

// The whole document: the header, then per app (by name, scalar order, stable)
// its keywords by creation and their snapshots by time (stable): date, app,
// keyword, upper-case storefront, position (empty when not ranked). A history
// that cannot be read gives the failure, never a partial document.
StoreResult<QString> csv(const std::vector<TrackedApp> &apps, const ModelContext &context);

// Shows the save panel with `proposedName` and writes the document of `apps`
// where the user says. Nothing when the file was written or the user
// cancelled; the user message when the history could not be read or writing
// failed (then no file is written).
std::optional<QString> exportApps(const std::vector<TrackedApp> &apps, const QString &proposedName,
                                  const ModelContext &context, SavePanel &panel);

// "The rankings could not be read. Nothing was exported."
QString notReadMessage();

// Writes the document to `path` atomically. Returns the user message on failure
// (the failure is logged), nothing on success.
std::optional<QString> writeDocument(const QString &path, const QString &document);

} // namespace Vemra::ExportService
