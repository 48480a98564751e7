#pragma once
// Tells an App Store page address or a bare App Store id apart from an app name.
#include <QString>

#include <optional>

namespace AppStoreClient::AppStoreLink {

// The App Store id in `text`: the whole (trimmed) text when it is a positive
// decimal number, else the digits of the first "id" followed by six or more
// digits; nothing for anything else (the caller then searches by name).
std::optional<qint64> appID(const QString &text);

} // namespace AppStoreClient::AppStoreLink
