// Result symbols and the scanner that collects them.
#include <utility>

#include "qrcode/qrdectxt.h"

namespace qr {

namespace {
// Recycled symbols kept for reuse; a frame rarely fails more groups than this.
constexpr std::size_t kMaxRecycledSymbols = 64;
}  // namespace

const char* symbolKindName(SymbolKind kind)
{
    switch (kind) {
    case SymbolKind::QrCode:
        return "QR-Code";
    case SymbolKind::Partial:
        return "Partial";
    }
    return "UNKNOWN";
}

// The view points into the shared buffer, so it stays valid only while this symbol or another
// holder keeps that buffer alive.
std::string_view Symbol::text() const
{
    if (!textBuffer_)
        return {};
    return {reinterpret_cast<const char*>(textBuffer_->data()) + textOffset_, textLength_};
}

void Symbol::setOwnedText(std::shared_ptr<const TextBuffer> buffer)
{
    // Read the size before the move below leaves the parameter null. Five text bytes plus
    // terminator give size 6, length 5 and allocation 6; a null or empty buffer gives 0 for both.
    const std::size_t size = buffer ? buffer->size() : 0;
    textBuffer_ = std::move(buffer);
    textOffset_ = 0;
    textLength_ = size ? size - 1 : 0;
    textAllocation_ = size;
}

void Symbol::setSharedText(std::shared_ptr<const TextBuffer> buffer, std::size_t offset, std::size_t length)
{
    const std::size_t size = buffer ? buffer->size() : 0;
    // Clamp the offset first, so that the subtraction below cannot wrap. With size 6, offset 4 and
    // length 5, the length becomes 2.
    if (offset > size)
        offset = size;
    if (length > size - offset)
        length = size - offset;
    textBuffer_ = std::move(buffer);
    textOffset_ = offset;
    textLength_ = length;
    textAllocation_ = 0;
}

void Symbol::reset(SymbolKind kind)
{
    kind_ = kind;
    textBuffer_.reset();
    textOffset_ = 0;
    textLength_ = 0;
    textAllocation_ = 0;
    points_.clear();
    orientation_ = -1;
    modifiers_ = 0;
    components_.reset();
}

void sym_add_point(Symbol& symbol, int32_t x, int32_t y)
{
    std::vector<Point>& points = symbol.points_;
    // Reserving one place first keeps push_back from applying its own, usually larger, growth
    // step.
    if (points.size() == points.capacity())
        points.reserve(points.size() + 1);
    points.push_back({x, y});
}

std::shared_ptr<Symbol> Scanner::allocSymbol(SymbolKind kind)
{
    if (recycled_.empty())
        return std::make_shared<Symbol>(kind);
    std::shared_ptr<Symbol> symbol = std::move(recycled_.back());
    recycled_.pop_back();
    // Pooled symbols were reset as QrCode, so the requested kind is set here.
    symbol->reset(kind);
    return symbol;
}

void Scanner::addSymbol(std::shared_ptr<const Symbol> symbol)
{
    if (symbol)
        results_->add(std::move(symbol));
}

void Scanner::recycleSymbols(std::vector<std::shared_ptr<Symbol>>&& chain)
{
    for (std::shared_ptr<Symbol>& symbol : chain) {
        if (!symbol || symbol.use_count() != 1 || recycled_.size() >= kMaxRecycledSymbols)
            continue;  // still held elsewhere (or pool full): only let go
        // Resetting now, not just on reuse, keeps a pooled symbol from holding on to a text buffer
        // or components.
        symbol->reset(SymbolKind::QrCode);
        recycled_.push_back(std::move(symbol));
    }
    chain.clear();
}

std::shared_ptr<const SymbolSet> Scanner::takeResults()
{
    std::shared_ptr<const SymbolSet> taken = std::move(results_);
    // The move left results_ null, and results() and addSymbol dereference it unchecked.
    results_ = std::make_shared<SymbolSet>();
    return taken;
}

}  // namespace qr
