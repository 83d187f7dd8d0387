// QR text conversion: joins the decoded QR codes of one frame into
// structured-append groups and turns each group's segments into one UTF-8
// text, handed to a Scanner as one result symbol per group.
//
// Reading the results:
//
//     qr::Scanner scanner;
//     qr::qr_code_data_list_extract_text(codes, scanner, {width, height});
//     for (const auto& sym : scanner.results()) {
//         sym->kind();          // SymbolKind::QrCode or SymbolKind::Partial
//         sym->text();          // the bytes (may hold 0 and 0x1D), no terminator
//         sym->points();        // (x, y) pairs
//         sym->orientation();   // -1 none, 0 up, 1 right, 2 down, 3 left
//         sym->modifiers();     // FNC1 mode of the group: 0, 1 or 2
//         if (const qr::SymbolSet* parts = sym->components())
//             for (const auto& part : *parts) { /* same accessors */ }
//     }
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "qrcode/DecodedCode.h"

namespace qr {

enum class SymbolKind : int {
    Partial = 1,  // a group with missing codes, or a placeholder for missing codes
    QrCode = 64,
};

// "QR-Code" or "Partial".
const char* symbolKindName(SymbolKind kind);

class Symbol;

// An ordered list of symbols; used for a frame's results and for the
// components of a structured-append group. Holds one reference on each symbol.
class SymbolSet {
public:
    using List = std::vector<std::shared_ptr<const Symbol>>;
    using const_iterator = List::const_iterator;

    std::size_t size() const { return symbols_.size(); }
    bool empty() const { return symbols_.empty(); }
    const Symbol& operator[](std::size_t i) const { return *symbols_.at(i); }
    const_iterator begin() const { return symbols_.begin(); }
    const_iterator end() const { return symbols_.end(); }

    void add(std::shared_ptr<const Symbol> symbol) { symbols_.push_back(std::move(symbol)); }

private:
    List symbols_;
};

// The bytes of a group's text: the group text followed by its terminator.
using TextBuffer = std::vector<uint8_t>;

class Symbol {
public:
    explicit Symbol(SymbolKind kind = SymbolKind::QrCode) : kind_(kind) {}

    SymbolKind kind() const { return kind_; }
    const char* kindName() const { return symbolKindName(kind_); }

    // The text bytes, terminator not included; break bytes (0) and group
    // separators (0x1D) stand in it as they are.
    std::string_view text() const;
    std::size_t textLength() const { return textLength_; }
    // Size of the buffer this symbol owns: text length + 1 on the symbol that
    // carries a group's whole text, 0 on a component (which only refers to
    // its part of the owner's buffer) and on a symbol without text.
    std::size_t textAllocation() const { return textAllocation_; }

    const std::vector<Point>& points() const { return points_; }
    int orientation() const { return orientation_; }
    unsigned modifiers() const { return modifiers_; }
    // The group's symbols in slot order, or null when the symbol has none.
    const SymbolSet* components() const { return components_.get(); }

    // Filled in by the text conversion.
    void setKind(SymbolKind kind) { kind_ = kind; }
    void setOrientation(int orientation) { orientation_ = orientation; }
    void setModifiers(unsigned modifiers) { modifiers_ = modifiers; }
    void setComponents(std::shared_ptr<const SymbolSet> components) { components_ = std::move(components); }
    // The whole buffer, its last byte being the terminator: this symbol owns it.
    void setOwnedText(std::shared_ptr<const TextBuffer> buffer);
    // A part of a buffer that another symbol owns.
    void setSharedText(std::shared_ptr<const TextBuffer> buffer, std::size_t offset, std::size_t length);
    // Back to the state of a new symbol of the given kind (keeps the point
    // list's capacity).
    void reset(SymbolKind kind);

    std::size_t pointCapacity() const { return points_.capacity(); }

private:
    friend void sym_add_point(Symbol& symbol, int32_t x, int32_t y);

    SymbolKind kind_;
    // Components keep the buffer alive too, so a component held on its own
    // never reads freed memory; the owner is the one whose allocation counts.
    std::shared_ptr<const TextBuffer> textBuffer_;
    std::size_t textOffset_ = 0;
    std::size_t textLength_ = 0;
    std::size_t textAllocation_ = 0;
    std::vector<Point> points_;
    int orientation_ = -1;
    unsigned modifiers_ = 0;
    std::shared_ptr<const SymbolSet> components_;
};

// Appends a point; a full point list grows by exactly one place.
void sym_add_point(Symbol& symbol, int32_t x, int32_t y);

// Where the conversion puts its results: makes symbols, takes back the ones
// of a failed group for reuse, and collects the frame's results in order.
class Scanner {
public:
    // A new symbol of the kind: no text, no points, orientation -1, no
    // components, modifiers 0.
    std::shared_ptr<Symbol> allocSymbol(SymbolKind kind);
    // Puts a finished symbol into the result set (the set keeps a reference).
    void addSymbol(std::shared_ptr<const Symbol> symbol);
    // Takes back a chain of symbols that nobody else holds; they serve later
    // allocSymbol calls. Symbols still held elsewhere are only let go.
    void recycleSymbols(std::vector<std::shared_ptr<Symbol>>&& chain);
    // An empty symbol list, held by whoever asked for it.
    std::shared_ptr<SymbolSet> createSymbolSet() const { return std::make_shared<SymbolSet>(); }

    // The results added so far, in order.
    const SymbolSet& results() const { return *results_; }
    // Hands the results over and starts an empty result set.
    std::shared_ptr<const SymbolSet> takeResults();

private:
    std::shared_ptr<SymbolSet> results_ = std::make_shared<SymbolSet>();
    std::vector<std::shared_ptr<Symbol>> recycled_;
};

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Converts every code of the frame and adds one result per group that did
// not fail, in the order of the groups' leading codes. The image size only
// seeds the box of a structured-append group. Returns the number of results
// added.
int qr_code_data_list_extract_text(const DecodedCodeList& codes, Scanner& scanner, ImageSize image);

}  // namespace qr
