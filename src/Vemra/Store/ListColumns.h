#pragma once
// List fields kept as JSON array text in one column. Unreadable text (a damaged
// row) reads as the empty list.
#include "Vemra/Store/TermTopApps.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace Vemra::ListColumns {

QString fromStrings(const QStringList &values);
QStringList toStrings(const QString &json);
QString fromIntegers(const QList<qint64> &values);
QList<qint64> toIntegers(const QString &json);
QString fromURLs(const QList<QUrl> &values);
QList<QUrl> toURLs(const QString &json);
QString fromEntries(const std::vector<TopAppEntry> &entries);
std::vector<TopAppEntry> toEntries(const QString &json);

// Optional URLs in a TEXT column.
std::optional<QString> urlText(const std::optional<QUrl> &url);
std::optional<QUrl> urlFromText(const std::optional<QString> &text);

} // namespace Vemra::ListColumns
