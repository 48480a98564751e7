/*
 * Keeps a vertical stack of up to two banners, each wrapped in a RevealBox: the warning is
 * inserted at index 0 and the analytics prompt is appended below it. setWarning and
 * setShowsAnalyticsPrompt create, update or remove the boxes, and reveal opens or closes them with
 * or without motion. updateVisibility hides the whole widget when neither banner exists, relying
 * on the QPointer members becoming null when their objects are destroyed.
 */
#include "Vemra/Views/Main/MainBanners.h"

#include "Vemra/Views/Components/AnalyticsPromptBanner.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/RevealBox.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"

#include <QVBoxLayout>

namespace Vemra {

MainBanners::MainBanners(std::function<void()> share, std::function<void()> decline, QWidget *parent)
    : QWidget(parent), m_share(std::move(share)), m_decline(std::move(decline)) {
    setObjectName(QStringLiteral("mainBanners"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    updateVisibility();
}

void MainBanners::setWarning(const QString &warning, bool animated) {
    // An empty text deletes the warning's box at once, with no slide.
    if (warning.isEmpty()) {
        delete m_warningBox;
    } else if (m_warning) {
        m_warning->setMessage(warning);
    } else {
        m_warning = new WarningBanner(warning, QStringLiteral("exclamationmark.triangle.fill"));
        m_warning->setObjectName(QStringLiteral("mainBanners.warning"));
        m_warningBox = new RevealBox(m_warning, false, this);
        m_stack->insertWidget(0, m_warningBox);   // always on top
        updateVisibility();
        reveal(m_warningBox, Transition{}, true, animated);
    }
    updateVisibility();
}

void MainBanners::setShowsAnalyticsPrompt(bool shows, bool animated) {
    // A prompt still leaving is replaced: its box is deleted and a new one is built. Its pending
    // closed handler then finds leaving no longer equal to m_promptBox and clears nothing.
    if (shows) {
        if (m_prompt && !m_promptLeaving)
            return;
        delete m_promptBox;
        m_promptLeaving = false;
        m_prompt = new AnalyticsPromptBanner([this] { if (m_share) m_share(); },
                                             [this] { if (m_decline) m_decline(); });
        m_prompt->setObjectName(QStringLiteral("mainBanners.prompt"));
        m_promptBox = new RevealBox(m_prompt, false, this);
        m_stack->addWidget(m_promptBox);
        // The stack is shown before the reveal starts.
        updateVisibility();
        reveal(m_promptBox, m_prompt->transition(), true, animated);
        return;
    }
    if (!m_prompt || m_promptLeaving)
        return;
    m_promptLeaving = true;
    QPointer<RevealBox> leaving = m_promptBox;
    // On close the box is deleted later. The state is cleared only if no new prompt has replaced
    // that box in the meantime.
    connect(leaving, &RevealBox::closed, this, [this, leaving] {
        if (leaving)
            leaving->deleteLater();
        if (leaving == m_promptBox) {
            m_prompt = nullptr;
            m_promptBox = nullptr;
            m_promptLeaving = false;
        }
        updateVisibility();
    });
    reveal(leaving, m_prompt->transition(), false, animated);
}

void MainBanners::reveal(RevealBox *box, Transition transition, bool open, bool animated) {
    const Motion motion = Motion::easeOut(answerDurationMs);
    if (!animated) {
        box->setOpen(open, std::nullopt);
    } else if (Appearance::shared().reduceMotion()) {
        // Nothing moves: the room changes at once, a new banner fades in.
        box->setOpen(open, std::nullopt);
        if (open)
            playInsertion(box->content(), Transition{}, motion);
    } else {
        box->setOpen(open, motion, transition);
    }
}

void MainBanners::updateVisibility() {
    setVisible(m_warning || m_prompt);
}

} // namespace Vemra
