#include "Vemra/Views/Look/Look.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/ApplicationStyle.h"
#include "Vemra/Views/Look/Fonts.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QApplication>
#include <QWidget>

namespace Vemra {

namespace {

void applyScheme(ColorScheme scheme) {
    QApplication::setPalette(Appearance::widgetPalette(scheme));
    for (QWidget *window : QApplication::topLevelWidgets())
        window->update();
}

} // namespace

void installLook() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    installApplicationStyle();   // first: setting a style may reset the font and palette
    registerAppFonts();
    QApplication::setFont(TypeScale::body());
    Appearance &appearance = Appearance::shared();   // reads the desktop palette before it is replaced
    applyScheme(appearance.scheme());
    QObject::connect(&appearance, &Appearance::schemeChanged, qApp, &applyScheme);
    appearance.followDesktop();
}

} // namespace Vemra
