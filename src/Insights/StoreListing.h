#pragma once

#include <QString>
#include <QStringList>

namespace Insights {

// The three indexed fields of an App Store listing, as the user typed them.
struct StoreListing {
    QString name;
    QString subtitle;
    QString keywordField;

    // The keyword field split on ",", each piece normalised, empty pieces
    // dropped; order and duplicates stay.
    QStringList keywords() const;
    // Characters (grapheme clusters) of the raw keyword field, commas and blanks included.
    qsizetype keywordFieldLength() const;
    // True when all three fields are the empty text (blanks are not empty).
    bool isEmpty() const;

    friend bool operator==(const StoreListing&, const StoreListing&) = default;
};

} // namespace Insights
