#include "AppStoreClient/PropertyListCheck.h"

#include <QXmlStreamReader>

#include <limits>
#include <optional>
#include <vector>

namespace AppStoreClient::detail {

namespace {

PropertyListCheck checkXml(const QByteArray &body) {
    // The "plist" element holds the outermost container.
    constexpr int maximumDepth = maximumNesting + 1;
    QXmlStreamReader reader(body);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maximumDepth)
                return PropertyListCheck::nestedTooDeeply;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return reader.hasError() ? PropertyListCheck::unreadable : PropertyListCheck::acceptable;
}

// The binary format: "bplist00", the objects, a table of object offsets and a
// 32-byte trailer (sizes of offsets and references, the object count, the top
// object and where the offset table starts; big-endian). Each object begins
// with a marker byte: the high half is its type, the low half its length or,
// when 0xF, a following integer object holding the length.
class BinaryPlist {
public:
    explicit BinaryPlist(const QByteArray &body)
        : m_data(reinterpret_cast<const uchar *>(body.constData())), m_size(quint64(body.size())) {}

    PropertyListCheck check();

private:
    static constexpr quint64 trailerSize = 32;
    static constexpr quint64 headerSize = 8;
    // What the reader spends on one node of its tree, besides the node's bytes.
    static constexpr quint64 nodeCost = 64;

    struct Object {
        bool container = false;
        quint64 references = 0;   // refs that follow (keys and values of a dictionary)
        quint64 refsAt = 0;       // where they start
        quint64 payload = 0;      // bytes of a leaf
    };

    // The big-endian unsigned integer of `width` bytes at `at` (within the objects' area).
    std::optional<quint64> read(quint64 at, quint64 width) const {
        if (width == 0 || width > 8 || at > m_limit || m_limit - at < width)
            return std::nullopt;
        quint64 value = 0;
        for (quint64 i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }
    std::optional<quint64> offsetOf(quint64 object) const {
        const quint64 at = m_tableOffset + object * m_offsetSize;
        quint64 value = 0;
        for (quint64 i = 0; i < m_offsetSize; ++i)
            value = (value << 8) | m_data[at + i];
        if (value < headerSize || value >= m_limit)
            return std::nullopt;
        return value;
    }
    std::optional<Object> object(quint64 index) const;

    const uchar *m_data;
    quint64 m_size;
    quint64 m_limit = 0;   // end of the objects' area: the start of the trailer
    quint64 m_offsetSize = 0;
    quint64 m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
};

std::optional<BinaryPlist::Object> BinaryPlist::object(quint64 index) const {
    const auto at = offsetOf(index);
    if (!at)
        return std::nullopt;
    const uchar marker = m_data[*at];
    const int type = marker >> 4;
    const int info = marker & 0x0F;

    // The length of a sized object, and where its contents begin.
    quint64 count = quint64(info);
    quint64 contents = *at + 1;
    const bool sized = type == 0x4 || type == 0x5 || type == 0x6 || type == 0x7 || type == 0xA || type == 0xC ||
                       type == 0xD;
    if (sized && info == 0x0F) {
        const auto lengthMarker = read(*at + 1, 1);
        if (!lengthMarker || (*lengthMarker >> 4) != 0x1 || (*lengthMarker & 0x0F) > 3)
            return std::nullopt;
        const quint64 width = quint64(1) << (*lengthMarker & 0x0F);
        const auto length = read(*at + 2, width);
        if (!length)
            return std::nullopt;
        count = *length;
        contents = *at + 2 + width;
    }
    const quint64 room = contents <= m_limit ? m_limit - contents : 0;

    Object result;
    switch (type) {
    case 0xA:   // array
    case 0xC:   // set
    case 0xD: { // dictionary: the keys' references, then the values'
        const quint64 perEntry = type == 0xD ? 2 : 1;
        if (count > room / m_refSize / perEntry)
            return std::nullopt;
        result.container = true;
        result.references = count * perEntry;
        result.refsAt = contents;
        return result;
    }
    case 0x1:   // integer
    case 0x2:   // real
        result.payload = quint64(1) << info;
        break;
    case 0x3:   // date
        result.payload = 8;
        break;
    case 0x4:   // data
    case 0x5:   // ASCII string
    case 0x7:   // UTF-8 string
        result.payload = count;
        break;
    case 0x6:   // UTF-16 string: read as UTF-8, up to three bytes per unit
        if (count > room / 2)
            return std::nullopt;
        result.payload = count * 3;
        return result;
    case 0x8:   // UID
        result.payload = quint64(info) + 1;
        break;
    default:    // null, Booleans and markers the reader refuses itself
        return result;
    }
    if (result.payload > room)
        return std::nullopt;
    return result;
}

PropertyListCheck BinaryPlist::check() {
    if (m_size < headerSize + trailerSize)
        return PropertyListCheck::unreadable;
    m_limit = m_size - trailerSize;
    const uchar *trailer = m_data + m_limit;
    auto big = [trailer](int from) {
        quint64 value = 0;
        for (int i = from; i < from + 8; ++i)
            value = (value << 8) | trailer[i];
        return value;
    };
    m_offsetSize = trailer[6];
    m_refSize = trailer[7];
    m_objectCount = big(8);
    m_topObject = big(16);
    m_tableOffset = big(24);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objectCount == 0 ||
        m_topObject >= m_objectCount || m_tableOffset < headerSize || m_tableOffset > m_limit ||
        m_objectCount > (m_limit - m_tableOffset) / m_offsetSize)
        return PropertyListCheck::unreadable;

    // One walk from the top object. Each object is examined once; the size of
    // the tree below it is remembered, so a list whose containers refer to the
    // same objects over and over costs no more to check than one that does not.
    enum : uchar { unseen, open, finished };
    std::vector<uchar> state(m_objectCount, unseen);
    std::vector<quint64> expanded(m_objectCount, 0);

    struct Frame {
        quint64 index;
        Object object;
        quint64 next = 0;   // the next reference to follow
        quint64 total = nodeCost;
    };
    std::vector<Frame> path;

    // Adds `bytes` to the container on top of the path; false past the cap.
    auto add = [&path](quint64 bytes) {
        Frame &parent = path.back();
        if (bytes > maximumExpandedBytes - parent.total)
            return false;
        parent.total += bytes;
        return true;
    };
    // Starts on object `index`: a leaf is sized at once, a container is entered.
    auto enter = [&](quint64 index) -> std::optional<PropertyListCheck> {
        const auto found = object(index);
        if (!found)
            return PropertyListCheck::unreadable;
        if (!found->container) {
            state[index] = finished;
            expanded[index] = nodeCost + found->payload;
            if (expanded[index] > maximumExpandedBytes)
                return PropertyListCheck::tooLarge;
            if (!path.empty() && !add(expanded[index]))
                return PropertyListCheck::tooLarge;
            return std::nullopt;
        }
        if (path.size() >= std::size_t(maximumNesting))
            return PropertyListCheck::nestedTooDeeply;
        state[index] = open;
        path.push_back(Frame{index, *found});
        return std::nullopt;
    };

    if (const auto problem = enter(m_topObject))
        return *problem;
    while (!path.empty()) {
        Frame &frame = path.back();
        if (frame.next < frame.object.references) {
            const auto child = read(frame.object.refsAt + frame.next * m_refSize, m_refSize);
            ++frame.next;
            if (!child || *child >= m_objectCount)
                return PropertyListCheck::unreadable;
            switch (state[*child]) {
            case finished:
                if (!add(expanded[*child]))
                    return PropertyListCheck::tooLarge;
                break;
            case open:   // a container inside itself
                return PropertyListCheck::unreadable;
            default:
                if (const auto problem = enter(*child))
                    return *problem;
                break;
            }
            continue;
        }
        const quint64 index = frame.index;
        const quint64 total = frame.total;
        path.pop_back();
        state[index] = finished;
        expanded[index] = total;
        if (!path.empty() && !add(total))
            return PropertyListCheck::tooLarge;
    }
    return PropertyListCheck::acceptable;
}

} // namespace

PropertyListCheck checkPropertyList(const QByteArray &body) {
    // The reader takes exactly this header as the binary format and reads
    // everything else as XML.
    if (body.startsWith("bplist00"))
        return BinaryPlist(body).check();
    return checkXml(body);
}

} // namespace AppStoreClient::detail
