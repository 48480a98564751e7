/*
 * Builds the first-run dialog around an OnboardingFlow that it creates as its own child. The flow
 * holds the step, the chosen app and the error, and signals each change; the view answers by
 * rebuilding the step area, the footer or the error line. The footer drives the flow: primary
 * calls advance() and skip calls finish(false). The flow's finished signal is re-emitted as
 * onboardingFinished, and then the dialog accepts. reject() and closeEvent() keep the dialog open
 * until the flow reports that it is finished.
 */
#include "Vemra/Views/Onboarding/OnboardingView.h"

#include "Vemra/Views/Onboarding/OnboardingAppStep.h"
#include "Vemra/Views/Onboarding/OnboardingKeywordsStep.h"
#include "Vemra/Views/Onboarding/OnboardingMarketStep.h"
#include "Vemra/Views/Onboarding/OnboardingPermissionsStep.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Vemra {

namespace {
// Dot diameter and gap in pixels. With four steps the row is 4×6 + 3×4 = 36 px wide and 6 px high
// (see sizeHint).
constexpr int dotSide = 6;
constexpr int dotSpacing = 4;
} // namespace

OnboardingProgress::OnboardingProgress(OnboardingStep step, QWidget *parent) : QWidget(parent), m_step(step) {
    setObjectName(QStringLiteral("onboarding.progress"));
    setAccessibleName(accessibleText(step));
    // Repaints on a colour scheme change so the dots take the new palette colours; qOverload picks
    // update()'s no-argument form.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void OnboardingProgress::setStep(OnboardingStep step) {
    // The same step again skips the accessible-name reset and the repaint.
    if (step == m_step)
        return;
    m_step = step;
    setAccessibleName(accessibleText(step));
    update();
}

QString OnboardingProgress::accessibleText(OnboardingStep step) {
    // Counted from one: the permissions step (raw 3) reads "Step 4 of 4".
    return tr("Step %1 of %2").arg(OnboardingSteps::rawValue(step) + 1).arg(int(OnboardingSteps::all.size()));
}

QList<PaletteRole> OnboardingProgress::dotColors() const {
    QList<PaletteRole> colors;
    // A dot is Brass when its step is at or before the current one. On market (raw 1) the colours
    // are Brass, Brass, ControlEdge, ControlEdge.
    for (const OnboardingStep dot : OnboardingSteps::all)
        colors << (OnboardingSteps::rawValue(dot) <= OnboardingSteps::rawValue(m_step) ? PaletteRole::Brass
                                                                                        : PaletteRole::ControlEdge);
    return colors;
}

QSize OnboardingProgress::sizeHint() const {
    const int count = int(OnboardingSteps::all.size());
    return {count * dotSide + (count - 1) * dotSpacing, dotSide};
}

void OnboardingProgress::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Centres the dots vertically when the widget is taller than one dot.
    const qreal top = (height() - dotSide) / 2.0;
    qreal left = 0;
    for (const PaletteRole color : dotColors()) {
        painter.setBrush(Palette::color(color));
        painter.drawEllipse(QRectF(left, top, dotSide, dotSide));
        left += dotSide + dotSpacing;
    }
}

OnboardingView::OnboardingView(const VemraEnvironment &environment, QWidget *parent)
    : OnboardingView(OnboardingServices::from(environment), parent) {}

// m_flow is parented to the dialog, so Qt deletes it with the dialog. It is created in the
// initialiser because the widgets below read its step and services.
OnboardingView::OnboardingView(OnboardingServices services, QWidget *parent)
    : QDialog(parent), m_flow(new OnboardingFlow(std::move(services), this)) {
    setObjectName(QStringLiteral("onboardingView"));
    setWindowTitle(tr("Welcome to Vemra"));
    setWindowModality(Qt::WindowModal);
    // No close button: the footer is the only way out.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint &
                   ~Qt::WindowContextHelpButtonHint);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // SetFixedSize makes the dialog take exactly its layout's size hint, so the user cannot resize
    // it. It grows or shrinks as the error line shows or hides.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    m_progress = new OnboardingProgress(m_flow->step(), this);
    header->addWidget(m_progress, 0, Qt::AlignLeft);
    m_title = new TextLabel(QString(), TypeScale::title(), PaletteRole::Ink, this);
    m_title->setObjectName(QStringLiteral("onboarding.title"));
    header->addWidget(m_title);
    m_subtitle = new TextLabel(QString(), TypeScale::body(), PaletteRole::Muted, this);
    m_subtitle->setObjectName(QStringLiteral("onboarding.subtitle"));
    m_subtitle->setWordWrap(true);
    header->addWidget(m_subtitle);
    column->addLayout(header);

    // The width inside the 24 px margins on both sides: 540 − 48 = 492.
    const int innerWidth = sheetWidth - 48;
    m_stepArea = new QWidget(this);
    m_stepArea->setObjectName(QStringLiteral("onboarding.stepArea"));
    // A fixed size keeps the sheet's dimensions the same whichever step fills the area.
    m_stepArea->setFixedSize(innerWidth, stepAreaHeight);
    m_stepLayout = new QVBoxLayout(m_stepArea);
    m_stepLayout->setContentsMargins(0, 0, 0, 0);
    m_stepLayout->setSpacing(0);
    column->addWidget(m_stepArea);

    m_error = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Danger, this);
    m_error->setObjectName(QStringLiteral("onboarding.error"));
    m_error->setWordWrap(true);
    m_error->setFixedWidth(innerWidth);
    column->addWidget(m_error);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *skip = new PlainButton(this);
    skip->setObjectName(QStringLiteral("onboarding.skip"));
    // Tab-only focus: a mouse click does not move the focus onto the skip button.
    skip->setFocusPolicy(Qt::TabFocus);
    auto *skipLayout = new QHBoxLayout(skip);
    skipLayout->setContentsMargins(2, 2, 2, 2);
    m_skipLabel = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted, skip);
    // Clicks pass through the label to the button underneath.
    m_skipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    skipLayout->addWidget(m_skipLabel);
    // Skipping calls finish(false). The finished handler below then emits the result and closes
    // the sheet.
    connect(skip, &QAbstractButton::clicked, m_flow, [this] { m_flow->finish(false); });
    m_skip = skip;
    footer->addWidget(skip);
    footer->addStretch(1);
    m_primary = new StyledButton(QString(), ButtonStyle::primary, this);
    m_primary->setObjectName(QStringLiteral("onboarding.primary"));
    // As the default button, Return clicks it while it is visible and enabled.
    m_primary->setDefault(true);
    m_primary->setAutoDefault(true);
    connect(m_primary, &QAbstractButton::clicked, m_flow, &OnboardingFlow::advance);
    footer->addWidget(m_primary);
    column->addLayout(footer);

    connect(m_flow, &OnboardingFlow::stepChanged, this, &OnboardingView::showStep);
    connect(m_flow, &OnboardingFlow::appChanged, this, &OnboardingView::renderFooter);
    connect(m_flow, &OnboardingFlow::errorMessageChanged, this, &OnboardingView::renderError);
    // The result is emitted before accept() hides the dialog.
    connect(m_flow, &OnboardingFlow::finished, this, [this](const std::optional<TrackedApp> &app) {
        emit onboardingFinished(app);
        accept();
    });
    fillWithBase(this);
    // The connections above fire only on later changes, so the error line and the first step are
    // drawn once here.
    renderError();
    showStep();
}

QAbstractButton *OnboardingView::primaryButton() const { return m_primary; }

// Left empty, so no reject() call ends the dialog, whether it comes from Escape or elsewhere. The
// only exit is accept() through the flow's finished signal.
void OnboardingView::reject() {}

void OnboardingView::closeEvent(QCloseEvent *event) {
    // Until the flow finishes, close requests from the window manager are ignored.
    if (m_flow->isFinished())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

QWidget *OnboardingView::buildStep() {
    OnboardingFlow &flow = *m_flow;
    switch (flow.step()) {
    case OnboardingStep::app:
        // The callback hands a picked search result to m_flow->pick().
        return new OnboardingAppStep(flow.services(), flow.market(),
                                     [this](const AppStoreClient::AppSummary &summary) { m_flow->pick(summary); });
    case OnboardingStep::market:
        return new OnboardingMarketStep(flow.app(), flow);
    case OnboardingStep::keywords: {
        // The keywords step needs a chosen app; without one the step area stays empty and
        // stepWidget() is null.
        const std::optional<TrackedApp> app = flow.app();
        if (!app)
            return nullptr;
        return new OnboardingKeywordsStep(*app, flow);
    }
    case OnboardingStep::permissions:
        return new OnboardingPermissionsStep(flow.services());
    }
    return nullptr;
}

void OnboardingView::showStep() {
    const OnboardingStep step = m_flow->step();
    m_progress->setStep(step);
    m_title->setText(OnboardingSteps::title(step));
    m_subtitle->setText(OnboardingSteps::subtitle(step, m_flow->services().hasSystemTray()));

    // The old step may be the sender of what moved the flow on (a result row's
    // button): it goes once control has returned to the event loop.
    if (m_stepWidget) {
        // Keep the focus off the footer while the focused field goes away
        // (hiding it would hand the focus on as if by Tab).
        if (QWidget *focused = focusWidget(); focused && m_stepWidget->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        // Hidden at once so it stops painting and taking input until deleteLater destroys it.
        m_stepWidget->hide();
        m_stepLayout->removeWidget(m_stepWidget);
        m_stepWidget->deleteLater();
        m_stepWidget = nullptr;
    }
    m_stepWidget = buildStep();
    if (m_stepWidget) {
        m_stepLayout->addWidget(m_stepWidget);
        // The new step animates in over 250 ms with an ease-out curve.
        playInsertion(m_stepWidget, Transition{}, Motion::easeOut(250));
    }
    // The footer follows the step: the skip text, the primary title and visibility, and whether
    // advancing is allowed.
    renderFooter();
    // The app step has a hidden primary button, so the focus stays put there. Before the dialog is
    // shown, focus is not moved.
    if (isVisible() && step != OnboardingStep::app)
        m_primary->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::renderFooter() {
    const OnboardingStep step = m_flow->step();
    // It is the same button on every step and always calls finish(false); only its label changes,
    // to "Close" on the last step.
    m_skipLabel->setText(step == OnboardingStep::permissions ? tr("Close") : tr("Skip setup"));
    // The accessible name mirrors the label, because the button itself is given no text.
    m_skip->setAccessibleName(m_skipLabel->text());
    const auto primary = OnboardingSteps::primaryButtonTitle(step);
    m_primary->setVisible(primary.has_value());
    if (primary)
        m_primary->setText(*primary);
    // appChanged also runs this method, so canAdvance() is read again whenever the chosen app
    // changes.
    m_primary->setEnabled(m_flow->canAdvance());
}

void OnboardingView::renderError() {
    const auto &message = m_flow->errorMessage();
    m_error->setText(message.value_or(QString()));
    // With no message the line hides, and because of SetFixedSize the sheet shrinks by its height.
    m_error->setVisible(message.has_value());
}

} // namespace Vemra
