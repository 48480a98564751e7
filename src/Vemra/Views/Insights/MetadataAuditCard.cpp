/*
 * Builds and drives the audit card: three editors for the listing's name, subtitle and keyword
 * field, one counter per field, and a findings block below a divider. Every text change goes
 * through fieldChanged, which refreshes the counters, resizes the keyword editor and rebuilds the
 * findings block from Insights::MetadataAudit. Unless setListing is applying outside texts, it
 * then emits edited with the changed field's text. setAuditInputs swaps the facts, gaps and
 * proposals and only rebuilds the findings. Check chips emit checkRequested, and the "Add N words"
 * button appends through the keyword editor itself, so that path emits edited like typing does.
 */
#include "Vemra/Views/Insights/MetadataAuditCard.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/FlowLayout.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Insights/InsightsRules.h"
#include "Vemra/Views/Insights/InsightsWidgets.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

// The card is complete when the constructor returns: counters, keyword height and findings are all
// derived from the given listing before any edit.
MetadataAuditCard::MetadataAuditCard(const Insights::StoreListing &listing, AppStoreClient::Storefront market,
                                     Insights::AppFacts facts, QStringList gaps, QStringList proposals,
                                     QWidget *parent)
    : Card(nullptr, 16, parent), m_market(std::move(market)), m_facts(std::move(facts)), m_gaps(std::move(gaps)),
      m_proposals(std::move(proposals)) {
    setObjectName(QStringLiteral("auditCard"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // One country name serves both the title and the storefront label.
    const QString country = AppStoreClient::countryName(m_market.code());
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolImage(QStringLiteral("checklist"), 14, SymbolWeight::medium, PaletteRole::Brass));
    auto *title = new TextLabel(tr("Your listing in %1").arg(country), TypeScale::headline(), PaletteRole::Ink);
    title->setObjectName(QStringLiteral("auditCard.header"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(new StorefrontLabel(m_market.flag(), m_market.code(), country));
    column->addLayout(header);

    m_name = new QLineEdit(listing.name);
    m_subtitle = new QLineEdit(listing.subtitle);
    m_keywords = new QPlainTextEdit;
    m_keywords->setPlainText(listing.keywordField);
    // Tab moves focus to the next field instead of inserting a tab character into the keyword
    // text.
    m_keywords->setTabChangesFocus(true);
    m_keywords->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A comma-separated keyword field without spaces is one long word, so it must break anywhere
    // to fit the width; updateKeywordHeight counts lines with this same wrap mode.
    m_keywords->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_keywords->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_keywords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no document margin, the height computed in updateKeywordHeight only has to add the
    // frame and contents margins to the text lines.
    m_keywords->document()->setDocumentMargin(0);
    for (QWidget *editor : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_subtitle),
                            static_cast<QWidget *>(m_keywords)})
        editor->setFont(TypeScale::body());

    auto *fields = new QVBoxLayout;
    fields->setSpacing(8);
    // fieldRow stores the counter label it creates through the pointer it is given, so
    // m_nameCount, m_subtitleCount and m_keywordCount are only set from here on, and
    // updateCounters must not run before.
    fields->addWidget(fieldRow(tr("Name"), m_name, &m_nameCount, QStringLiteral("name")));
    fields->addWidget(fieldRow(tr("Subtitle"), m_subtitle, &m_subtitleCount, QStringLiteral("subtitle")));
    fields->addWidget(fieldRow(tr("Keywords"), m_keywords, &m_keywordCount, QStringLiteral("keywords")));
    m_hint = InsightsWidgets::wrapping(new TextLabel(
        tr("App Store Connect \u2192 your app \u2192 App Information \u2192 Keywords. Paste it here; it stays on "
           "this computer."),
        TypeScale::caption(), PaletteRole::Muted));
    m_hint->setObjectName(QStringLiteral("auditCard.hint"));
    fields->addWidget(m_hint);
    column->addLayout(fields);

    column->addWidget(new Divider);
    // The findings block is swapped in and out of this slot by renderFindings; the slot itself
    // stays in place under the divider.
    m_findingsSlot = new QVBoxLayout;
    m_findingsSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_findingsSlot);
    setContent(content);

    // textChanged also fires for text set by code, so fieldChanged relies on m_applying to tell an
    // outside change from a user's edit.
    connect(m_name, &QLineEdit::textChanged, this, [this] { fieldChanged(Field::name); });
    connect(m_subtitle, &QLineEdit::textChanged, this, [this] { fieldChanged(Field::subtitle); });
    connect(m_keywords, &QPlainTextEdit::textChanged, this, [this] { fieldChanged(Field::keywords); });

    // The filter sits on the keyword editor so the card sees its resizes, which change the wrapped
    // line count, and its key presses.
    m_keywords->installEventFilter(this);
    // These three set the initial state; updateCounters needs the counter labels and m_hint built
    // above.
    updateCounters();
    updateKeywordHeight();
    renderFindings();
}

bool MetadataAuditCard::eventFilter(QObject *watched, QEvent *event) {
    // A resize changes the viewport width and so the number of wrapped lines, so the height is
    // recomputed.
    if (watched == m_keywords && event->type() == QEvent::Resize)
        updateKeywordHeight();
    // The keyword field is one line of text that wraps: Return (with any
    // modifier) adds no line break to it.
    if (watched == m_keywords && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true consumes the key so the editor never sees it; every other event falls
        // through to Card's filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return Card::eventFilter(watched, event);
}

// Builds one field row: muted label, the editor in its FieldChrome, and a right-aligned counter;
// the counter is created here and handed back through `counter`.
QWidget *MetadataAuditCard::fieldRow(const QString &label, QWidget *editor, TextLabel **counter, const QString &key) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *name = new TextLabel(label, TypeScale::callout(), PaletteRole::Muted);
    // A fixed 70-wide label column lines the three editors up on one left edge.
    name->setFixedWidth(70);
    layout->addWidget(name, 0, Qt::AlignTop);
    editor->setObjectName(QStringLiteral("auditCard.") + key);
    editor->setAccessibleName(label);
    auto *chrome = new FieldChrome(editor);
    layout->addWidget(chrome, 1, Qt::AlignTop);
    *counter = new TextLabel(QString(), TypeScale::numeric(13), PaletteRole::Muted);
    (*counter)->setObjectName(QStringLiteral("auditCard.") + key + QStringLiteral(".count"));
    (*counter)->setFixedWidth(54);
    (*counter)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(*counter, 0, Qt::AlignTop);
    // Label and counter stand on the line of the field's first text line.
    const int inset = 8 + std::max(0, (QFontMetrics(TypeScale::body()).height() -
                                       QFontMetrics(TypeScale::callout()).height()) / 2);
    name->setContentsMargins(0, inset, 0, 0);
    (*counter)->setContentsMargins(0, 8, 0, 0);
    return row;
}

// Reads the three editors live, in the order name, subtitle, keyword field.
Insights::StoreListing MetadataAuditCard::listing() const {
    return {m_name->text(), m_subtitle->text(), m_keywords->toPlainText()};
}

void MetadataAuditCard::setListing(const Insights::StoreListing &listing) {
    // While m_applying is set, the textChanged signals of the setters below still refresh the view
    // but emit no edited, so an outside change is never echoed back as a user edit.
    m_applying = true;
    // Only a field whose text differs is set, so an editor already holding its text keeps its
    // cursor where it is.
    if (m_name->text() != listing.name)
        m_name->setText(listing.name);
    if (m_subtitle->text() != listing.subtitle)
        m_subtitle->setText(listing.subtitle);
    if (m_keywords->toPlainText() != listing.keywordField)
        m_keywords->setPlainText(listing.keywordField);
    m_applying = false;
    // One refresh for the listing as a whole, which also covers the case where no field changed
    // and no signal fired.
    updateCounters();
    updateKeywordHeight();
    renderFindings();
}

// Only the audit inputs change here; the texts, counters and keyword height stay as they are, so
// only the findings are rebuilt.
void MetadataAuditCard::setAuditInputs(Insights::AppFacts facts, QStringList gaps, QStringList proposals) {
    m_facts = std::move(facts);
    m_gaps = std::move(gaps);
    m_proposals = std::move(proposals);
    renderFindings();
}

void MetadataAuditCard::appendToKeywordField(const QStringList &terms) {
    // An empty list leaves the field untouched, so no textChanged and no edited are sent.
    if (terms.isEmpty())
        return;
    // Replacing the whole text fires textChanged, and with m_applying false that runs
    // fieldChanged(keywords) and emits edited, exactly as typing would.
    m_keywords->setPlainText(InsightsRules::appendToKeywordField(m_keywords->toPlainText(), terms));
    // The caret is put after the appended words.
    m_keywords->moveCursor(QTextCursor::End);
}

// The view is refreshed before the early return, so outside changes made through setListing update
// counters and findings too.
void MetadataAuditCard::fieldChanged(Field field) {
    updateCounters();
    if (field == Field::keywords)
        updateKeywordHeight();
    renderFindings();
    if (m_applying)
        return;
    const Insights::StoreListing texts = listing();
    // Only the changed field's text is sent, read back from the editors after the change.
    emit edited(field, field == Field::name       ? texts.name
                       : field == Field::subtitle ? texts.subtitle
                                                  : texts.keywordField);
}

// Each counter takes its text and colour from InsightsRules against the field's own limit, so a
// count turns colour as soon as the text passes it.
void MetadataAuditCard::updateCounters() {
    const Insights::StoreListing texts = listing();
    const auto apply = [](TextLabel *counter, const QString &text, Field field) {
        const qint64 limit = InsightsRules::limit(field);
        counter->setText(InsightsRules::counterText(text, limit));
        counter->setColorRole(InsightsRules::counterColor(text, limit));
    };
    apply(m_nameCount, texts.name, Field::name);
    apply(m_subtitleCount, texts.subtitle, Field::subtitle);
    apply(m_keywordCount, texts.keywordField, Field::keywords);
    // The hint shows while the keyword field holds only blanks, e.g. "  " still shows it.
    m_hint->setVisible(texts.keywordField.trimmed().isEmpty());
}

// Lays each text block out with QTextLayout at the viewport width and the editor's wrap mode, sums
// the lines (an empty block counts as one), clamps to 2..4 and sets the height from that. Example:
// 5 wrapped lines clamp to 4; with line spacing 17, frame width 1 and zero contents margins, the
// height is 4 × 17 + 2 + 0 + 4 = 74.
void MetadataAuditCard::updateKeywordHeight() {
    // 2 to 4 lines of the laid-out text; beyond that the field scrolls.
    int lines = 0;
    // The floor of 40 keeps a zero-width viewport, before the card is laid out, from breaking the
    // text at almost every character.
    const int width = std::max(40, m_keywords->viewport()->width());
    for (QTextBlock block = m_keywords->document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), m_keywords->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int blockLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++blockLines;
        }
        layout.endLayout();
        // A block yielding no line still takes one line of height.
        lines += std::max(1, blockLines);
    }
    lines = std::clamp(lines, 2, 4);
    const QFontMetrics metrics(m_keywords->font());
    const int frame = m_keywords->frameWidth() * 2 + m_keywords->contentsMargins().top() +
                      m_keywords->contentsMargins().bottom();
    m_keywords->setFixedHeight(lines * metrics.lineSpacing() + frame + 4);
}

// Rebuilds the findings from the current texts and the stored facts, gaps and proposals, replacing
// the previous block entirely.
void MetadataAuditCard::renderFindings() {
    // m_findingsBlock is a QPointer, so a block already destroyed elsewhere reads as null and is
    // skipped.
    if (m_findingsBlock) {
        // Out of the card at once, deleted later: a button in it may be the sender.
        m_findingsBlock->hide();
        m_findingsSlot->removeWidget(m_findingsBlock);
        m_findingsBlock->setParent(nullptr);
        m_findingsBlock->deleteLater();
    }
    const Insights::StoreListing texts = listing();
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Cleared first so findings() is empty while the listing is empty.
    m_findings.clear();
    if (texts.isEmpty()) {
        auto *empty = InsightsWidgets::wrapping(
            new TextLabel(tr("Fill the three fields and Vemra says what they spend their characters on."),
                          TypeScale::body(), PaletteRole::Muted));
        empty->setObjectName(QStringLiteral("auditCard.empty"));
        layout->addWidget(empty);
    } else {
        // The findings are kept in m_findings both for findings() and for the rows built below.
        m_findings = Insights::MetadataAudit::findings(texts, m_facts, m_gaps, m_proposals);
        if (m_findings.isEmpty()) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("auditCard.allClear"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addStretch(1);
            line->addWidget(new SymbolImage(QStringLiteral("checkmark.seal"), 14, SymbolWeight::medium,
                                            PaletteRole::Success));
            line->addWidget(new TextLabel(tr("Nothing wasted, nothing missing, nothing over the limit."),
                                          TypeScale::body(), PaletteRole::Ink));
            line->addStretch(1);
            layout->addWidget(row);
        } else {
            block->setObjectName(QStringLiteral("auditCard.findings"));
            for (const auto &finding : m_findings)
                layout->addWidget(findingRow(finding));
        }
    }
    // Kept so the next render can take this block out again.
    m_findingsBlock = block;
    m_findingsSlot->addWidget(block);
}

// One finding row: the kind's symbol in the severity's tint, title and detail, optional term chips
// and, for room left, the add button.
QWidget *MetadataAuditCard::findingRow(const Insights::MetadataFinding &finding) {
    using Kind = Insights::MetadataFinding::Kind;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("auditCard.finding"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *symbol = new SymbolImage(InsightsRules::symbolName(finding.kind), 13, SymbolWeight::medium,
                                   InsightsRules::tint(finding.severity));
    // The symbol sits in a 16-wide box, so the titles of all rows start at the same x whatever the
    // symbol's width.
    layout->addWidget(InsightsWidgets::fixedWidth(symbol, 16), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = InsightsWidgets::wrapping(new TextLabel(finding.title, TypeScale::bodyEmphasis(), PaletteRole::Ink));
    title->setObjectName(QStringLiteral("auditCard.finding.title"));
    // Plain text format shows any markup characters in the finding's text literally.
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    auto *detail = InsightsWidgets::wrapping(new TextLabel(finding.detail, TypeScale::caption(), PaletteRole::Muted));
    detail->setTextFormat(Qt::PlainText);
    texts->addWidget(detail);

    if (!finding.terms.isEmpty()) {
        QList<QWidget *> chips;
        for (const QString &term : finding.terms) {
            // An unchecked finding turns each chip into a button asking for a check of that one
            // term; every other kind gets inert badges.
            if (finding.kind == Kind::unchecked) {
                auto *button = new PlainButton;
                button->setObjectName(QStringLiteral("auditCard.checkChip"));
                auto *inner = new QHBoxLayout(button);
                inner->setContentsMargins(0, 0, 0, 0);
                inner->addWidget(new PillBadge(term, PillBadge::Tone::accent));
                // The tooltip goes through PlainText::toolTip while the accessible name takes the
                // help text as it is.
                button->setToolTip(PlainText::toolTip(InsightsRules::checkHelp(term)));
                button->setAccessibleName(InsightsRules::checkHelp(term));
                button->setCursor(Qt::PointingHandCursor);
                // The term is captured by value, so the slot still holds it after the loop and
                // after m_findings is cleared.
                connect(button, &QAbstractButton::clicked, this, [this, term] { emit checkRequested(term); });
                chips.append(button);
            } else {
                // Hint findings get accent chips, all other severities neutral ones.
                auto *chip = new PillBadge(term, finding.severity == Insights::MetadataFinding::Severity::hint
                                                     ? PillBadge::Tone::accent
                                                     : PillBadge::Tone::neutral);
                chip->setObjectName(QStringLiteral("auditCard.chip"));
                chips.append(chip);
            }
        }
        texts->addSpacing(4);
        texts->addWidget(chipRow(chips));
    }
    // Only a room-left finding with terms offers the add button; its title comes from the term
    // count.
    if (finding.kind == Kind::roomLeft && !finding.terms.isEmpty()) {
        auto *add = new StyledButton(InsightsRules::addWordsTitle(finding.terms.size()), ButtonStyle::secondary);
        add->setObjectName(QStringLiteral("auditCard.addWords"));
        // A copy of the terms: clicking appends to the keyword field, which reruns renderFindings
        // and clears m_findings while this button's block is still alive, so the lambda must not
        // refer to the finding.
        const QStringList terms = finding.terms;
        connect(add, &QAbstractButton::clicked, this, [this, terms] { appendToKeywordField(terms); });
        texts->addSpacing(4);
        texts->addWidget(add, 0, Qt::AlignLeft);
    }
    layout->addLayout(texts, 1);
    return row;
}

} // namespace Vemra
