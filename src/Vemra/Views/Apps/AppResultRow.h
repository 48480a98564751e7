#pragma once
// One App Store listing found by a search, with one action at its trailing
// end: the icon (32 px, the generic placeholder when it has none), the name
// (13 semibold, Ink) over the developer (11, Muted), each cut to one line,
// then a secondary button titled `actionTitle` ("Add" in the add-app sheet,
// "Choose" in onboarding) that calls `action`. 8 px between the items, 8 × 4
// around them. The row keeps no state.
//
// Object names: "appResultRow", "appResultRow.name", "appResultRow.developer",
// "appResultRow.action".
#include "AppStoreClient/AppSummary.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace Vemra {

class AppIconView;
class ElidedLabel;

class AppResultRow : public QWidget {
    Q_OBJECT
public:
    AppResultRow(AppStoreClient::AppSummary summary, const QString &actionTitle, std::function<void()> action,
                 QWidget *parent = nullptr);

    const AppStoreClient::AppSummary &summary() const { return m_summary; }
    AppIconView *icon() const { return m_icon; }
    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *developerLabel() const { return m_developer; }
    QAbstractButton *actionButton() const { return m_button; }

private:
    AppStoreClient::AppSummary m_summary;
    AppIconView *m_icon;
    ElidedLabel *m_name;
    ElidedLabel *m_developer;
    QAbstractButton *m_button;
};

} // namespace Vemra
