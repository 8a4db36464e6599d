/*
 * Keeps a registry of glue makers keyed by inquiry kind and market, guarded by one mutex, from
 * which Create builds a fresh glue object. It also copies a row's token, book-type code and
 * auction number into a request-fields area at fixed offsets. A pair must be registered before
 * Create asks for it, or Create gives null.
 */
#include "inquiries/CPrimaryInquiry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// The book-type texts in the order the application keeps them, with the request code each
// gives; 0 keeps the field as it was ("Negotiated" and "Stop Loss" have no inquiry book).
struct BookTypeCode
{
    const char* text;
    uint16_t code;
};
// Matched by exact length and bytes against the row's book type. "Odd Lot" writes 5 at offset 42,
// while "Negotiated", "Stop Loss" or an unknown text leaves the field as it was.
constexpr BookTypeCode kBookTypes[] = {{"Regular Lot", 1}, {"Special Terms", 2}, {"Odd Lot", 5}, {"Retail Debt", 6},
                                       {"Auction", 7},     {"Negotiated", 0},    {"Stop Loss", 0}};

// Function-local statics are built on first call, so a maker registered from another file's static
// initialisation still finds the lock and the map ready.
std::mutex& MakersLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::pair<int, int>, CPrimaryInquiry::Maker>& Makers()
{
    static std::map<std::pair<int, int>, CPrimaryInquiry::Maker> makers;
    return makers;
}

template <std::size_t N>
std::size_t BoundedLength(const char (&text)[N])
{
    // Gives the length up to the first NUL within N bytes, or N when the field has none. For a
    // char[4] holding "abcd" it gives 4.
    const void* end = std::memchr(text, '\0', N);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : N;
}

} // namespace

void CPrimaryInquiry::FillRequestFromRow(const INQUIRY_ROW* row, uint8_t* requestFields)
{
    if (!row || !requestFields)
        return;
    const uint32_t token = row->token;
    std::memcpy(requestFields + 38, &token, sizeof token);

    // atoi's reading: leading digits only, 0 when there are none; the field may lack its NUL.
    char auction[sizeof row->auctionNo + 1] = {};
    std::memcpy(auction, row->auctionNo, BoundedLength(row->auctionNo));
    const uint16_t auctionNo = static_cast<uint16_t>(std::atoi(auction));
    std::memcpy(requestFields + 44, &auctionNo, sizeof auctionNo);

    const std::size_t bookLength = BoundedLength(row->bookType);
    for (const BookTypeCode& book : kBookTypes) {
        if (std::strlen(book.text) != bookLength || std::memcmp(book.text, row->bookType, bookLength) != 0)
            continue;
        if (book.code != 0)
            std::memcpy(requestFields + 42, &book.code, sizeof book.code);
        return;
    }
}

void CPrimaryInquiry::RegisterMaker(int kind, int market, Maker maker)
{
    std::lock_guard guard(MakersLock());
    Makers()[{kind, market}] = std::move(maker);
}

std::unique_ptr<CPrimaryInquiry> CPrimaryInquiry::Create(int kind, int market)
{
    Maker maker;
    {
        std::lock_guard guard(MakersLock());
        auto it = Makers().find({kind, market});
        if (it == Makers().end() || !it->second)
            return nullptr;
        maker = it->second;
    }
    // The maker runs after the lock is released, so a maker that registers makers itself cannot
    // deadlock on the non-recursive mutex. An empty maker gives null, the same as a missing one.
    return maker();
}

void CPrimaryInquiry::ClearMakers()
{
    std::lock_guard guard(MakersLock());
    Makers().clear();
}
