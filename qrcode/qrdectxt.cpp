// QR text conversion: structured-append groups, their text, their symbols.
//
// Text without an ECI designator is read by trying the candidate encodings
// (SJIS, GB18030, UTF-8 at the start of each group; UTF-8 first for ASCII and
// well-formed UTF-8 text), reordered as segments succeed; an ECI designator fixes the encoding until it is replaced, lapses
// (designators 0 and 1, at the end of their code) or the group ends.
#include "qrcode/qrdectxt.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "qrcode/qrdectxt_iconv.h"

namespace qr {

namespace {

constexpr uint8_t kBreakByte = 0x00;
constexpr uint8_t kGroupSeparator = 0x1D;
constexpr uint8_t kPercent = 0x25;

enum Fnc1Mode : unsigned { Fnc1None = 0, Fnc1First = 1, Fnc1Second = 2 };

// The three converters opened once per call; members in the order they open.
struct StandardConverters {
    TextConverter gb18030;
    TextConverter sjis;
    TextConverter utf8;
};

// The encoding an ECI designator selects; nothing for designators that select
// none (they are passed over).
std::optional<std::string> eciEncodingName(uint32_t designator)
{
    auto iso8859 = [](uint32_t part) { return "ISO8859-" + std::to_string(part); };
    if (designator == 0 || designator == 2)
        return std::string("CP437");
    if (designator == 1)
        return iso8859(1);
    if ((designator >= 3 && designator <= 13) || (designator >= 15 && designator <= 18))
        return iso8859(designator - 2);
    if (designator == 20)
        return std::string("SJIS");
    if (designator == 26)
        return std::string("UTF-8");
    return std::nullopt;
}

int32_t clampToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// 0 up, 1 right, 2 down, 3 left: where the code's top edge faces.
int orientationOf(const std::array<Point, 4>& c)
{
    const int64_t dx = (int64_t{c[TopLeft].x} - c[BottomLeft].x) + (int64_t{c[TopRight].x} - c[BottomRight].x);
    const int64_t dy = (int64_t{c[BottomLeft].y} - c[TopLeft].y) + (int64_t{c[BottomRight].y} - c[TopRight].y);
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    if (adx > ady)
        return dx >= 0 ? 1 : 3;
    return dy >= 0 ? 0 : 2;
}

// One structured-append group (or a single code) from its slots to its result.
class GroupConversion {
public:
    GroupConversion(const std::vector<const DecodedCode*>& slots, StandardConverters& standard,
                    const TextConverterOpener& open, Scanner& scanner, ImageSize image)
        : slots_(slots), standard_(standard), open_(open), scanner_(scanner), image_(image)
    {
    }

    // Converts the group; true when a result was added.
    bool run()
    {
        estimateRoom();
        text_.assign(estimate_ + 1, 0);
        writePrefix();
        walkSlots();
        designatorConverter_.close();
        if (failed_) {
            std::vector<std::shared_ptr<Symbol>> chain;
            for (Link& link : chain_)
                chain.push_back(std::move(link.symbol));
            chain_.clear();
            scanner_.recycleSymbols(std::move(chain));
            return false;
        }
        finish();
        return true;
    }

private:
    // A symbol of the chain and the part of the group text that is its own.
    struct Link {
        std::shared_ptr<Symbol> symbol;
        std::size_t start = 0;
        std::size_t end = 0;
        bool placeholder = false;
    };

    std::size_t roomLeft() const { return estimate_ - length_; }

    // First pass: FNC1 mode, kanji flag and the room the text may take.
    void estimateRoom()
    {
        for (const DecodedCode* code : slots_) {
            if (!code)
                continue;
            for (const Segment& seg : code->segments) {
                switch (seg.mode) {
                case SegmentMode::Fnc1First:
                    if (fnc1Mode_ == Fnc1None)
                        fnc1Mode_ = Fnc1First;
                    break;
                case SegmentMode::Fnc1Second:
                    if (fnc1Mode_ == Fnc1None) {
                        fnc1Mode_ = Fnc1Second;
                        applicationIndicator_ = seg.value;
                        estimate_ += 2;
                    }
                    break;
                case SegmentMode::Numeric:
                case SegmentMode::Alphanumeric:
                    estimate_ += seg.data.size();
                    break;
                case SegmentMode::Kanji:
                    kanji_ = true;
                    estimate_ += 4 * seg.data.size();
                    break;
                case SegmentMode::Byte:
                    estimate_ += 4 * seg.data.size();
                    break;
                default:
                    break;
                }
            }
        }
    }

    // In FNC1 second position the text starts with the application
    // indicator: two digits, or the letter it stands for.
    void writePrefix()
    {
        if (fnc1Mode_ != Fnc1Second)
            return;
        if (applicationIndicator_ < 100) {
            putByte(static_cast<uint8_t>('0' + applicationIndicator_ / 10));
            putByte(static_cast<uint8_t>('0' + applicationIndicator_ % 10));
        } else {
            putByte(static_cast<uint8_t>(applicationIndicator_ - 100));
        }
    }

    // Every write into the group text goes through these two: they fail the
    // group rather than pass the room estimate.
    bool append(const uint8_t* bytes, std::size_t n)
    {
        if (roomLeft() < n) {
            failed_ = true;
            return false;
        }
        if (n)
            std::memcpy(text_.data() + length_, bytes, n);
        length_ += n;
        return true;
    }
    bool putByte(uint8_t b) { return append(&b, 1); }

    Link& newLink()
    {
        Link link;
        link.symbol = scanner_.allocSymbol(SymbolKind::QrCode);
        link.start = link.end = length_;
        chain_.push_back(std::move(link));
        return chain_.back();
    }

    void walkSlots()
    {
        const std::size_t count = slots_.size();
        std::size_t slot = 0;
        while (slot < count && !failed_) {
            newLink();
            if (!slots_[slot]) {
                // A run of missing codes: one placeholder for all of it.
                Link& placeholder = chain_.back();
                placeholder.placeholder = true;
                placeholder.symbol->setKind(SymbolKind::Partial);
                while (slot < count && !slots_[slot])
                    ++slot;
                if (slot == count)
                    break;  // nothing follows: no break byte, text at the terminator
                // The placeholder's empty text stands at the break byte.
                if (!putByte(kBreakByte))
                    break;
                newLink();
            }
            convertCode(*slots_[slot], chain_.back());
            ++slot;
        }
    }

    void convertCode(const DecodedCode& code, Link& link)
    {
        Symbol& symbol = *link.symbol;
        const auto& c = code.corners;
        sym_add_point(symbol, c[TopLeft].x, c[TopLeft].y);
        sym_add_point(symbol, c[BottomLeft].x, c[BottomLeft].y);
        sym_add_point(symbol, c[BottomRight].x, c[BottomRight].y);
        sym_add_point(symbol, c[TopRight].x, c[TopRight].y);
        symbol.setOrientation(orientationOf(c));

        for (const Segment& seg : code.segments) {
            if (failed_)
                break;
            convertSegment(seg);
        }
        link.end = length_;
        // Designators 0 and 1 hold for their own code only.
        if (designator_ && (*designator_ == 0 || *designator_ == 1)) {
            designator_.reset();
            designatorConverter_.close();
        }
    }

    void convertSegment(const Segment& seg)
    {
        switch (seg.mode) {
        case SegmentMode::Numeric:
            append(seg.data.data(), seg.data.size());
            break;
        case SegmentMode::Alphanumeric:
            if (fnc1Mode_ == Fnc1None)
                append(seg.data.data(), seg.data.size());
            else
                appendGs1Alphanumeric(seg.data);
            break;
        case SegmentMode::Byte:
        case SegmentMode::Kanji:
            if (designator_)
                convertWithDesignator(seg.data);
            else
                convertWithCandidates(seg.data);
            break;
        case SegmentMode::Eci:
            selectDesignator(seg.value);
            break;
        default:
            break;  // structured append, FNC1 marks, unknown modes: no text
        }
    }

    // Under FNC1, "%" stands for the group separator and "%%" for "%".
    void appendGs1Alphanumeric(const std::vector<uint8_t>& data)
    {
        const uint8_t* p = data.data();
        std::size_t left = data.size();
        while (true) {
            const uint8_t* percent = static_cast<const uint8_t*>(left ? std::memchr(p, kPercent, left) : nullptr);
            if (!percent) {
                append(p, left);
                return;
            }
            const std::size_t k = static_cast<std::size_t>(percent - p);
            if (roomLeft() < k + 1) {
                failed_ = true;
                return;
            }
            append(p, k);
            p += k;
            left -= k;
            if (left >= 2 && p[1] == kPercent) {
                putByte(kPercent);
                p += 2;
                left -= 2;
            } else {
                putByte(kGroupSeparator);
                p += 1;
                left -= 1;
            }
        }
    }

    // Converts into the end of the text, within the room left; the text
    // length moves only on success, so a failed attempt leaves nothing.
    bool tryConvert(TextConverter& converter, const uint8_t* in, std::size_t n)
    {
        const std::optional<std::size_t> written = converter.convert(in, n, text_.data() + length_, roomLeft());
        if (!written)
            return false;
        length_ += *written;
        return true;
    }

    void convertWithDesignator(const std::vector<uint8_t>& data)
    {
        if (!tryConvert(designatorConverter_, data.data(), data.size()))
            failed_ = true;
    }

    void convertWithCandidates(const std::vector<uint8_t>& data)
    {
        const uint8_t* in = data.data();
        const std::size_t n = data.size();
        bool attempted = false;

        if (kanji_) {
            enc_list_mtf(candidates_, &standard_.sjis);
        } else if (n >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) {
            // Byte-order mark: the rest read as UTF-8, or else the whole
            // segment, mark included, goes through the list.
            attempted = true;
            if (tryConvert(standard_.utf8, in + 3, n - 3)) {
                enc_list_mtf(candidates_, &standard_.utf8);
                return;
            }
        } else if (text_is_ascii(in, n) || text_is_utf8(in, n)) {
            // ASCII, and well-formed UTF-8 with multi-byte characters (how
            // most generators write text without a designator): UTF-8 first.
            // Shift JIS and GB18030 text is almost never well-formed UTF-8.
            enc_list_mtf(candidates_, &standard_.utf8);
        }

        const bool latin1 = text_is_latin1(in, n);
        for (std::size_t pos = 0; pos < candidates_.size(); ++pos) {
            TextConverter* converter = candidates_[pos];
            if (!converter->present())
                continue;
            if (pos < 2 && converter == &standard_.gb18030 && !latin1) {
                // Bytes 0x80..0x9F: GB18030 goes to the end of the list.
                std::rotate(candidates_.begin() + pos, candidates_.begin() + pos + 1, candidates_.end());
                converter = candidates_[pos];
                if (!converter->present())
                    continue;
            }
            attempted = true;
            if (tryConvert(*converter, in, n)) {
                enc_list_mtf(candidates_, converter);
                return;
            }
        }
        // The last attempt failed; with no converter at all the segment adds
        // nothing.
        if (attempted)
            failed_ = true;
    }

    void selectDesignator(uint32_t designator)
    {
        const std::optional<std::string> name = eciEncodingName(designator);
        if (!name)
            return;
        designatorConverter_.close();
        designator_ = designator;
        designatorConverter_ = open_(name->c_str());
    }

    void finish()
    {
        text_[length_] = 0;  // terminator: the buffer always has its byte
        if (text_.size() > length_ + 1) {
            text_.resize(length_ + 1);
            text_.shrink_to_fit();
        }
        auto buffer = std::make_shared<const TextBuffer>(std::move(text_));

        std::shared_ptr<Symbol> result;
        if (slots_.size() == 1) {
            result = std::move(chain_.front().symbol);
        } else {
            result = scanner_.allocSymbol(SymbolKind::QrCode);
            std::shared_ptr<SymbolSet> components = scanner_.createSymbolSet();
            int64_t left = image_.width, right = -2, top = image_.height, bottom = -2;
            for (Link& link : chain_) {
                if (link.placeholder)
                    result->setKind(SymbolKind::Partial);
                for (const Point& p : link.symbol->points()) {
                    if (p.x <= left)
                        left = int64_t{p.x} - 1;
                    if (p.x >= right)
                        right = int64_t{p.x} + 1;
                    if (p.y <= top)
                        top = int64_t{p.y} - 1;
                    if (p.y >= bottom)
                        bottom = int64_t{p.y} + 1;
                }
                link.symbol->setSharedText(buffer, link.start, link.end - link.start);
                components->add(std::move(link.symbol));
            }
            if (right >= -1) {
                sym_add_point(*result, clampToInt32(left), clampToInt32(top));
                sym_add_point(*result, clampToInt32(left), clampToInt32(bottom));
                sym_add_point(*result, clampToInt32(right), clampToInt32(bottom));
                sym_add_point(*result, clampToInt32(right), clampToInt32(top));
            }
            result->setComponents(std::move(components));
        }
        chain_.clear();
        result->setOwnedText(std::move(buffer));
        result->setModifiers(fnc1Mode_);
        scanner_.addSymbol(std::move(result));
    }

    const std::vector<const DecodedCode*>& slots_;
    StandardConverters& standard_;
    const TextConverterOpener& open_;
    Scanner& scanner_;
    ImageSize image_;

    std::size_t estimate_ = 0;
    TextBuffer text_;
    std::size_t length_ = 0;
    unsigned fnc1Mode_ = Fnc1None;
    uint32_t applicationIndicator_ = 0;
    bool kanji_ = false;
    EncodingList candidates_{&standard_.sjis, &standard_.gb18030, &standard_.utf8};
    std::optional<uint32_t> designator_;
    TextConverter designatorConverter_;
    bool failed_ = false;
    std::vector<Link> chain_;
};

}  // namespace

int qr_code_data_list_extract_text(const DecodedCodeList& codes, Scanner& scanner, ImageSize image,
                                   const TextConverterOpener& open)
{
    std::vector<uint8_t> consumed(codes.size(), 0);
    StandardConverters standard{open("GB18030"), open("SJIS"), open("UTF-8")};
    int added = 0;

    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (consumed[i])
            continue;
        const DecodedCode& lead = codes[i];
        std::vector<const DecodedCode*> slots;
        if (lead.count == 0) {
            slots.push_back(&lead);
            consumed[i] = 1;
        } else {
            // A code whose index lies outside its series has no slot: it
            // leads no group and joins none.
            if (lead.index >= lead.count)
                continue;
            slots.assign(lead.count, nullptr);
            for (std::size_t j = i; j < codes.size(); ++j) {
                const DecodedCode& code = codes[j];
                if (consumed[j] || code.count != lead.count || code.parity != lead.parity)
                    continue;
                if (code.index >= code.count || slots[code.index])
                    continue;
                slots[code.index] = &code;
                consumed[j] = 1;
            }
        }
        if (GroupConversion(slots, standard, open, scanner, image).run())
            ++added;
    }
    return added;
}

int qr_code_data_list_extract_text(const DecodedCodeList& codes, Scanner& scanner, ImageSize image)
{
    return qr_code_data_list_extract_text(codes, scanner, image, &TextConverter::open);
}

}  // namespace qr
