#pragma once
// The options, progress value and errors of one keyword discovery, the stage
// values a discovery run reports, and the textual form of a failed request.
#include "KeywordDiscovery/KeywordCandidate.h"

#include <QList>
#include <QString>

#include <exception>
#include <string>

namespace KeywordDiscovery {

struct DiscoveryOptions {
    int maxSeeds = 5;            // seeds taken from the listings; 0 or less: none
    int maxHintRequests = 12;    // seeds sent to autocomplete; 0 or less: none
    int competitorSample = 20;   // top results of the competitor query read; 0 or less: no query
    int maxCandidates = 40;      // candidates returned and carried in each report

    friend bool operator==(const DiscoveryOptions &, const DiscoveryOptions &) = default;
};

struct DiscoveryProgress {
    int completedRequests = 0;
    int totalRequests = 0;
    QList<KeywordCandidate> candidates;   // best first, at most maxCandidates

    // completed ÷ total, 1.0 when nothing is planned; not clamped.
    double fraction() const {
        return totalRequests <= 0 ? 1.0 : double(completedRequests) / double(totalRequests);
    }
    friend bool operator==(const DiscoveryProgress &, const DiscoveryProgress &) = default;
};

class DiscoveryError : public std::exception {
public:
    enum class Kind { allRequestsFailed, noSeeds };

    static DiscoveryError allRequestsFailed(const QString &failure);
    static DiscoveryError noSeeds();

    Kind kind() const { return m_kind; }
    // The failure text of allRequestsFailed; empty for noSeeds.
    const QString &failure() const { return m_failure; }
    // The sentence for the user.
    QString description() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const DiscoveryError &a, const DiscoveryError &b) {
        return a.m_kind == b.m_kind && a.m_failure == b.m_failure;
    }

private:
    DiscoveryError(Kind kind, QString failure);
    Kind m_kind;
    QString m_failure;
    std::string m_what;
};

// What a failed App Store request says in a discovery's failure text: for an
// App Store client error its case and values («httpStatus(503)»,
// «rateLimited(retryAfter: Optional(30.0))», «rateLimited(retryAfter: nil)»,
// «invalidResponse("…")», «network("…")», «invalidURL»), for any other error
// its description.
QString requestFailureText(const std::exception &error);
QString requestFailureText(std::exception_ptr error);

// What a discovery run is doing, for the research status line.
struct DiscoveryStage {
    enum class Kind { expanding, lookingUp, asking, mining, combining };
    Kind kind = Kind::asking;
    QString seed;   // the seed being expanded; empty for the other kinds

    static DiscoveryStage expanding(QString seed) { return {Kind::expanding, std::move(seed)}; }
    static DiscoveryStage lookingUp() { return {Kind::lookingUp, {}}; }
    static DiscoveryStage asking() { return {Kind::asking, {}}; }
    static DiscoveryStage mining() { return {Kind::mining, {}}; }
    static DiscoveryStage combining() { return {Kind::combining, {}}; }

    // "Expanding ‘<seed>’", "Reading your app’s page", "Asking the App Store",
    // "Reading the top apps", "Building variations" (translatable).
    QString label() const;

    friend bool operator==(const DiscoveryStage &, const DiscoveryStage &) = default;
};

} // namespace KeywordDiscovery
