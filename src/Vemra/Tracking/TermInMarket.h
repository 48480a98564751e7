#pragma once
// A search term in one market (storefront code): what tracking is asked for.
#include <QString>

namespace Vemra {

struct TermInMarket {
    QString term;
    QString storefrontCode;
    friend bool operator==(const TermInMarket &, const TermInMarket &) = default;
};

} // namespace Vemra
