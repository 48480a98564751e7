#pragma once
// The banners across the top of the main window, under the toolbar and above
// the split view: the database warning (while the store is temporary, for the
// whole run, not dismissible) on top, the analytics question directly under
// it, no gap between them. With neither the stack is hidden and takes no
// height. The stack keeps no state: MainView sets what it shows.
//
// The question leaves with its own transition over an ease-out of 0.25 s
// (setShowsAnalyticsPrompt(false, true)), the content below moving up with it.
//
// Object names: "mainBanners", "mainBanners.warning", "mainBanners.prompt".
#include "Vemra/Views/Components/AnalyticsPromptBanner.h"
#include "Vemra/Views/Components/Banners.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace Vemra {

class MainBanners : public QWidget {
    Q_OBJECT
public:
    static constexpr int answerDurationMs = 250;

    MainBanners(std::function<void()> share, std::function<void()> decline, QWidget *parent = nullptr);

    // An empty text: no warning banner.
    void setWarning(const QString &warning);
    // `animated`: the prompt leaves with its transition (an answer).
    void setShowsAnalyticsPrompt(bool shows, bool animated = false);

    WarningBanner *warningBanner() const { return m_warning; }
    AnalyticsPromptBanner *promptBanner() const { return m_prompt; }

private:
    void updateVisibility();

    std::function<void()> m_share;
    std::function<void()> m_decline;
    QVBoxLayout *m_stack;
    QPointer<WarningBanner> m_warning;
    QPointer<AnalyticsPromptBanner> m_prompt;
    bool m_promptLeaving = false;
};

} // namespace Vemra
