/*
 * Builds and runs the add-keywords dialog: a country picker, a plain-text editor for the terms, a
 * row of suggestion chips and the Cancel and Add buttons. Every edit or country change runs
 * recount, which reads the app's tracked terms for that storefront, recomputes the new entries and
 * relabels Add, and restartSuggestions, which cancels the previous hint request and starts a
 * loadSuggestions coroutine. That coroutine waits, asks the App Store and hands the result to
 * showSuggestions, which rebuilds the chips and resizes the sheet. Keyword saves from elsewhere
 * also trigger a recount. The static rule functions are pure and hold no state.
 */
#include "Vemra/Views/Keywords/AddKeywordSheet.h"

#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Components/ActivitySpinner.h"
#include "Vemra/Views/Components/FlowLayout.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/PlainText.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/KeywordTracker.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "Platform/Log.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// A suggestion: Inter 12 Ink on an AccentSoft capsule, 8 × 4 inside. Given
// less than its width (a hint wider than the row), it elides its text.
class SuggestionChip : public QAbstractButton {
public:
    explicit SuggestionChip(const QString &suggestion) {
        setText(MenuText::escaped(suggestion));   // an "&" in a hint is no shortcut
        setFont(TypeScale::callout());
        setFocusPolicy(Qt::TabFocus);
        setToolTip(PlainText::toolTip(AddKeywordSheet::tr("Add ‘%1’ to the list").arg(suggestion)));
        setAccessibleName(suggestion);
        // Maximum lets the flow layout shrink a chip below its hint, down to minimumSizeHint, but
        // never widen it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    // text() holds the escaped form, so the chip is measured on MenuText::shown of it: the text
    // advance plus 8 px each side, and the font height plus 4 px above and below.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(MenuText::shown(text())) + 16, fontMetrics().height() + 8};
    }
    QSize minimumSizeHint() const override {
        // The chip may shrink only to room for "m…" plus padding, and never beyond its own hint,
        // so a hint narrower than "m…" keeps its full width.
        return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("m\u2026")) + 16),
                sizeHint().height()};
    }
    // The text as drawn: whole when the chip has its width (the hint's rounded
    // advance may be a fraction short of the text's), else elided at its end.
    QString shownText() const {
        const QString shown = MenuText::shown(text());
        if (width() >= sizeHint().width())
            return shown;
        // Eliding to the width less 16 keeps the same 8-px padding on both sides as the size hint.
        return fontMetrics().elidedText(shown, Qt::ElideRight, width() - 16);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::AccentSoft));
        // A corner radius of half the height turns the rectangle into a capsule.
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        if (hasFocus()) {
            painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1));
            painter.setBrush(Qt::NoBrush);
            // The focus ring is inset by one pixel, with its radius reduced to match, so it
            // follows the capsule's curve inside the fill.
            painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), shape.height() / 2 - 1, shape.height() / 2 - 1);
        }
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteRole::Ink));
        // Drawing shownText rather than text() keeps the painted string the same as the one
        // sizeHint measured, elided when the chip is narrow.
        painter.drawText(rect(), Qt::AlignCenter, shownText());
    }
};

// The editor's frame: Surface, radius 8, a 1-px Muted outline at 40 %.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QWidget *editor) {
        auto *layout = new QVBoxLayout(this);
        // The one-pixel margins keep the editor inside the outline that paintEvent draws.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(editor);
        // The colours are read from Palette only at paint time, so a scheme change needs a
        // repaint.
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Palette::color(PaletteRole::Surface));
        painter.setPen(QPen(withOpacity(Palette::color(PaletteRole::Muted), 0.4), 1));
        // The half-pixel inset centres the one-pixel pen on pixels, so the outline is crisp and
        // stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// Counts LF, VT, FF, CR, NEL and the Unicode line and paragraph separators. A CR LF pair yields an
// empty piece between the two breaks, and currentLine drops that piece.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

} // namespace

// --- rules ------------------------------------------------------------------

QString AddKeywordSheet::currentLine(const QString &text) {
    // A CR LF pair is one break; empty pieces go.
    QString last;
    QString piece;
    // For example, "foo\r\nbar \n\n" gives the pieces "foo", "", "bar " and "", so last becomes
    // "bar ".
    for (QChar c : text) {
        if (isLineBreak(c)) {
            if (!piece.isEmpty())
                last = piece;
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        last = piece;
    // Only spaces and tabs are trimmed; other whitespace stays part of the line. In the example
    // above, "bar " comes back as "bar".
    qsizetype start = 0;
    qsizetype end = last.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(last[start]))
        ++start;
    while (end > start && blank(last[end - 1]))
        --end;
    return last.mid(start, end - start);
}

QStringList AddKeywordSheet::newEntries(const QString &text, const QSet<QString> &tracked) {
    QStringList entries;
    // The lookup in tracked is an exact match, so tracked must hold terms in the same normalised
    // form that split yields.
    for (const QString &term : RankingEngine::KeywordNormalizer::split(text))
        if (!tracked.contains(term))
            entries.append(term);
    return entries;
}

QString AddKeywordSheet::appendedSuggestion(const QString &text, const QString &suggestion) {
    // The three cases give: "" becomes "s\n"; "a\n" becomes "a\ns\n"; and "a" also becomes
    // "a\ns\n". The result always ends in a line feed, so the next typing starts a fresh line.
    if (text.isEmpty())
        return suggestion + QLatin1Char('\n');
    if (text.endsWith(QLatin1Char('\n')))
        return text + suggestion + QLatin1Char('\n');
    return text + QLatin1Char('\n') + suggestion + QLatin1Char('\n');
}

QStringList AddKeywordSheet::suggestionsShown(const QStringList &answer, const QString &line) {
    QStringList shown;
    QSet<QString> terms;
    for (const QString &suggestion : answer) {
        // The exact-match skip comes before the term is recorded. A later spelling that normalises
        // to the same term as the line can therefore still be shown once.
        if (suggestion == line)
            continue;
        const QString term = RankingEngine::KeywordNormalizer::normalize(suggestion);
        if (terms.contains(term))
            continue;
        terms.insert(term);
        shown.append(suggestion);
    }
    return shown;
}

// --- the sheet ----------------------------------------------------------------

AddKeywordSheet::AddKeywordSheet(const VemraEnvironment &environment, PersistentID appID,
                                 std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QDialog(parent), m_context(environment.container->mainContext()), m_runner(*environment.runner),
      m_appStore(environment.appStore), m_analytics(environment.analytics), m_clock(std::move(clock)),
      m_appID(appID) {
    setObjectName(QStringLiteral("addKeywordSheet"));
    setWindowTitle(tr("Add keywords"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    fillWithBase(this);

    auto app = m_context.fetch<TrackedApp>(appID);
    // If the fetch fails, or the app no longer exists, m_app stays empty. The storefront then
    // stays default, the picker lists no markets and add does nothing.
    if (!app.ok())
        m_runner.report(app.error());
    else
        m_app = *app;
    if (m_app)
        m_storefront = m_app->primaryStorefront();

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    stack->addWidget(new TextLabel(tr("Add keywords"), TypeScale::title(), PaletteRole::Ink));

    // "Country": the app's markets first, then every other storefront.
    m_picker = new StorefrontPicker(m_storefront, tr("Country"),
                                    m_app ? m_app->markets() : QList<AppStoreClient::Storefront>());
    m_picker->setObjectName(QStringLiteral("countryPicker"));
    connect(m_picker, &StorefrontPicker::selectionWritten, this, &AddKeywordSheet::setStorefront);
    stack->addWidget(m_picker);

    auto *entry = new QVBoxLayout;
    entry->setSpacing(4);
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(QStringLiteral("keywordList"));
    m_editor->setAccessibleName(tr("Keywords, one per line"));
    m_editor->setFont(TypeScale::body());
    m_editor->setFrameShape(QFrame::NoFrame);
    // Tab moves the focus instead of typing a tab, but pasted text can still hold tabs, which
    // currentLine trims.
    m_editor->setTabChangesFocus(true);
    m_editor->document()->setDocumentMargin(8);
    // A transparent Base with autofill off lets the EditorFrame's Surface show through. The lambda
    // runs again on each scheme change because the colours are copied into the palette when it is
    // called.
    const auto styleEditor = [this] {
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Palette::color(PaletteRole::Ink));
        palette.setColor(QPalette::Highlight, Palette::color(PaletteRole::AccentSoft));
        palette.setColor(QPalette::HighlightedText, Palette::color(PaletteRole::Ink));
        m_editor->setPalette(palette);
        m_editor->viewport()->setAutoFillBackground(false);
    };
    styleEditor();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, styleEditor);
    auto *frame = new EditorFrame(m_editor);
    frame->setFixedHeight(170);
    entry->addWidget(frame);
    entry->addWidget(new TextLabel(tr("One keyword per line. Duplicates for this country are skipped."),
                                   TypeScale::caption(), PaletteRole::Muted));
    stack->addLayout(entry);

    // The suggestions: at least 28 high, as many lines of chips as they take.
    auto *suggestionRow = new QWidget;
    suggestionRow->setObjectName(QStringLiteral("suggestionRow"));
    suggestionRow->setMinimumHeight(28);
    auto *suggestionLayout = new QHBoxLayout(suggestionRow);
    suggestionLayout->setContentsMargins(0, 0, 0, 0);
    suggestionLayout->setSpacing(8);
    m_spinner = new ActivitySpinner(14);
    m_spinner->hide();
    suggestionLayout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // The static_cast assumes chipRow gives the widget a FlowLayout; showSuggestions refills that
    // layout.
    m_chips = chipRow({}, 8);
    m_chips->setObjectName(QStringLiteral("suggestionChips"));
    m_chips->hide();
    m_chipRow = static_cast<FlowLayout *>(m_chips->layout());
    suggestionLayout->addWidget(m_chips, 1, Qt::AlignVCenter);
    m_placeholder = new TextLabel(tr("Suggestions from the App Store appear while you type."), TypeScale::caption(),
                                  PaletteRole::Muted);
    // The chips and the placeholder share the stretch; showSuggestions shows exactly one of the
    // two.
    suggestionLayout->addWidget(m_placeholder, 1);
    stack->addWidget(suggestionRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new StyledButton(tr("Cancel"), ButtonStyle::secondary);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Without this, Return could fire Cancel while it has the focus; Add is the single default
    // button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    // The label stays empty until recount, called at the end of the constructor, sets the count.
    m_add = new StyledButton(QString(), ButtonStyle::primary);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setDefault(true);
    connect(m_add, &QAbstractButton::clicked, this, &AddKeywordSheet::add);
    buttons->addWidget(m_add);
    stack->addLayout(buttons);
    auto *addShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(addShortcut, &QShortcut::activated, this, [this] {
        // The shortcut fires whatever the button's state, so it checks that Add is enabled first.
        if (m_add->isEnabled())
            add();
    });

    connect(m_editor, &QPlainTextEdit::textChanged, this, &AddKeywordSheet::textChanged);
    // The tracked terms: counted again when a save names the app's keywords (or cannot name what it changed).
    auto *saves = new StoreChangeBatch(m_context, RecordType::Keyword, this);
    connect(saves, &StoreChangeBatch::changed, this, [this](const StoreChanges &changes) {
        // Recounts when the change set cannot name keyword records, or when this app is among the
        // owners of the changed keywords; saves for other apps are ignored.
        if (!changes.isNamed(RecordType::Keyword) ||
            (m_app && changes.owners(RecordType::Keyword).contains(m_app->persistentID)))
            recount();
    });
    // Runs only after m_add exists, because recount labels it. With the empty text,
    // restartSuggestions clears the hints without making a request.
    recount();
    restartSuggestions();
    m_editor->setFocus();
}

AddKeywordSheet::~AddKeywordSheet() {
    *m_alive = false;
    if (m_suggestionTask)
        m_suggestionTask->cancel();
}

QString AddKeywordSheet::text() const {
    return m_editor->toPlainText();
}

void AddKeywordSheet::setText(const QString &text) {
    m_editor->setPlainText(text);
    // Moving the cursor to the end lets typing continue after an appended suggestion.
    m_editor->moveCursor(QTextCursor::End);
}

void AddKeywordSheet::setStorefront(const AppStoreClient::Storefront &storefront) {
    // A repeated selection costs nothing: no recount, no new request and no write back to the
    // picker.
    if (storefront == m_storefront)
        return;
    m_storefront = storefront;
    m_picker->setSelection(storefront);
    recount();
    restartSuggestions();
}

void AddKeywordSheet::textChanged() {
    recount();
    restartSuggestions();
}

void AddKeywordSheet::recount() {
    QSet<QString> tracked;
    if (m_app) {
        auto terms = m_app->trackedTerms(m_context, m_storefront.code());
        if (terms.ok())
            tracked = *terms;
        else
            m_runner.report(terms.error());
    }
    m_entries = newEntries(text(), tracked);
    // The plural form is chosen from the count and then filled in. For example, 1 gives "Add 1
    // keyword" and 3 gives "Add 3 keywords".
    m_add->setText(Platform::Text::plural(m_entries.size(), tr("Add %1 keyword"), tr("Add %1 keywords")).arg(m_entries.size()));
    m_add->setEnabled(!m_entries.isEmpty());
    // The label's width changes with the count, so the button asks for new geometry.
    m_add->updateGeometry();
}

void AddKeywordSheet::appendSuggestion(const QString &suggestion) {
    setText(appendedSuggestion(text(), suggestion));
}

void AddKeywordSheet::restartSuggestions() {
    const QString line = currentLine(text());
    const QString key = line + QLatin1Char('|') + m_storefront.code();
    // An unchanged line and country keeps the running request. For example, typing "shoes" and
    // then a line feed leaves the current line "shoes", so nothing is re-requested.
    if (key == m_suggestionKey && m_suggestionTask)
        return;
    m_suggestionKey = key;
    if (m_suggestionTask)
        m_suggestionTask->cancel();
    m_suggestionTask = std::make_unique<Platform::CancellationSource>();
    // Each restart raises m_generation, which lets a finished request tell whether a newer one has
    // replaced it.
    loadSuggestions(line, m_storefront, m_suggestionTask->token(), ++m_generation);
}

QCoro::Task<void> AddKeywordSheet::loadSuggestions(QString line, AppStoreClient::Storefront storefront,
                                                   Platform::CancellationToken token, quint64 generation) {
    // Below two characters as shown, the hints are cleared at once, without a pause or a request.
    if (Platform::Text::graphemeCount(line) < 2) {
        m_suggestions.clear();
        showSuggestions();
        co_return;
    }
    // These copies are taken before the first suspension, so they stay valid even if the sheet is
    // destroyed while the coroutine waits.
    const auto alive = m_alive;
    const auto clock = m_clock;
    const auto appStore = m_appStore;
    try {
        // The pause debounces typing; a cancellation throws and ends the request quietly.
        co_await clock->sleep(0.3, token);
    } catch (const Platform::CancellationError &) {
        co_return;
    }
    // The alive flag is tested first because the generation test reads a member of the sheet.
    if (!*alive || token.isCancelled() || generation != m_generation)
        co_return;
    m_loading = true;
    // Records which request owns the spinner, so that only that request can stop it.
    m_loadingGeneration = generation;
    showSuggestions();

    QStringList answer;
    try {
        answer = co_await appStore->hints(line, storefront, token);
    } catch (const Platform::CancellationError &) {
    } catch (const std::exception &error) {
        // Other failures are only logged. The answer then stays empty, so a current request clears
        // the hints.
        qCInfo(Platform::Log::hints()).noquote()
            << QStringLiteral("Suggestions for the keyword sheet failed: %1").arg(QString::fromUtf8(error.what()));
    }
    if (!*alive)
        co_return;
    if (token.isCancelled() || generation != m_generation) {
        // Superseded: the suggestions stay; the spinner stops unless a newer request shows it.
        if (m_loadingGeneration == generation)
            m_loading = false;
        showSuggestions();
        co_return;
    }
    m_suggestions = suggestionsShown(answer, line);
    m_loading = false;
    showSuggestions();
}

void AddKeywordSheet::showSuggestions() {
    // The old chips are cleared first. Each new chip's lambda captures its suggestion by value, so
    // a click still works after m_suggestions changes.
    clearLayout(m_chipRow);
    for (qsizetype i = 0; i < m_suggestions.size(); ++i) {
        auto *chip = new SuggestionChip(m_suggestions[i]);
        chip->setObjectName(QStringLiteral("suggestion.%1").arg(i));
        connect(chip, &QAbstractButton::clicked, this, [this, suggestion = m_suggestions[i]] {
            appendSuggestion(suggestion);
        });
        m_chipRow->addWidget(chip);
    }
    m_spinner->setVisible(m_loading);
    m_chips->setVisible(!m_suggestions.isEmpty());
    m_placeholder->setVisible(m_suggestions.isEmpty());
    // The sheet takes the height of the lines of chips (its width is fixed).
    if (isVisible()) {
        // The layout is activated before adjustSize, so the size uses the new lines of chips
        // through the sizeHint override.
        layout()->activate();
        adjustSize();
    }
}

QSize AddKeywordSheet::sizeHint() const {
    // The chips' lines at the sheet's own width, not at the width of one line of all of them.
    QSize hint = QDialog::sizeHint();
    hint.setWidth(width());
    if (layout() && layout()->hasHeightForWidth())
        hint.setHeight(layout()->totalHeightForWidth(width()));
    return hint;
}

void AddKeywordSheet::add() {
    // This is the list recount computed last, so it matches the count shown on the button.
    const QStringList terms = m_entries;
    if (terms.isEmpty() || !m_app)
        return;
    // Tracks only in the one storefront chosen in the picker, tagged as a manual addition.
    const TrackOutcome outcome = KeywordTracker(m_context, m_runner, m_analytics, m_clock)
                                     .track(m_app->persistentID, terms, QStringList{m_storefront.code()},
                                            KeywordsAddedSource::manual);
    if (!outcome.stored()) {
        m_runner.report(outcome.error);
        return;   // the sheet stays open with what the user typed
    }
    // The signal is emitted before accept, so listeners receive the IDs while the sheet still
    // exists.
    emit keywordsAdded(outcome.createdIDs());
    accept();
}

} // namespace Vemra
