#pragma once
// A look at a property list before the property-list reader gets it.
//
// The reader recurses once per level of nesting and copies an object each
// time a binary list refers to it, so a small hostile answer can exhaust the
// stack or expand to gigabytes. A hints answer is a few levels deep and a few
// kilobytes large; these checks refuse what no answer of that kind can be, in
// time linear in the size of the body:
//
// - XML: read with QXmlStreamReader, so comments, CDATA, processing
//   instructions and the document type count as what they are. A body that is
//   not well-formed XML (a NUL byte, an unclosed comment, …) or whose elements
//   nest deeper than maximumNesting below the "plist" element is refused.
// - Binary ("bplist00"): the object table is walked once from the top object.
//   Every reference must name an object of the table, no container may contain
//   itself, containers may nest at most maximumNesting deep, and the size of
//   the tree the reader would build (shared objects counted once per
//   reference) must stay within maximumExpandedBytes. Shared references, such
//   as one "term" key object used by every hint, are fine.
#include <QByteArray>

namespace AppStoreClient::detail {

enum class PropertyListCheck {
    acceptable,      // hand it to the reader
    unreadable,      // not a property list the reader could read safely
    nestedTooDeeply,
    tooLarge,        // would expand beyond maximumExpandedBytes
};

constexpr int maximumNesting = 256;
constexpr quint64 maximumExpandedBytes = 8 * 1024 * 1024;

PropertyListCheck checkPropertyList(const QByteArray &body);

} // namespace AppStoreClient::detail
