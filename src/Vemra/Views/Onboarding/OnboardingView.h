#pragma once
// The first-run sheet. The main window opens it (window-modal, open()) when
// "onboardingCompleted" is false and no app is stored:
//
//   auto *sheet = new OnboardingView(OnboardingServices::from(environment), window);
//   connect(sheet, &OnboardingView::onboardingFinished, window, [](const std::optional<TrackedApp> &app) { ... });
//   sheet->setAttribute(Qt::WA_DeleteOnClose);
//   sheet->open();
//
// Four steps (OnboardingFlow): the app, its market, the first keywords, rank
// alerts and start at login. 540 wide, 24 px around, 16 between: the progress
// dots, the step's title (Fraunces 20) and subtitle, the 340-high step area,
// the error line (only while there is one) and the footer ("Skip setup", or
// "Close" on the last step, and the step's primary button, bound to Return,
// on every step but the first). Neither Escape nor the window's close button
// dismisses it: only the footer does, and then onboardingFinished() is
// emitted before the sheet closes.
//
// Object names: "onboardingView", "onboarding.progress", "onboarding.title",
// "onboarding.subtitle", "onboarding.stepArea", "onboarding.error",
// "onboarding.skip", "onboarding.primary"; the steps' own names are in their
// headers.
#include "Vemra/Views/Onboarding/OnboardingFlow.h"
#include "Vemra/Views/Onboarding/OnboardingServices.h"
#include "Vemra/Views/Onboarding/OnboardingStep.h"

#include "Vemra/Views/Look/Palette.h"

#include <QDialog>
#include <QList>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace Vemra {

class StyledButton;
class TextLabel;
struct VemraEnvironment;

// The row of four step dots: 6 × 6, 4 apart, Brass up to the current step,
// ControlEdge after it (so a step still ahead shows on the sheet); read as
// "Step <n> of 4".
class OnboardingProgress : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingProgress(OnboardingStep step, QWidget *parent = nullptr);

    OnboardingStep step() const { return m_step; }
    void setStep(OnboardingStep step);
    // The colour of each dot, in step order.
    QList<PaletteRole> dotColors() const;
    static QString accessibleText(OnboardingStep step);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OnboardingStep m_step;
};

class OnboardingView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 540;
    static constexpr int stepAreaHeight = 340;

    explicit OnboardingView(OnboardingServices services, QWidget *parent = nullptr);
    explicit OnboardingView(const VemraEnvironment &environment, QWidget *parent = nullptr);

    OnboardingFlow &flow() const { return *m_flow; }
    // The widget of the current step (none on the keywords step without an app).
    QWidget *stepWidget() const { return m_stepWidget; }
    OnboardingProgress *progress() const { return m_progress; }
    TextLabel *titleLabel() const { return m_title; }
    TextLabel *subtitleLabel() const { return m_subtitle; }
    TextLabel *errorLabel() const { return m_error; }
    QAbstractButton *skipButton() const { return m_skip; }
    // Hidden on the app step.
    QAbstractButton *primaryButton() const;

    // Escape does nothing: only the footer closes the sheet.
    void reject() override;

signals:
    // The sheet finished or was skipped: the app chosen (none when none was).
    void onboardingFinished(const std::optional<Vemra::TrackedApp> &app);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showStep();
    void renderFooter();
    void renderError();
    QWidget *buildStep();

    OnboardingFlow *m_flow;
    OnboardingProgress *m_progress;
    TextLabel *m_title;
    TextLabel *m_subtitle;
    QWidget *m_stepArea;
    QVBoxLayout *m_stepLayout;
    QWidget *m_stepWidget = nullptr;
    TextLabel *m_error;
    StyledButton *m_primary;
    QAbstractButton *m_skip;
    TextLabel *m_skipLabel;
};

} // namespace Vemra
