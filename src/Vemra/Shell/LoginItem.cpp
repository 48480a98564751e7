/*
 * Manages the autostart desktop entry that starts the application at login. setEnabled writes or
 * removes the file in the user's autostart folder, and status reads it back as absent, enabled,
 * switched off by Hidden or X-GNOME-Autostart-enabled, pointing at a missing program, or
 * unreadable. The Exec value is built by quoteExecArgument and read back by firstExecArgument,
 * which undo each other's two layers of escaping. When running for previews, isEnabled reports
 * false, statusText reports "Off" and setEnabled writes nothing.
 */
#include "Vemra/Shell/LoginItem.h"

#include "Platform/AppPaths.h"
#include "Platform/Log.h"
#include "Vemra/Tracking/PreviewHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Vemra {

namespace {

void logFailure(const QString &description) {
    qCCritical(Platform::Log::loginItem).noquote() << QStringLiteral("Login item could not be changed: %1").arg(description);
}

// The value of `key` in the [Desktop Entry] group, string escapes left as they are.
std::optional<QString> entryValue(const QString &text, const QString &key, bool *isEntry) {
    // Tracks every group header; only lines inside [Desktop Entry] count, and comment lines are
    // skipped. A repeated key keeps its last value. isEntry turns true once the group appears,
    // even if the key is absent. Example: "Exec = /bin/x" yields "/bin/x".
    bool inGroup = false;
    std::optional<QString> value;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            if (inGroup && isEntry)
                *isEntry = true;
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key)
            value = line.mid(equals + 1).trimmed();
    }
    return value;
}

} // namespace

QString LoginItem::entryPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + QLatin1String(Platform::AppPaths::bundleIdentifier) +
           QStringLiteral(".desktop");
}

QString LoginItem::executablePath() {
    // AppImage runtimes set APPIMAGE to the image file, and that path is registered in place of
    // the binary inside the mounted image.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

QString LoginItem::quoteExecArgument(const QString &argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The value is a desktop-entry string: its own escapes are read first.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

QString LoginItem::firstExecArgument(const QString &execValue) {
    // Undo the string escapes, then read one (possibly quoted) argument.
    QString unescaped;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        const QChar c = execValue.at(i);
        if (c == QLatin1Char('\\') && i + 1 < execValue.size()) {
            const QChar next = execValue.at(++i);
            switch (next.unicode()) {
            case 's': unescaped += QLatin1Char(' '); break;
            case 'n': unescaped += QLatin1Char('\n'); break;
            case 't': unescaped += QLatin1Char('\t'); break;
            case 'r': unescaped += QLatin1Char('\r'); break;
            default: unescaped += next;   // "\\" and anything else
            }
        } else {
            unescaped += c;
        }
    }
    QString argument;
    qsizetype i = 0;
    // A quoted value ends at the first unescaped quote. An unquoted one ends at the first space,
    // so an unquoted path containing a space reads only up to it.
    if (unescaped.startsWith(QLatin1Char('"'))) {
        for (i = 1; i < unescaped.size(); ++i) {
            const QChar c = unescaped.at(i);
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size())
                argument += unescaped.at(++i);
            else
                argument += c;
        }
        if (i >= unescaped.size())
            return {};   // no closing quote
    } else {
        argument = unescaped.section(QLatin1Char(' '), 0, 0);
    }
    // %% collapses to %, undoing the doubling that quoteExecArgument adds.
    return argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QByteArray LoginItem::entryText(const QString &executable) {
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Vemra\n");
    text += QStringLiteral("Comment=Tracks where your iOS apps rank in App Store search\n");
    // This Exec line, Hidden and X-GNOME-Autostart-enabled are what status reads back. A fresh
    // entry has no Hidden key and the flag true, so it reads as enabled when the program exists.
    text += QStringLiteral("Exec=") + quoteExecArgument(executable) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

LoginItem::Status LoginItem::status() {
    QFile file(entryPath());
    // The order sets the outcome: no file gives notRegistered; an unreadable file, no [Desktop
    // Entry] group or no Exec gives unknown; then the switch-off keys are checked; and only then
    // the program.
    if (!file.exists())
        return Status::notRegistered;
    if (!file.open(QIODevice::ReadOnly))
        return Status::unknown;
    const QString text = QString::fromUtf8(file.readAll());
    bool isEntry = false;
    const auto exec = entryValue(text, QStringLiteral("Exec"), &isEntry);
    if (!isEntry || !exec)
        return Status::unknown;
    // Compared exactly, so "True" or "1" does not count as switched off.
    if (entryValue(text, QStringLiteral("Hidden"), nullptr) == QLatin1String("true") ||
        entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled"), nullptr) == QLatin1String("false"))
        return Status::switchedOff;
    const QString program = firstExecArgument(*exec);
    if (program.isEmpty())
        return Status::unknown;
    const QFileInfo info(program);
    // Example: Exec=vemra is relative and gives notFound, even if vemra is on PATH.
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return Status::notFound;
    return Status::enabled;
}

bool LoginItem::isEnabled() {
    if (isRunningForPreviews())
        return false;
    return status() == Status::enabled;
}

QString LoginItem::statusText(Status status) {
    switch (status) {
    case Status::notRegistered: return QCoreApplication::translate("LoginItem", "Off");
    case Status::enabled: return QCoreApplication::translate("LoginItem", "Enabled");
    case Status::switchedOff:
        return QCoreApplication::translate("LoginItem", "Switched off in your desktop's startup settings");
    // A program that is gone shares the wording "Not registered", while a missing entry file reads
    // "Off".
    case Status::notFound: return QCoreApplication::translate("LoginItem", "Not registered");
    case Status::unknown: break;
    }
    return QCoreApplication::translate("LoginItem", "Unknown");
}

QString LoginItem::statusText() {
    if (isRunningForPreviews())
        return statusText(Status::notRegistered);
    return statusText(status());
}

LoginItemAccess LoginItem::access() {
    // Each lambda calls back into LoginItem when it is used, so the state is read fresh on every
    // call rather than captured now.
    return {[] { return isEnabled(); }, [](bool enabled) { return setEnabled(enabled); },
            [] { return statusText(); }};
}

bool LoginItem::setEnabled(bool enabled) {
    if (isRunningForPreviews())
        return false;
    const QString path = entryPath();
    // Removing an entry that is not there counts as success.
    if (!enabled) {
        QFile file(path);
        if (!file.exists())
            return true;
        if (!file.remove()) {
            logFailure(file.errorString());
            return false;
        }
        return true;
    }
    // Enabling always rewrites the whole entry, so a Hidden=true or
    // X-GNOME-Autostart-enabled=false left by desktop settings is replaced.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        logFailure(QStringLiteral("The folder %1 could not be created.").arg(folder));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the entry only at commit, so a failed
    // write leaves any existing entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logFailure(file.errorString());
        return false;
    }
    file.write(entryText(executablePath()));
    if (!file.commit()) {
        logFailure(file.errorString());
        return false;
    }
    return true;
}

} // namespace Vemra
