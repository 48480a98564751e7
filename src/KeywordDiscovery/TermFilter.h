#pragma once
// What discovery must not suggest for one app in one market: its brand, its
// developer's name, stop words of the market's language, store noise ("free",
// "pro", "iphone") and generic title words ("tracker", "planner"). A plain
// value built once per discovery or seed extraction, read-only afterwards and
// safe to share between threads. The fixed word sets are built once on first
// use (thread-safe) and never change.
#include "AppStoreClient/Storefront.h"
#include "KeywordDiscovery/Word.h"

#include <QList>
#include <QSet>
#include <QString>

namespace KeywordDiscovery {

class TermFilter {
public:
    // The 119 English and 95 German stop words, the 13 noise words and the 39
    // generic title words, all lower case.
    static const QSet<QString> &englishStopwords();
    static const QSet<QString> &germanStopwords();
    static const QSet<QString> &noiseWords();
    static const QSet<QString> &genericTitleWords();

    // Only the storefront's locale is read: "de" selects the German stop words,
    // every other language the English ones.
    TermFilter(const QString &appName, const QString &developer, const AppStoreClient::Storefront &storefront);

    // The first "-"-separated part of a locale, lower-cased ("de-de" gives "de");
    // "en" for a text without parts.
    static QString language(const QString &locale);
    // The one or two words after the name's last brand separator (" – ", " — ",
    // " - ", ": ", " | "), when none of them is a stop word; otherwise none.
    static QSet<QString> brandTokens(const QString &name, const QSet<QString> &stopwords);

    // True when the normalised term must not be suggested: shorter than 3
    // characters, the name of a brand, the developer's name or containing it, a
    // name brand token among its words, or one word that is a generic title word
    // (also in the singular) or a developer token.
    bool rejects(const QString &term) const;
    // True when one lower-case word can stand as a keyword by itself.
    bool isUsefulWord(const QString &word) const;
    // The tokenizer's words without those shorter than 3 characters and stop,
    // noise, name brand and developer words; breaks carried by the dropping rule.
    QList<Word> keptWords(const QList<Word> &words) const;

    const QSet<QString> &stopwords() const { return *m_stopwords; }
    const QSet<QString> &nameBrandTokens() const { return m_nameBrandTokens; }
    const QSet<QString> &developerTokens() const { return m_developerTokens; }
    const QString &appName() const { return m_appName; }
    const QString &developer() const { return m_developer; }
    bool appNameIsBrand() const { return m_appNameIsBrand; }

private:
    const QSet<QString> *m_stopwords;
    QSet<QString> m_nameBrandTokens;
    QSet<QString> m_developerTokens;
    QString m_appName;
    QString m_developer;
    bool m_appNameIsBrand = false;
};

} // namespace KeywordDiscovery
