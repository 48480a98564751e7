/*
 * Builds the texts that discovery errors and stages show. DiscoveryError stores its kind and
 * failure text, and at construction turns its translated description into a std::string so what()
 * can hand out a pointer. requestFailureText renders an App Store client error as its case and
 * values, using realText for the retry delay and quoted for messages; any other exception gives
 * its what(). The exception_ptr overload rethrows to reach that form. DiscoveryStage::label maps
 * each stage kind to a translated status line.
 */
#include "KeywordDiscovery/DiscoveryTypes.h"

#include "AppStoreClient/AppStoreClientError.h"

#include <QCoreApplication>

#include <cmath>

namespace KeywordDiscovery {

using AppStoreClient::AppStoreClientError;

// m_kind and m_failure are set in the initializer list before the body runs, so description() can
// read them here. The text is translated in whatever language is active when the error is built,
// and m_what keeps it as long as the error lives.
DiscoveryError::DiscoveryError(Kind kind, QString failure) : m_kind(kind), m_failure(std::move(failure)) {
    m_what = description().toStdString();
}

DiscoveryError DiscoveryError::allRequestsFailed(const QString &failure) {
    return DiscoveryError(Kind::allRequestsFailed, failure);
}

// The failure is empty, so any two noSeeds errors compare equal.
DiscoveryError DiscoveryError::noSeeds() { return DiscoveryError(Kind::noSeeds, {}); }

QString DiscoveryError::description() const {
    switch (m_kind) {
    case Kind::allRequestsFailed:
        // %1 takes the failure text, so "httpStatus(503)" ends the sentence as
        // "(httpStatus(503))".
        return QCoreApplication::translate("DiscoveryError",
                                           "App Store not responding, so there are no suggestions yet. Try again in "
                                           "a few minutes. (%1)")
            .arg(m_failure);
    case Kind::noSeeds:
        return QCoreApplication::translate(
            "DiscoveryError", "This app's name and description contain no keyword to start from. Add keywords manually.");
    }
    // Reached only for a Kind outside the enumerators; gives an empty string.
    return {};
}

namespace {

// A real number as the error's textual form writes it: the shortest digits
// that read back exactly, always with a fraction in plain notation ("30.0"),
// in exponent notation below 0.0001 and from 2^53 on ("1e+16").
QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Zero is handled before the magnitude test because 0 is below 1e-4 and would otherwise take
    // exponent form. signbit keeps -0.0 apart from 0.0.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const double magnitude = std::abs(value);
    if (magnitude < 1e-4 || magnitude >= 9007199254740992.0)
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    // Example: 30 falls between the bounds, so the shortest fixed form is "30" and ".0" is
    // appended to give "30.0". For 0.25 the text already has a point and stays "0.25".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// Escapes only backslash, quote, newline, carriage return, tab and NUL; every other character is
// copied as is. Example: a"b becomes "a\"b".
QString quoted(const QString &text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\0': out += QStringLiteral("\\0"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

QString requestFailureText(const std::exception &error) {
    // Any exception that is not an App Store client error falls back to its what(), read as UTF-8.
    const auto *store = dynamic_cast<const AppStoreClientError *>(&error);
    if (!store)
        return QString::fromUtf8(error.what());
    switch (store->kind()) {
    case AppStoreClientError::Kind::httpStatus:
        return QStringLiteral("httpStatus(%1)").arg(store->status());
    case AppStoreClientError::Kind::rateLimited:
        return QStringLiteral("rateLimited(retryAfter: %1)")
            .arg(store->retryAfter() ? QStringLiteral("Optional(%1)").arg(realText(*store->retryAfter()))
                                     : QStringLiteral("nil"));
    case AppStoreClientError::Kind::invalidResponse:
        return QStringLiteral("invalidResponse(%1)").arg(quoted(store->message()));
    case AppStoreClientError::Kind::network:
        return QStringLiteral("network(%1)").arg(quoted(store->message()));
    case AppStoreClientError::Kind::invalidURL:
        return QStringLiteral("invalidURL");
    }
    // Reached only for a client error kind outside the enumerators.
    return QString::fromUtf8(error.what());
}

// An exception_ptr can only be inspected by rethrowing it. Objects not derived from std::exception
// give "unknown error".
QString requestFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return requestFailureText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString DiscoveryStage::label() const {
    switch (kind) {
    // Only the expanding kind uses seed, placed inside curly quotes.
    case Kind::expanding: return QCoreApplication::translate("DiscoveryStage", "Expanding \u2018%1\u2019").arg(seed);
    case Kind::lookingUp: return QCoreApplication::translate("DiscoveryStage", "Reading your app\u2019s page");
    case Kind::asking: return QCoreApplication::translate("DiscoveryStage", "Asking the App Store");
    case Kind::mining: return QCoreApplication::translate("DiscoveryStage", "Reading the top apps");
    case Kind::combining: return QCoreApplication::translate("DiscoveryStage", "Building variations");
    }
    return {};
}

} // namespace KeywordDiscovery
