/*
 * Parses and measures the listing's fields: keywords splits the keyword field on commas,
 * normalises each piece and keeps non-empty ones, and keywordFieldLength counts grapheme clusters
 * of the raw text.
 */
#include "Insights/StoreListing.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace Insights {

QStringList StoreListing::keywords() const
{
    QStringList result;
    for (const QString& piece : keywordField.split(u',', Qt::SkipEmptyParts)) {
        QString keyword = RankingEngine::KeywordNormalizer::normalize(piece);
        if (!keyword.isEmpty())
            result.append(std::move(keyword));
    }
    return result;
}

qsizetype StoreListing::keywordFieldLength() const
{
    return Platform::Text::graphemeCount(keywordField);
}

bool StoreListing::isEmpty() const
{
    return name.isEmpty() && subtitle.isEmpty() && keywordField.isEmpty();
}

} // namespace Insights
