#pragma once
// Helpers of the apps views' tests: screenshots in both schemes.
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "../ViewTestSupport.h"

#include <QApplication>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace AppsViewTest {

// Builds the view afresh in the light and then the dark scheme, on a Base
// page with the scheme's widget palette and 16 px around it (the
// application's palette too, as the running application sets it, so popups
// and menus follow the scheme), and writes
// <build>/screenshots/apps-<name>-<light|dark>.png. `prepare` runs after the
// page is shown (to open a menu, type, wait for icons) and may check what the
// picture shows. A `size` of width w and height 0 keeps the natural height at
// width w. Each picture must show its page whole (ViewTest::laidOutWhole):
// only texts in `mayCut` may be cut.
inline void screenshots(const QString &name, const std::function<QWidget *()> &build,
                        const std::function<void(QWidget &)> &prepare = {}, QSize size = {},
                        const QStringList &mayCut = {}) {
    for (const auto scheme : {Vemra::ColorScheme::light, Vemra::ColorScheme::dark}) {
        Vemra::Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Vemra::Appearance::widgetPalette(scheme));
        QWidget page;
        page.setPalette(Vemra::Appearance::widgetPalette(scheme));
        page.setAutoFillBackground(true);
        page.setFont(Vemra::TypeScale::body());
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(16, 16, 16, 16);
        QWidget *view = build();
        layout->addWidget(view);
        page.adjustSize();
        if (size.width() > 0)
            page.resize(size.width(), size.height() > 0 ? size.height() : page.height());
        page.show();
        QCoreApplication::processEvents();
        if (prepare)
            prepare(*view);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ViewTest::laidOutWhole(page, mayCut)) << name.toStdString();
        ViewTest::saveScreenshot(page, QStringLiteral("apps-%1-%2")
                                           .arg(name, scheme == Vemra::ColorScheme::light ? QStringLiteral("light")
                                                                                          : QStringLiteral("dark")),
                                 mayCut);
    }
    Vemra::Appearance::shared().setSchemeOverride(Vemra::ColorScheme::light);
    QApplication::setPalette(Vemra::Appearance::widgetPalette(Vemra::ColorScheme::light));
}

} // namespace AppsViewTest
