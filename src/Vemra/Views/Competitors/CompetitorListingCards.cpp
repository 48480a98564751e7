/*
 * Builds the cards of a competitor listing page from values that ListingPresentation prepares: a
 * rating badge, the title and subtitle budget benchmark, the store text fields, the searches the
 * rival ranks for, the description, the screenshots, the release notes and details, and loading
 * and error cards. Each card's set() compares its input with the one it last built from and
 * returns when they are equal. Otherwise it builds a whole new content widget and passes it to
 * Card::setContent. Buttons report through the card's callback members (addGaps, addToResearch,
 * track, research, retry), each called only when set. The helpers below make parentless widgets
 * and layouts that gain their owner when added.
 */
#include "Vemra/Views/Competitors/CompetitorListingCards.h"

#include "Vemra/Views/Components/ActivitySpinner.h"
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Competitors/ScreenshotTile.h"
#include "Vemra/Views/Components/ViewSupport.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Components/DisclosureRow.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/FlowLayout.h"
#include "Vemra/Views/Components/SelectableText.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace LP = ListingPresentation;
using AppStoreClient::AppSummary;

namespace {

// The out parameter hands back the column's layout so the caller can fill it; the widget has no
// parent until it is placed.
QWidget *column(int spacing, QVBoxLayout **layout = nullptr) {
    auto *widget = new QWidget;
    auto *box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    if (layout)
        *layout = box;
    return widget;
}

// The layout has no parent; it must go into another layout through addLayout() or onto a widget
// through setLayout().
QHBoxLayout *row(int spacing) {
    auto *box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    return box;
}

// The symbol (14 medium, Brass) and the card's title (15 semibold, Ink).
QHBoxLayout *cardHeader(const QString &symbol, const QString &title, const QString &name) {
    QHBoxLayout *line = row(8);
    line->addWidget(new SymbolImage(symbol, 14, SymbolWeight::medium, PaletteRole::Brass), 0, Qt::AlignVCenter);
    auto *label = new ElidedLabel(title, TypeScale::headline(), PaletteRole::Ink);   // a rival's long name gives way
    label->setObjectName(name);
    line->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch sits after the title, so any widget a caller adds to this line afterwards lines
    // up at the trailing edge.
    line->addStretch(1);
    return line;
}

TextLabel *text(const QString &value, const QFont &font, PaletteRole color, const QString &name = {}) {
    auto *label = new TextLabel(value, font, color);
    // Plain text keeps markup-like characters in store strings from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    // An empty name leaves the object name as it is.
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// Store text the user can select. It wraps, and a token too long for the line
// (a run of "=", a long name, a keyword field without blanks) wraps anywhere
// rather than widen the sheet.
SelectableText *selectable(const QString &value, const QFont &font, const QString &name) {
    auto *label = new SelectableText(value, font, PaletteRole::Ink);
    label->setObjectName(name);
    return label;
}

// The same for text that is only read.
SelectableText *wrapped(const QString &value, const QFont &font, PaletteRole color, const QString &name) {
    auto *label = new SelectableText(value, font, color);
    label->setObjectName(name);
    // Interaction, focus and the text cursor are all turned off, so the text behaves like a label
    // while keeping SelectableText's wrapping.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    label->viewport()->setCursor(Qt::ArrowCursor);
    return label;
}

// One line of store text that gives way with "…" (whole in its tooltip).
ElidedLabel *elided(const QString &value, const QFont &font, PaletteRole color, const QString &name) {
    auto *label = new ElidedLabel(value, font, color);
    label->setObjectName(name);
    return label;
}

// Keyword pills are held to this width; a longer keyword is cut with "…".
constexpr int pillMaximumWidth = 240;

// A block of text set off inside a card (which lies on Surface): Base, radius
// 8, padded 8, across the card.
class InsetBox : public QWidget {
public:
    explicit InsetBox(QWidget *content) {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(8, 8, 8, 8);
        box->addWidget(content);
        // The colour is read from the palette at paint time, so a scheme change only needs a
        // repaint.
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::Base));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QWidget *counter(const LP::Counter &value, const QString &name) {
    // Both the text and its colour come from the LP::Counter as given.
    return text(value.text, TypeScale::numeric(), value.color, name);
}

// "Extracted keywords:" and the first six keywords as accent pills.
QWidget *extractedKeywords(const QStringList &keywords, const QString &name) {
    auto *widget = new QWidget;
    widget->setObjectName(name);
    QHBoxLayout *line = row(4);
    widget->setLayout(line);
    line->setContentsMargins(0, 4, 0, 0);
    // The pills flow onto further lines rather than widen the card; the label
    // stands level with the first line.
    QList<QWidget *> pills;
    for (const QString &keyword : LP::shownKeywords(keywords)) {
        auto *pill = new PillBadge(keyword, PillBadge::Tone::accent);
        pill->setMaximumWidth(pillMaximumWidth);
        pills.append(pill);
    }
    TextLabel *label = text(QCoreApplication::translate("CompetitorListing", "Extracted keywords:"),
                            TypeScale::caption(), PaletteRole::Muted);
    // Example: a pill 22 high beside a label 16 high gives a top margin of 3, which centres the
    // label on the first line of pills. A label taller than the pill gets 0, and with no pills the
    // label gets no margin.
    if (!pills.isEmpty())
        label->setContentsMargins(
            0, std::max(0, (pills.first()->sizeHint().height() - label->sizeHint().height()) / 2), 0, 0);
    line->addWidget(label, 0, Qt::AlignTop);
    // The chip row gets the stretch, so it takes the width left after the label and wraps within
    // it.
    line->addWidget(chipRow(pills, 4), 1);
    return widget;
}

StyledButton *secondary(const QString &title, const QString &name) {
    auto *button = new StyledButton(title, ButtonStyle::secondary);
    button->setObjectName(name);
    // Without this, a focused button in a dialog would become the default button and take the
    // Return key.
    button->setAutoDefault(false);
    return button;
}

// A round icon button of the searches card: the symbol (10 semibold, Ink),
// 4 px around it, on the face of a round button (a Surface disc with a
// ControlEdge ring).
class RoundIconButton : public PlainButton {
public:
    RoundIconButton(const QString &symbol, const QString &help) : m_symbol(symbol) {
        setToolTip(PlainText::toolTip(help));
        setAccessibleName(help);
        setCursor(Qt::PointingHandCursor);
        // The side leaves 4 px around the 10-point symbol, the same inset that the paint event
        // takes from the rect.
        const int side = Symbols::pixelSize(10) + 8;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The round face is drawn first and the symbol over it; the base class paints last, on top
        // of both.
        paintRoundButton(painter, QRectF(rect()));
        Symbols::paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4), m_symbol, Palette::color(PaletteRole::Ink),
                       SymbolWeight::semibold);
        PlainButton::paintEvent(event);
    }

private:
    QString m_symbol;
};

} // namespace

// --- RatingBadge ------------------------------------------------------------------

RatingBadge::RatingBadge(double rating, std::optional<qint64> count, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ratingBadge"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(8, 2, 8, 2);
    line->setSpacing(4);
    line->addWidget(new SymbolImage(QStringLiteral("star.fill"), 10, SymbolWeight::regular, PaletteRole::Brass), 0,
                    Qt::AlignVCenter);
    line->addWidget(Vemra::text(LP::ratingText(rating), TypeScale::numeric(), PaletteRole::Ink), 0, Qt::AlignVCenter);
    // m_text collects the rating and, when there is one, the count text joined by a space; the
    // result becomes the accessible name.
    m_text = LP::ratingText(rating);
    // The count appears only when LP::ratingCountText returns text for it.
    if (const auto countText = LP::ratingCountText(count)) {
        line->addWidget(Vemra::text(*countText, TypeScale::caption(), PaletteRole::Muted), 0, Qt::AlignVCenter);
        m_text += QLatin1Char(' ') + *countText;
    }
    setAccessibleName(m_text);
    // The fixed policy holds the badge at its content size instead of stretching it across a row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void RatingBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(PaletteRole::Surface));
    // A radius of half the height gives the badge fully round ends.
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// --- BenchmarkCard -------------------------------------------------------------------

BenchmarkCard::BenchmarkCard(QWidget *parent) : Card(nullptr, 16, parent) {
    setObjectName(QStringLiteral("listing.benchmark"));
}

void BenchmarkCard::set(const Input &input) {
    // An unchanged input leaves the built widgets as they are; any change rebuilds the whole card.
    if (m_input == input)
        return;
    m_input = input;
    QVBoxLayout *stack;
    QWidget *content = column(12, &stack);

    QHBoxLayout *header = cardHeader(QStringLiteral("chart.bar.xaxis"), LP::benchmarkHeading(input.rivalName),
                                     QStringLiteral("listing.benchmarkTitle"));
    // The storefront label lands after the header's stretch, at the trailing edge.
    header->addWidget(new StorefrontLabel(input.market.flag(), input.market.code(),
                                          AppStoreClient::countryName(input.market.code())),
                      0, Qt::AlignVCenter);
    stack->addLayout(header);

    QHBoxLayout *columns = row(16);
    int index = 0;
    // The title budget comes first, so index 0 names its column "listing.titleBudget" and the
    // second column "listing.subtitleBudget".
    for (const LP::BenchmarkColumn &budget : {input.benchmark.title, input.benchmark.subtitle}) {
        QVBoxLayout *block;
        QWidget *budgetColumn = column(4, &block);
        budgetColumn->setObjectName(index++ == 0 ? QStringLiteral("listing.titleBudget")
                                                 : QStringLiteral("listing.subtitleBudget"));
        block->addWidget(text(budget.title, TypeScale::bodyEmphasis(), PaletteRole::Ink));
        QHBoxLayout *values = row(12);
        // Both columns hold value labels named "rival" and "yours"; the column widget that
        // contains them tells them apart.
        for (const auto &[label, value, name] : {std::tuple{tr("Rival"), budget.rival, QStringLiteral("rival")},
                                                 std::tuple{tr("Your App"), budget.yours, QStringLiteral("yours")}}) {
            QVBoxLayout *pair;
            QWidget *pairWidget = column(0, &pair);
            pair->addWidget(text(label, TypeScale::caption(), PaletteRole::Muted));
            pair->addWidget(text(value, TypeScale::numeric(), PaletteRole::Ink, name));
            values->addWidget(pairWidget);
        }
        values->addStretch(1);
        block->addLayout(values);
        TextLabel *hint = text(budget.hint, TypeScale::caption(), PaletteRole::Muted, QStringLiteral("hint"));
        hint->setWordWrap(true);
        block->addWidget(hint);
        // The trailing stretch keeps each block at the top of its column when the other column's
        // hint wraps to more lines.
        block->addStretch(1);
        // Both columns get stretch 1 and so share the width equally.
        columns->addWidget(budgetColumn, 1);
    }
    stack->addLayout(columns);

    // The divider and the gap row appear only for a positive gap count.
    if (input.gapCount > 0) {
        stack->addWidget(new Divider);
        QHBoxLayout *gaps = row(8);
        gaps->addWidget(new SymbolImage(QStringLiteral("sparkles"), 13, SymbolWeight::regular, PaletteRole::Brass), 0,
                        Qt::AlignVCenter);
        gaps->addWidget(text(LP::gapRowText(input.gapCount), TypeScale::body(), PaletteRole::Ink,
                             QStringLiteral("listing.gapRow")),
                        0, Qt::AlignVCenter);
        gaps->addStretch(1);
        // Once gaps have been added, the row shows the success text in place of the button.
        if (input.addedGaps) {
            gaps->addWidget(text(LP::addedGapsText(*input.addedGaps), TypeScale::caption(), PaletteRole::Success,
                                 QStringLiteral("listing.addedGaps")),
                            0, Qt::AlignVCenter);
        } else {
            StyledButton *add = secondary(tr("Add Gaps to Research"), QStringLiteral("listing.addGaps"));
            // The callback may be unset; a click then does nothing.
            connect(add, &QAbstractButton::clicked, this, [this] {
                if (addGaps)
                    addGaps();
            });
            gaps->addWidget(add, 0, Qt::AlignVCenter);
        }
        stack->addLayout(gaps);
    }
    setContent(content);
}

// --- StoreFieldsCard -----------------------------------------------------------------

StoreFieldsCard::StoreFieldsCard(std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : Card(nullptr, 16, parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("listing.storeFields"));
}

void StoreFieldsCard::set(const Input &input) {
    if (m_input == input)
        return;
    m_input = input;
    QVBoxLayout *stack;
    QWidget *content = column(16, &stack);
    stack->addLayout(cardHeader(QStringLiteral("app.badge.checkmark"), tr("App Store Connect Fields"),
                                QStringLiteral("listing.fieldsTitle")));

    // Title.
    {
        QVBoxLayout *block;
        QWidget *title = column(4, &block);
        QHBoxLayout *line = row(8);
        line->addWidget(text(tr("Title (Name)"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
        // The counter measures the name with LP::length against LP::titleLimit; LP::fieldCounter
        // supplies both its text and its colour.
        line->addWidget(counter(LP::fieldCounter(LP::length(input.name), LP::titleLimit),
                                QStringLiteral("listing.titleCounter")));
        line->addStretch(1);
        // The title always gets a copy button, even for an empty name; the subtitle gets one only
        // when it has text to copy.
        auto *copy = new CopyButton(input.name, tr("Copy"), m_clock);
        copy->setObjectName(QStringLiteral("listing.copyTitle"));
        line->addWidget(copy);
        block->addLayout(line);
        block->addWidget(selectable(input.name, TypeScale::body(), QStringLiteral("listing.titleText")));
        // Keyword pills appear only when keywords were extracted from the title.
        if (!input.titleKeywords.isEmpty())
            block->addWidget(extractedKeywords(input.titleKeywords, QStringLiteral("listing.titleKeywords")));
        stack->addWidget(title);
    }
    stack->addWidget(new Divider);
    // Subtitle.
    {
        QVBoxLayout *block;
        QWidget *subtitle = column(4, &block);
        QHBoxLayout *line = row(8);
        line->addWidget(text(tr("Subtitle"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
        line->addWidget(counter(LP::fieldCounter(LP::length(input.subtitle), LP::subtitleLimit),
                                QStringLiteral("listing.subtitleCounter")));
        line->addStretch(1);
        if (!input.subtitle.isEmpty()) {
            auto *copy = new CopyButton(input.subtitle, tr("Copy"), m_clock);
            copy->setObjectName(QStringLiteral("listing.copySubtitle"));
            line->addWidget(copy);
        }
        block->addLayout(line);
        // An empty subtitle shows a note in place of the text and skips the subtitle keywords
        // entirely.
        if (input.subtitle.isEmpty()) {
            block->addWidget(text(tr("No subtitle provided by this competitor."), TypeScale::caption(),
                                  PaletteRole::Muted, QStringLiteral("listing.noSubtitle")));
        } else {
            block->addWidget(selectable(input.subtitle, TypeScale::body(), QStringLiteral("listing.subtitleText")));
            if (!input.subtitleKeywords.isEmpty())
                block->addWidget(extractedKeywords(input.subtitleKeywords, QStringLiteral("listing.subtitleKeywords")));
        }
        stack->addWidget(subtitle);
    }
    stack->addWidget(new Divider);
    // The keyword-field draft.
    {
        QVBoxLayout *block;
        QWidget *draft = column(4, &block);
        draft->setObjectName(QStringLiteral("listing.draft"));
        QHBoxLayout *line = row(8);
        line->addWidget(text(tr("Reconstructed Keyword Field Draft"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
        line->addWidget(counter(LP::fieldCounter(LP::length(input.draft.text), LP::keywordFieldLimit),
                                QStringLiteral("listing.draftCounter")));
        line->addStretch(1);
        auto *copy = new CopyButton(input.draft.text, tr("Copy"), m_clock);
        copy->setObjectName(QStringLiteral("listing.copyDraft"));
        line->addWidget(copy);
        block->addLayout(line);
        // The draft text appears only when it has keywords; its counter and copy button above
        // appear either way.
        if (input.draft.keywords.isEmpty()) {
            block->addWidget(text(tr("No keywords could be extracted yet."), TypeScale::caption(), PaletteRole::Muted,
                                  QStringLiteral("listing.noDraft")));
        } else {
            block->addWidget(new InsetBox(selectable(input.draft.text, TypeScale::code(),
                                                     QStringLiteral("listing.draftText"))));
            QHBoxLayout *note = row(8);
            note->setContentsMargins(0, 4, 0, 0);
            TextLabel *explanation =
                text(tr("Deduced from competitor's rankings and high-frequency terms, excluding title/subtitle words."),
                     TypeScale::caption(), PaletteRole::Muted);
            explanation->setWordWrap(true);
            note->addWidget(explanation, 1);
            StyledButton *add = secondary(tr("Add to Research"), QStringLiteral("listing.addDraft"));
            // The keywords are copied into the lambda because input refers to the caller's value,
            // which need not live until the click.
            const QStringList keywords = input.draft.keywords;
            connect(add, &QAbstractButton::clicked, this, [this, keywords] {
                if (addToResearch)
                    addToResearch(keywords);
            });
            note->addWidget(add, 0, Qt::AlignVCenter);
            block->addLayout(note);
        }
        stack->addWidget(draft);
    }
    setContent(content);
}

// --- RankedSearchesCard ----------------------------------------------------------------

RankedSearchesCard::RankedSearchesCard(QWidget *parent) : Card(nullptr, 16, parent) {
    setObjectName(QStringLiteral("listing.searches"));
}

void RankedSearchesCard::set(const Input &input) {
    if (m_input == input)
        return;
    m_input = input;
    QVBoxLayout *stack;
    QWidget *content = column(8, &stack);
    QHBoxLayout *header = cardHeader(QStringLiteral("magnifyingglass"), tr("Searches They Rank For"),
                                     QStringLiteral("listing.searchesTitle"));
    // The header count covers every result, while the list below shows at most
    // LP::shownRankedSearches of them.
    header->addWidget(text(LP::knownSearchesText(int(input.results.size())), TypeScale::caption(), PaletteRole::Muted,
                           QStringLiteral("listing.knownSearches")),
                      0, Qt::AlignVCenter);
    stack->addLayout(header);

    // With no results, the card shows a note for the market in place of a list.
    if (input.results.isEmpty()) {
        TextLabel *none = text(LP::noRankedSearchesText(input.storefrontCode), TypeScale::body(), PaletteRole::Muted,
                               QStringLiteral("listing.noSearches"));
        none->setWordWrap(true);
        none->setContentsMargins(0, 8, 0, 8);
        stack->addWidget(none);
    } else {
        QVBoxLayout *list;
        QWidget *rows = column(4, &list);
        rows->setObjectName(QStringLiteral("listing.searchRows"));
        // mid() clips to the list's length, so a list shorter than the limit is shown whole.
        const QList<RankedSearchResult> shown = input.results.mid(0, LP::shownRankedSearches);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const RankedSearchResult &result = shown[i];
            auto *line = new QWidget;
            // Each row is named after its term, so two results with one term give two rows with
            // one name.
            line->setObjectName(QStringLiteral("search.") + result.term);
            QHBoxLayout *box = row(8);
            line->setLayout(box);
            box->setContentsMargins(0, 4, 0, 4);
            box->addWidget(elided(result.term, TypeScale::body(), PaletteRole::Ink, QStringLiteral("term")), 0,
                           Qt::AlignVCenter);
            // Only gap results carry the "gap" pill.
            if (result.isGap) {
                auto *gap = new PillBadge(tr("gap"), PillBadge::Tone::accent);
                gap->setObjectName(QStringLiteral("gap"));
                box->addWidget(gap, 0, Qt::AlignVCenter);
            }
            box->addStretch(1);
            box->addWidget(text(LP::competitorPositionText(result.competitorPosition), TypeScale::numeric(),
                                PaletteRole::Ink, QStringLiteral("position")),
                           0, Qt::AlignVCenter);
            box->addWidget(text(LP::ownPositionText(result.ownPosition), TypeScale::caption(), PaletteRole::Muted,
                                QStringLiteral("own")),
                           0, Qt::AlignVCenter);
            QHBoxLayout *actions = row(4);
            auto *track = new RoundIconButton(QStringLiteral("plus"), LP::trackHelp(result.term));
            track->setObjectName(QStringLiteral("track"));
            auto *research = new RoundIconButton(QStringLiteral("sparkles"), LP::researchHelp(result.term));
            research->setObjectName(QStringLiteral("research"));
            // The term is copied so that each row's buttons report their own term after result is
            // gone.
            const QString term = result.term;
            connect(track, &QAbstractButton::clicked, this, [this, term] {
                // this-> is needed because the local button named track hides the callback member
                // of the same name; the same holds for research below.
                if (this->track)
                    this->track(term);
            });
            connect(research, &QAbstractButton::clicked, this, [this, term] {
                if (this->research)
                    this->research(term);
            });
            actions->addWidget(track);
            actions->addWidget(research);
            box->addLayout(actions);
            list->addWidget(line);
            // Dividers go only between rows, never after the last one.
            if (i + 1 < shown.size())
                list->addWidget(new Divider);
        }
        stack->addWidget(rows);
    }
    setContent(content);
}

// --- DescriptionCard ---------------------------------------------------------------------

DescriptionCard::DescriptionCard(std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : Card(nullptr, 16, parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("listing.description"));
}

void DescriptionCard::set(const std::optional<QString> &description) {
    // m_input stays empty until the first set, so the first call builds the card even for a
    // missing description; after that, an equal description returns early.
    if (m_input && *m_input == description)
        return;
    m_input = description;
    const LP::DescriptionCard card = LP::descriptionCard(description);
    QVBoxLayout *stack;
    QWidget *content = column(12, &stack);
    QHBoxLayout *header = cardHeader(QStringLiteral("text.alignleft"), tr("App Store Description"),
                                     QStringLiteral("listing.descriptionTitle"));
    // The counter and the copy button come from card, so they appear even when there is no
    // description.
    header->addWidget(counter(card.counter, QStringLiteral("listing.descriptionCounter")), 0, Qt::AlignVCenter);
    auto *copy = new CopyButton(card.copyText, tr("Copy"), m_clock);
    copy->setObjectName(QStringLiteral("listing.copyDescription"));
    header->addWidget(copy, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    // Without a description, only the header and the note are built; the preview, terms and full
    // text are skipped.
    if (!card.isPresent) {
        stack->addWidget(text(tr("No description available."), TypeScale::caption(), PaletteRole::Muted,
                              QStringLiteral("listing.noDescription")));
        setContent(content);
        return;
    }
    {
        QVBoxLayout *block;
        QWidget *preview = column(4, &block);
        block->addWidget(text(tr("Above the Fold Preview (First 3 Lines)"), TypeScale::caption(), PaletteRole::Muted));
        block->addWidget(
            new InsetBox(wrapped(card.preview, TypeScale::body(), PaletteRole::Ink, QStringLiteral("listing.preview"))));
        stack->addWidget(preview);
    }
    if (!card.pills.isEmpty()) {
        QVBoxLayout *block;
        QWidget *terms = column(4, &block);
        terms->setObjectName(QStringLiteral("listing.terms"));
        block->setContentsMargins(0, 4, 0, 0);
        block->addWidget(text(tr("High Frequency Terms in Description:"), TypeScale::caption(), PaletteRole::Muted));
        // Both scroll bars are off and the height is fixed to the pills' own height, so the single
        // line of pills is cut off at the card's edge instead of wrapping or showing a bar.
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Neither the viewport nor the pill line fills its background, so the card's surface shows
        // through.
        scroll->viewport()->setAutoFillBackground(false);
        auto *pills = new QWidget;
        QHBoxLayout *line = row(4);
        pills->setLayout(line);
        for (const QString &pill : card.pills) {
            auto *badge = new PillBadge(pill, PillBadge::Tone::neutral);
            badge->setMaximumWidth(pillMaximumWidth);
            line->addWidget(badge);
        }
        line->addStretch(1);
        scroll->setWidget(pills);
        pills->setAutoFillBackground(false);
        // A resizable widget lets the pill line fill the viewport when the pills are narrower; the
        // trailing stretch keeps them at the leading edge.
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(pills->sizeHint().height());
        block->addWidget(scroll);
        stack->addWidget(terms);
    }
    const QString full = card.copyText;
    // The function builds the full-text widget for the row; it captures the text by value so it
    // does not depend on card after set() returns.
    auto *disclosure = new DisclosureRow(tr("View Full Description"), false, [full] {
        QVBoxLayout *box;
        QWidget *wrapper = column(0, &box);
        box->setContentsMargins(0, 8, 0, 0);
        box->addWidget(selectable(full, TypeScale::body(), QStringLiteral("listing.fullDescription")));
        return wrapper;
    });
    disclosure->setObjectName(QStringLiteral("listing.fullDescriptionRow"));
    stack->addWidget(disclosure);
    setContent(content);
}

// --- ScreenshotsCard -------------------------------------------------------------------------

ScreenshotsCard::ScreenshotsCard(QWidget *parent) : Card(nullptr, 16, parent) {
    setObjectName(QStringLiteral("listing.screenshots"));
}

QList<ScreenshotTile *> ScreenshotsCard::tiles() const {
    return findChildren<ScreenshotTile *>();
}

void ScreenshotsCard::set(const QList<QUrl> &urls) {
    if (m_input == urls)
        return;
    // Tiles whose address stays in the list keep their phase.
    QHash<QUrl, ScreenshotTile *> kept;
    // Tiles are gathered before m_input changes; findChildren searches the whole card, including
    // the old content that is about to be replaced.
    for (ScreenshotTile *tile : tiles()) {
        // Only the first tile for each address is kept, so a repeated address gets a new tile for
        // its later places.
        if (urls.contains(tile->url()) && !kept.contains(tile->url())) {
            // Detaching takes the tile out of the old content, so it outlives that content and can
            // be placed in the new strip.
            tile->setParent(nullptr);
            kept.insert(tile->url(), tile);
        }
    }
    m_input = urls;
    QVBoxLayout *stack;
    QWidget *content = column(8, &stack);
    QHBoxLayout *header = cardHeader(QStringLiteral("photo.stack"), tr("App Store Screenshots"),
                                     QStringLiteral("listing.screenshotsTitle"));
    header->addWidget(text(LP::screenshotCountText(int(urls.size())), TypeScale::caption(), PaletteRole::Muted,
                           QStringLiteral("listing.screenshotCount")),
                      0, Qt::AlignVCenter);
    stack->addLayout(header);
    if (urls.isEmpty()) {
        TextLabel *none = text(tr("No screenshots returned by the store for this market."), TypeScale::body(),
                               PaletteRole::Muted, QStringLiteral("listing.noScreenshots"));
        none->setContentsMargins(0, 8, 0, 8);
        stack->addWidget(none);
    } else {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("listing.screenshotStrip"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->viewport()->setAutoFillBackground(false);
        auto *strip = new QWidget;
        QHBoxLayout *line = row(12);
        strip->setLayout(line);
        line->setContentsMargins(0, 4, 0, 4);
        // The fixed-size constraint keeps the strip as wide as its tiles, so the scroll area
        // scrolls sideways instead of squeezing them.
        line->setSizeConstraint(QLayout::SetFixedSize);
        for (const QUrl &url : urls) {
            // take() removes the tile from kept, so each kept tile is used once; an address
            // without a kept tile gets a new one.
            ScreenshotTile *tile = kept.take(url);
            if (!tile)
                tile = new ScreenshotTile(url);
            line->addWidget(tile);
        }
        scroll->setWidget(strip);
        strip->setAutoFillBackground(false);
        // The height adds up the tile height, the strip's 4 px top and bottom margins and the
        // horizontal scroll bar, so the bar never covers the tiles and nothing scrolls vertically.
        scroll->setFixedHeight(ScreenshotTile::tileHeight + 8 + scroll->horizontalScrollBar()->sizeHint().height());
        stack->addWidget(scroll);
    }
    // Deletes any tile that kept still holds after the strip took its tiles.
    qDeleteAll(kept);
    setContent(content);
}

// --- DetailsCard -------------------------------------------------------------------------------

DetailsCard::DetailsCard(std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : Card(nullptr, 16, parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("listing.details"));
}

void DetailsCard::set(const AppSummary &listing) {
    // The card is compared by its release notes together with the cells that LP::detailCells
    // derives, so a listing change that touches neither keeps the card as built.
    const auto input = std::pair{listing.releaseNotes, LP::detailCells(listing)};
    if (m_input == input)
        return;
    m_input = input;
    QVBoxLayout *stack;
    QWidget *content = column(12, &stack);
    stack->addLayout(cardHeader(QStringLiteral("clock.arrow.circlepath"), tr("What's New & Technical Details"),
                                QStringLiteral("listing.detailsTitle")));
    // Missing or empty release notes leave out the whole notes block; the divider below is added
    // either way.
    if (listing.releaseNotes && !listing.releaseNotes->isEmpty()) {
        QVBoxLayout *block;
        QWidget *notes = column(4, &block);
        notes->setObjectName(QStringLiteral("listing.releaseNotes"));
        QHBoxLayout *line = row(8);
        line->addWidget(text(tr("Release Notes (Current Version)"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
        line->addStretch(1);
        auto *copy = new CopyButton(*listing.releaseNotes, tr("Copy"), m_clock);
        copy->setObjectName(QStringLiteral("listing.copyNotes"));
        line->addWidget(copy);
        block->addLayout(line);
        block->addWidget(new InsetBox(selectable(*listing.releaseNotes, TypeScale::body(),
                                                 QStringLiteral("listing.releaseNotesText"))));
        stack->addWidget(notes);
    }
    stack->addWidget(new Divider);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(12);
    grid->setHorizontalSpacing(8);
    const auto cells = input.second;
    // Cells fill a two-column grid row by row: with five cells, cells 0 and 1 form row 0, cells 2
    // and 3 form row 1, and cell 4 sits alone in the first column of row 2.
    for (int i = 0; i < cells.size(); ++i) {
        QVBoxLayout *cell;
        QWidget *widget = column(0, &cell);
        // Cell widgets are named by their index: "detail.0", "detail.1" and so on.
        widget->setObjectName(QStringLiteral("detail.") + QString::number(i));
        cell->addWidget(text(cells[i].label, TypeScale::caption(), PaletteRole::Muted, QStringLiteral("label")));
        cell->addWidget(wrapped(cells[i].value, TypeScale::body(), PaletteRole::Ink, QStringLiteral("value")));
        grid->addWidget(widget, i / 2, i % 2);
    }
    // Equal stretches give each column half the width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    stack->addLayout(grid);
    setContent(content);
}

// --- LoadingCard, ErrorCard ------------------------------------------------------------------------

LoadingCard::LoadingCard(QWidget *parent) : Card(nullptr, 16, parent) {
    setObjectName(QStringLiteral("listing.loading"));
    // The content is built once here; set() only replaces the text.
    auto *content = new QWidget;
    QHBoxLayout *line = row(8);
    content->setLayout(line);
    line->setContentsMargins(16, 16, 16, 16);
    // The stretches on both sides centre the spinner and its text in the card.
    line->addStretch(1);
    line->addWidget(new ActivitySpinner(14), 0, Qt::AlignVCenter);
    m_text = elided(QString(), TypeScale::body(), PaletteRole::Muted, QStringLiteral("listing.loadingText"));
    line->addWidget(m_text, 0, Qt::AlignVCenter);
    line->addStretch(1);
    setContent(content);
}

void LoadingCard::set(const QString &name) {
    m_text->setText(LP::loadingText(name));
}

// Like LoadingCard, this card is built once. set() only changes the message, and Retry calls retry
// when it is set.
ErrorCard::ErrorCard(QWidget *parent) : Card(nullptr, 16, parent) {
    setObjectName(QStringLiteral("listing.error"));
    QVBoxLayout *stack;
    QWidget *content = column(8, &stack);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), 18, SymbolWeight::regular,
                                     PaletteRole::Warning),
                     0, Qt::AlignHCenter);
    m_message = text(QString(), TypeScale::body(), PaletteRole::Ink, QStringLiteral("listing.errorText"));
    m_message->setWordWrap(true);
    // The message wraps and is centred, under the centred symbol and above the centred button.
    m_message->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_message);
    StyledButton *retryButton = secondary(tr("Retry"), QStringLiteral("listing.retry"));
    connect(retryButton, &QAbstractButton::clicked, this, [this] {
        if (retry)
            retry();
    });
    stack->addWidget(retryButton, 0, Qt::AlignHCenter);
    setContent(content);
}

void ErrorCard::set(const QString &message) {
    m_message->setText(message);
}

} // namespace Vemra
