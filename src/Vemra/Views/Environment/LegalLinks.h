#pragma once
// The maker's legal pages, linked from the settings window's General tab.
#include <QUrl>

namespace Vemra {

inline const QUrl &termsURL() {
    static const QUrl url(QStringLiteral("https://velquarisoft.com/terms"));
    return url;
}

inline const QUrl &privacyURL() {
    static const QUrl url(QStringLiteral("https://velquarisoft.com/privacy"));
    return url;
}

} // namespace Vemra
