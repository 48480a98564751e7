#pragma once
// Launch at login through the desktop's autostart folder: an XDG autostart
// entry "$XDG_CONFIG_HOME/autostart/com.velquarisoft.Vemra.desktop" (by default
// under ~/.config) that starts this executable. Stateless: the file is the
// registration, read afresh on every call.
//
// Entry state → status:
//   no entry                                              → notRegistered ("Off")
//   an entry the desktop will start                       → enabled ("Enabled")
//   an entry switched off in the desktop's settings
//     (Hidden=true or X-GNOME-Autostart-enabled=false)    → switchedOff
//     ("Switched off in your desktop's startup settings": nothing here
//     asks for approval; the desktop just does not start it)
//   an entry whose program no longer exists               → notFound ("Not registered")
//   an entry that cannot be read or is not one            → unknown ("Unknown")
// In the preview host nothing is read or written and the item reads as off.
// Failed changes are logged once (category loginItem) and reported as false.
#include "Vemra/Views/Environment/LoginItemAccess.h"

#include <QByteArray>
#include <QString>

namespace Vemra {

class LoginItem {
public:
    enum class Status { notRegistered, enabled, switchedOff, notFound, unknown };

    static bool isEnabled();
    // Writes (true) or removes (false) the entry; false when that failed or was not attempted.
    static bool setEnabled(bool enabled);
    static QString statusText();
    static Status status();
    static QString statusText(Status status);
    // This login item as the views take it (VemraEnvironment::loginItem).
    static LoginItemAccess access();

    // $XDG_CONFIG_HOME/autostart/com.velquarisoft.Vemra.desktop.
    static QString entryPath();
    // The program the entry starts: $APPIMAGE when set, else this executable.
    static QString executablePath();
    // The entry's text for `executable`.
    static QByteArray entryText(const QString &executable);
    // One Exec argument quoted as desktop entries require: in double quotes,
    // with '"', '`', '$' and '\' escaped by a backslash, '%' doubled, and the
    // result escaped once more as a desktop-entry string value ('\' → "\\",
    // line feed → "\n", tab → "\t", carriage return → "\r").
    static QString quoteExecArgument(const QString &argument);
    // The first argument of an Exec value written by quoteExecArgument (or a
    // plain word); empty when it cannot be read.
    static QString firstExecArgument(const QString &execValue);
};

} // namespace Vemra
