/*
 * Builds one search hit as a horizontal row: the icon, the name over the developer, and a trailing
 * action button. The row keeps its summary, exposes its widgets through accessors, and passes
 * clicks straight to the caller's action.
 */
#include "Vemra/Views/Apps/AppResultRow.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Components/ElidedLabel.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

AppResultRow::AppResultRow(AppStoreClient::AppSummary summary, const QString &actionTitle, std::function<void()> action,
                           QWidget *parent)
    : QWidget(parent), m_summary(std::move(summary)) {
    setObjectName(QStringLiteral("appResultRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    // No App Store id: a listing without a usable icon shows the generic glyph.
    m_icon = new AppIconView(m_summary.iconURL, 32, std::nullopt, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_name = new ElidedLabel(m_summary.name, TypeScale::bodyEmphasis(), PaletteRole::Ink, this);
    m_name->setObjectName(QStringLiteral("appResultRow.name"));
    m_developer = new ElidedLabel(m_summary.developer, TypeScale::caption(), PaletteRole::Muted, this);
    m_developer->setObjectName(QStringLiteral("appResultRow.developer"));
    texts->addWidget(m_name);
    texts->addWidget(m_developer);
    // Stretch factor 1 gives the texts all the free width, so the button stays at the trailing end
    // and a long name is cut rather than pushing the button aside.
    row->addLayout(texts, 1);
    row->addSpacing(8);

    auto *button = new StyledButton(actionTitle, ButtonStyle::secondary, this);
    button->setObjectName(QStringLiteral("appResultRow.action"));
    // Not auto-default, so in a dialog the focused button does not become the default one that
    // Return would press.
    button->setAutoDefault(false);
    // Joins the title and the app's name: "Add" and "Notes" give "Add Notes", so each row's button
    // is named apart for assistive tools.
    button->setAccessibleName(QStringLiteral("%1 %2").arg(actionTitle, m_summary.name));
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty action is allowed; the click then does nothing.
        if (action)
            action();
    });
    m_button = button;
    row->addWidget(button, 0, Qt::AlignVCenter);
}

} // namespace Vemra
