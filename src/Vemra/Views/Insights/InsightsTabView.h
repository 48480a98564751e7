#pragma once
// The insights tab of the keyword column: for one of the app's markets, top
// to bottom, the market switcher (from two markets on), the audit of the
// listing the user types in (MetadataAuditCard, once the listing exists), the
// metadata plan (MetadataPlanCard), up to five advice cards (InsightCard) or
// "Nothing to report yet.", and the basics (AsoBasicsCard), in a vertical
// scroll area on Base. The rules and the store work are InsightsTabModel's.
//
// How the keyword column holds it:
//   auto *insights = new InsightsTabView(environment, app.persistentID, filter.marketCode);
//   connect(insights, &InsightsTabView::marketCodeWritten, column, ...);   // into the shared filter market
//   connect(column, ..., insights, &InsightsTabView::setColumnMarket);    // the filter market changed
//   connect(insights, &InsightsTabView::showRequested, column, &KeywordColumn::show);
// Storefront codes in these signals and slots are empty for "none".
//
// Object names: "insightsTab", "insightsTab.switcher", "insightsTab.advice",
// "insightsTab.empty", and those of the cards.
#include "Vemra/Store/RecordTypes.h"

#include "Platform/Clock.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace Vemra {

class AsoBasicsCard;
class InsightsTabModel;
class MetadataAuditCard;
class MetadataPlanCard;
class SegmentedControl;
struct VemraEnvironment;

class InsightsTabView : public QWidget {
    Q_OBJECT
public:
    // The tab of the app `appID`; `columnMarket` is the column's market filter
    // (empty: all markets).
    InsightsTabView(const VemraEnvironment &environment, PersistentID appID, const QString &columnMarket,
                    QWidget *parent = nullptr);
    InsightsTabView(std::unique_ptr<InsightsTabModel> model, std::shared_ptr<Platform::Clock> clock,
                    QWidget *parent = nullptr);
    ~InsightsTabView() override;

    InsightsTabModel &model() const { return *m_model; }
    SegmentedControl *switcher() const { return m_switcher; }
    MetadataAuditCard *auditCard() const { return m_audit; }
    MetadataPlanCard *planCard() const { return m_plan; }
    AsoBasicsCard *basicsCard() const { return m_basics; }
    // The advice cards shown (or the empty state).
    QWidget *advice() const { return m_advice; }

public slots:
    // The column's market filter changed (empty: all markets, ignored).
    void setColumnMarket(const QString &code);

signals:
    // The market chosen on this tab, for the column's market filter.
    void marketCodeWritten(const QString &code);
    // Asks the column to show a term (tracking or research) in a market (empty: any).
    void showRequested(const QString &term, const QString &storefrontCode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void renderSwitcher();
    void renderAudit(bool rebuild);
    void renderPlan();
    void renderAdvice();

    std::unique_ptr<InsightsTabModel> m_model;
    std::shared_ptr<Platform::Clock> m_clock;
    QVBoxLayout *m_column = nullptr;
    QPointer<SegmentedControl> m_switcher;
    QPointer<MetadataAuditCard> m_audit;
    QPointer<MetadataPlanCard> m_plan;
    QPointer<QWidget> m_advice;
    AsoBasicsCard *m_basics = nullptr;
    QString m_auditMarket;
};

} // namespace Vemra
