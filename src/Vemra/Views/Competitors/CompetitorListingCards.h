#pragma once
// The sections of the competitor listing inspector, each a Card padded 16
// whose content is rebuilt only when what it shows changes (so an open
// disclosure or a loading screenshot survives unrelated store changes):
//
//   BenchmarkCard       "ASO Benchmark: You vs. <rival>" with the market, the
//                       title and subtitle budgets, and the gap row
//   StoreFieldsCard     "App Store Connect Fields": title and subtitle with
//                       counters, copy buttons and extracted keywords, then
//                       the reconstructed keyword-field draft
//   RankedSearchesCard  "Searches They Rank For": up to 15 searches with track
//                       and research buttons
//   DescriptionCard     "App Store Description": counter, copy, the preview,
//                       the repeated terms, the full text on demand
//   ScreenshotsCard     "App Store Screenshots": the strip of screenshot tiles
//   DetailsCard         "What's New & Technical Details": release notes and
//                       the price, age rating, minimum iOS and bundle id
//   LoadingCard, ErrorCard  what stands in for them before a listing is there
//
// Texts of the store listing are shown verbatim. None widens a card: long
// texts wrap, anywhere when a token has no break (a run of "=", a keyword
// field without blanks), and one-line texts and keyword pills are cut with "…"
// (whole in their tooltip). Cards call their actions through std::function
// members.
#include "Vemra/Views/Competitors/ListingPresentation.h"

#include "Vemra/Views/Components/Card.h"

#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"
#include "KeywordDiscovery/CompetitorDocument.h"
#include "Platform/Clock.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace Vemra {

class ScreenshotTile;

// The rating pill's content: "star.fill", the rating, and the count when at least 1.
class RatingBadge : public QWidget {
    Q_OBJECT
public:
    RatingBadge(double rating, std::optional<qint64> count, QWidget *parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

class BenchmarkCard : public Card {
    Q_OBJECT
public:
    struct Input {
        QString rivalName;
        AppStoreClient::Storefront market;
        ListingPresentation::Benchmark benchmark;
        int gapCount = 0;
        std::optional<int> addedGaps;
        friend bool operator==(const Input &, const Input &) = default;
    };
    explicit BenchmarkCard(QWidget *parent = nullptr);
    void set(const Input &input);

    std::function<void()> addGaps;

private:
    std::optional<Input> m_input;
};

class StoreFieldsCard : public Card {
    Q_OBJECT
public:
    struct Input {
        QString name;
        QString subtitle;
        QStringList titleKeywords;
        QStringList subtitleKeywords;
        KeywordDiscovery::CompetitorASOExtractor::KeywordField draft;
        friend bool operator==(const Input &, const Input &) = default;
    };
    explicit StoreFieldsCard(std::shared_ptr<Platform::Clock> clock, QWidget *parent = nullptr);
    void set(const Input &input);

    std::function<void(const QStringList &)> addToResearch;

private:
    std::shared_ptr<Platform::Clock> m_clock;
    std::optional<Input> m_input;
};

class RankedSearchesCard : public Card {
    Q_OBJECT
public:
    struct Input {
        QList<RankedSearchResult> results;
        QString storefrontCode;
        friend bool operator==(const Input &, const Input &) = default;
    };
    explicit RankedSearchesCard(QWidget *parent = nullptr);
    void set(const Input &input);

    std::function<void(const QString &)> track;
    std::function<void(const QString &)> research;

private:
    std::optional<Input> m_input;
};

class DescriptionCard : public Card {
    Q_OBJECT
public:
    explicit DescriptionCard(std::shared_ptr<Platform::Clock> clock, QWidget *parent = nullptr);
    void set(const std::optional<QString> &description);

private:
    std::shared_ptr<Platform::Clock> m_clock;
    std::optional<std::optional<QString>> m_input;
};

class ScreenshotsCard : public Card {
    Q_OBJECT
public:
    explicit ScreenshotsCard(QWidget *parent = nullptr);
    void set(const QList<QUrl> &urls);
    QList<ScreenshotTile *> tiles() const;

private:
    std::optional<QList<QUrl>> m_input;
};

class DetailsCard : public Card {
    Q_OBJECT
public:
    explicit DetailsCard(std::shared_ptr<Platform::Clock> clock, QWidget *parent = nullptr);
    void set(const AppStoreClient::AppSummary &listing);

private:
    std::shared_ptr<Platform::Clock> m_clock;
    std::optional<std::pair<std::optional<QString>, QList<ListingPresentation::DetailCell>>> m_input;
};

class LoadingCard : public Card {
    Q_OBJECT
public:
    explicit LoadingCard(QWidget *parent = nullptr);
    void set(const QString &name);

private:
    class TextLabel *m_text;
};

class ErrorCard : public Card {
    Q_OBJECT
public:
    explicit ErrorCard(QWidget *parent = nullptr);
    void set(const QString &message);

    std::function<void()> retry;

private:
    class TextLabel *m_message;
};

} // namespace Vemra
