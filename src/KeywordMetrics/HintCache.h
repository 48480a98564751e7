#pragma once
// Where the popularity collector looks up autocomplete hints of a prefix in a
// storefront before asking the App Store, and keeps an answer it fetched.
// An empty list is a valid answer (a hit); no value means "fetch it".
#include <QHash>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace KeywordMetrics {

class HintCache {
public:
    virtual ~HintCache() = default;
    virtual QCoro::Task<std::optional<QStringList>> hints(QString prefix, QString storefront) = 0;
    virtual QCoro::Task<void> store(QStringList hints, QString prefix, QString storefront) = 0;
};

// Keeps answers for as long as it lives; keys are compared exactly (no
// normalisation of the prefix, no case folding of the storefront).
class InMemoryHintCache final : public HintCache {
public:
    InMemoryHintCache() = default;

    QCoro::Task<std::optional<QStringList>> hints(QString prefix, QString storefront) override;
    QCoro::Task<void> store(QStringList hints, QString prefix, QString storefront) override;

    std::optional<QStringList> cachedHints(const QString &prefix, const QString &storefront) const;
    void insert(const QStringList &hints, const QString &prefix, const QString &storefront);
    qsizetype count() const { return m_entries.size(); }
    void removeAll() { m_entries.clear(); }

private:
    struct Key {
        QString prefix;
        QString storefront;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.prefix, key.storefront); }
    };
    QHash<Key, QStringList> m_entries;
};

} // namespace KeywordMetrics
