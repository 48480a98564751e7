#include "Vemra/Views/Main/MainBanners.h"

#include "Vemra/Views/Components/AnalyticsPromptBanner.h"
#include "Vemra/Views/Components/Banners.h"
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

void MainBanners::setWarning(const QString &warning) {
    if (warning.isEmpty()) {
        delete m_warning;
    } else if (m_warning) {
        m_warning->setMessage(warning);
    } else {
        m_warning = new WarningBanner(warning, QStringLiteral("exclamationmark.triangle.fill"), this);
        m_warning->setObjectName(QStringLiteral("mainBanners.warning"));
        m_stack->insertWidget(0, m_warning);   // always on top
    }
    updateVisibility();
}

void MainBanners::setShowsAnalyticsPrompt(bool shows, bool animated) {
    if (shows) {
        if (m_prompt && !m_promptLeaving)
            return;
        delete m_prompt;
        m_promptLeaving = false;
        m_prompt = new AnalyticsPromptBanner([this] { if (m_share) m_share(); },
                                             [this] { if (m_decline) m_decline(); }, this);
        m_prompt->setObjectName(QStringLiteral("mainBanners.prompt"));
        m_stack->addWidget(m_prompt);
        updateVisibility();
        return;
    }
    if (!m_prompt || m_promptLeaving)
        return;
    if (!animated) {
        delete m_prompt;
        updateVisibility();
        return;
    }
    m_promptLeaving = true;
    QPointer<AnalyticsPromptBanner> leaving = m_prompt;
    playRemoval(leaving, leaving->transition(), Motion::easeOut(answerDurationMs), [this, leaving] {
        if (leaving)
            leaving->deleteLater();
        if (leaving == m_prompt) {
            m_prompt = nullptr;
            m_promptLeaving = false;
        }
        updateVisibility();
    });
}

void MainBanners::updateVisibility() {
    setVisible(m_warning || m_prompt);
}

} // namespace Vemra
