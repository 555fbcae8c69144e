/*
 * Packs each page's items into one byte array of its own and unpacks them again when asked. Each
 * item is written as one byte holding its alternative's index in PageItem, followed by its fields
 * as variable-length numbers. Packer writes the fields, and the kUnpack lambda chosen by that byte
 * reads them back in the same order through Reader. append packs; page, all and source unpack, so
 * a Page exists only while it is used.
 */
#include "report/page_store.h"

#include <cstdint>

namespace qly::report {

namespace {

// Numbers as base-128 digits, small first; signed ones folded so that small negatives stay short.
void putNumber(QByteArray& out, std::uint32_t value)
{
    // Seven bits per byte, small digits first, with the high bit set on every byte but the last:
    // 300 is written as 0xAC then 0x02.
    while (value >= 0x80) {
        out.append(char(value | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void putSigned(QByteArray& out, int value)
{
    // The shift makes room for the sign, and value >> 31 copies the sign bit into every bit, so 0,
    // -1, 1, -2 become 0, 1, 2, 3.
    putNumber(out, (std::uint32_t(value) << 1) ^ std::uint32_t(value >> 31));
}

void putRect(QByteArray& out, const QRect& rect)
{
    putSigned(out, rect.x());
    putSigned(out, rect.y());
    putSigned(out, rect.width());
    putSigned(out, rect.height());
}

class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.constData())),
          m_end(m_at + bytes.size())
    {
    }
    bool atEnd() const { return m_at >= m_end; }
    unsigned char byte() { return *m_at++; }
    // Reads putNumber's digits back, lowest first: 0xAC, 0x02 gives 44 | 2 << 7 = 300.
    std::uint32_t number()
    {
        std::uint32_t value = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char digit = byte();
            value |= std::uint32_t(digit & 0x7F) << shift;
            if (!(digit & 0x80))
                return value;
        }
    }
    int signedNumber()
    {
        const std::uint32_t folded = number();
        // Undoes the folding, with the low bit as the sign: 3 gives 1 ^ -1 = -2.
        return int(folded >> 1) ^ -int(folded & 1);
    }
    QRect rect()
    {
        // Each value is read into a local first because the order in which function arguments are
        // evaluated is unspecified, so reading them inside one call could swap them; the other
        // readers below do the same.
        const int x = signedNumber();
        const int y = signedNumber();
        const int width = signedNumber();
        return QRect(x, y, width, signedNumber());
    }
    QPoint point()
    {
        const int x = signedNumber();
        return QPoint(x, signedNumber());
    }
    QString text()
    {
        // The length counts UTF-8 bytes, as Packer writes it, and the reader moves past exactly
        // that many.
        const auto size = static_cast<qsizetype>(number());
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(m_at), size);
        m_at += size;
        return text;
    }

private:
    const unsigned char* m_at;
    const unsigned char* m_end;
};

struct Packer
{
    QByteArray& out;

    void operator()(const TextItem& text)
    {
        putRect(out, text.rect);
        putNumber(out, std::uint32_t(text.style.pointSize));
        // One flags byte: bit 0 is bold, bits 1-2 the alignment and bit 3 the clip. The unpacker
        // masks with the same widths, so alignment values must stay within 0-3 and clip values
        // within 0-1.
        out.append(char((text.style.bold ? 1 : 0) | int(text.align) << 1 | int(text.clip) << 3));
        const QByteArray utf8 = text.text.toUtf8();
        putNumber(out, std::uint32_t(utf8.size()));
        out.append(utf8);
    }
    void operator()(const LineItem& line)
    {
        putSigned(out, line.from.x());
        putSigned(out, line.from.y());
        putSigned(out, line.to.x());
        putSigned(out, line.to.y());
    }
    void operator()(const BoxItem& box)
    {
        putRect(out, box.rect);
        putNumber(out, box.fill.rgba());
    }
    void operator()(const CheckItem& check)
    {
        putRect(out, check.rect);
        out.append(char(check.checked ? 1 : 0));
    }
};

// Unpacks one item of each kind, in the order of PageItem's alternatives.
using Unpack = PageItem (*)(Reader&);
// Indexed by the byte that append writes before each item. The static_assert checks only the
// count, so the lambdas must be kept in PageItem's order.
const Unpack kUnpack[] = {
    [](Reader& in) -> PageItem {
        TextItem text;
        text.rect = in.rect();
        text.style.pointSize = int(in.number());
        const unsigned char flags = in.byte();
        text.style.bold = flags & 1;
        text.align = Align((flags >> 1) & 3);
        text.clip = Clip((flags >> 3) & 1);
        text.text = in.text();
        return text;
    },
    [](Reader& in) -> PageItem {
        const QPoint from = in.point();
        return LineItem{from, in.point()};
    },
    [](Reader& in) -> PageItem {
        const QRect rect = in.rect();
        return BoxItem{rect, QColor::fromRgba(in.number())};
    },
    [](Reader& in) -> PageItem {
        const QRect rect = in.rect();
        return CheckItem{rect, in.byte() != 0};
    },
};
static_assert(std::size(kUnpack) == std::variant_size_v<PageItem>);

} // namespace

void PageStore::append(const Page& page)
{
    QByteArray packed;
    // A guess of 64 bytes per item saves reallocations while packing; squeeze then returns what
    // was not used.
    packed.reserve(64 * qsizetype(page.items.size()));
    for (const PageItem& item : page.items) {
        packed.append(char(item.index()));
        std::visit(Packer{packed}, item);
    }
    packed.squeeze();
    m_pages.push_back(std::move(packed));
}

Page PageStore::page(int index) const
{
    Page page;
    // at throws std::out_of_range for an index outside 0 to count() - 1. A page with no items has
    // no bytes and unpacks empty.
    Reader in(m_pages.at(size_t(index)));
    while (!in.atEnd())
        page.items.push_back(kUnpack[in.byte()](in));
    return page;
}

std::vector<Page> PageStore::all() const
{
    std::vector<Page> pages;
    pages.reserve(m_pages.size());
    for (int i = 0; i < count(); ++i)
        pages.push_back(page(i));
    return pages;
}

PageSource PageStore::source() const
{
    // The lambda captures this, so the source can be used only while this store lives at the same
    // address.
    return {count(), [this](int index) { return page(index); }};
}

qint64 PageStore::bytes() const
{
    qint64 total = 0;
    for (const QByteArray& packed : m_pages)
        total += packed.capacity();
    return total;
}

} // namespace qly::report
