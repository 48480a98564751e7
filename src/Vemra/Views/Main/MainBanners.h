#pragma once
// The banners across the top of the main window, under the toolbar and above
// the split view: the database warning (while the store is temporary, for the
// whole run, not dismissible) on top, the analytics question directly under
// it, no gap between them. With neither the stack is hidden and takes no
// height. The stack keeps no state: MainView sets what it shows.
//
// A banner shown or removed while the window is on screen (`animated`) slides:
// its room opens or closes over an ease-out of 0.25 s, the content below
// moving with it, while the banner plays its own transition (the question: a
// fade with a scale from 0.98, a plain fade with reduce motion). With reduce
// motion nothing moves: the room opens at once and the banner fades in; an
// answered question goes at once.
//
// Object names: "mainBanners", "mainBanners.warning", "mainBanners.prompt".
#include "Vemra/Views/Components/AnalyticsPromptBanner.h"
#include "Vemra/Views/Components/Banners.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace Vemra {

class RevealBox;

class MainBanners : public QWidget {
    Q_OBJECT
public:
    static constexpr int answerDurationMs = 250;

    MainBanners(std::function<void()> share, std::function<void()> decline, QWidget *parent = nullptr);

    // An empty text: no warning banner.
    void setWarning(const QString &warning, bool animated = false);
    // `animated`: the prompt slides in or out (an answer takes it out).
    void setShowsAnalyticsPrompt(bool shows, bool animated = false);

    WarningBanner *warningBanner() const { return m_warning; }
    AnalyticsPromptBanner *promptBanner() const { return m_prompt; }

private:
    // Opens or closes a banner's box; `done` after a close.
    void reveal(RevealBox *box, Transition transition, bool open, bool animated);
    void updateVisibility();

    std::function<void()> m_share;
    std::function<void()> m_decline;
    QVBoxLayout *m_stack;
    QPointer<WarningBanner> m_warning;
    QPointer<RevealBox> m_warningBox;
    QPointer<AnalyticsPromptBanner> m_prompt;
    QPointer<RevealBox> m_promptBox;
    bool m_promptLeaving = false;
};

} // namespace Vemra
