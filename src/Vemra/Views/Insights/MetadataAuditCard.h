#pragma once
// The card in which the user types or pastes the name, subtitle and keyword
// field of the app's own listing in one market, and sees at once what those
// fields spend their characters on (MetadataAudit).
//
// Header: "checklist" (Brass), "Your listing in <country>" and the market's
// label. Three rows (label 70 wide, the field in its chrome, the counter
// "count/limit" 54 wide: characters of the whole text, Muted within the
// limit, Danger beyond it), the keyword field 2 to 4 lines high (its text
// wraps; Return adds no line break); while the
// keyword field is blank the hint where to find it. Below a divider: for an
// empty listing (all three texts empty; blanks count as text) the invitation
// to fill it; else one row per finding (the kind's symbol in the severity's
// colour, title, detail, term chips: the chips of an unchecked finding are
// buttons that ask for a check of their term; a room-left finding offers
// "Add N words"); else the all-clear row.
//
// The card holds the texts being edited: every change a user makes emits
// `edited` (the tab stamps and saves the listing); setListing() shows an
// outside change without emitting. The findings follow every change.
//
// Object names: "auditCard", "auditCard.header", "auditCard.<name|subtitle|
// keywords>" (the editors) with ".count", "auditCard.hint", "auditCard.empty",
// "auditCard.allClear", "auditCard.findings", "auditCard.finding" (rows) with
// "auditCard.finding.title", "auditCard.chip" (inert chips),
// "auditCard.checkChip" (check buttons) and "auditCard.addWords".
#include "Vemra/Views/Components/Card.h"

#include "AppStoreClient/Storefront.h"
#include "Insights/MetadataAudit.h"
#include "Insights/StoreListing.h"

#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace Vemra {

class TextLabel;

class MetadataAuditCard : public Card {
    Q_OBJECT
public:
    using Field = Insights::MetadataFinding::Field;

    MetadataAuditCard(const Insights::StoreListing &listing, AppStoreClient::Storefront market,
                      Insights::AppFacts facts, QStringList gaps, QStringList proposals, QWidget *parent = nullptr);

    // The texts as the fields hold them now.
    Insights::StoreListing listing() const;
    // Shows texts changed elsewhere; a field already holding its text is left alone.
    void setListing(const Insights::StoreListing &listing);
    // New facts, gaps and proposals for the audit.
    void setAuditInputs(Insights::AppFacts facts, QStringList gaps, QStringList proposals);
    const QList<Insights::MetadataFinding> &findings() const { return m_findings; }

    // Appends the words to the keyword field (as if the user had typed them).
    void appendToKeywordField(const QStringList &terms);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *subtitleField() const { return m_subtitle; }
    QPlainTextEdit *keywordField() const { return m_keywords; }

signals:
    // The user changed a field (typing, pasting, "Add N words").
    void edited(Insights::MetadataFinding::Field field, const QString &text);
    // The user asked to check a term in the App Store.
    void checkRequested(const QString &term);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *fieldRow(const QString &label, QWidget *editor, TextLabel **counter, const QString &key);
    void fieldChanged(Field field);
    void updateCounters();
    void updateKeywordHeight();
    void renderFindings();
    QWidget *findingRow(const Insights::MetadataFinding &finding);

    AppStoreClient::Storefront m_market;
    Insights::AppFacts m_facts;
    QStringList m_gaps;
    QStringList m_proposals;
    QList<Insights::MetadataFinding> m_findings;
    bool m_applying = false;

    QLineEdit *m_name;
    QLineEdit *m_subtitle;
    QPlainTextEdit *m_keywords;
    TextLabel *m_nameCount = nullptr;
    TextLabel *m_subtitleCount = nullptr;
    TextLabel *m_keywordCount = nullptr;
    TextLabel *m_hint;
    QVBoxLayout *m_findingsSlot;
    QPointer<QWidget> m_findingsBlock;
};

} // namespace Vemra
