#pragma once
// One order of the lending market's offline order file: twenty blank-padded fields of fixed
// width between commas at fixed places, 191 bytes with the CR LF that ends it. The bytes are kept
// exactly as they go to disk; the field table below is the only place that knows the layout.
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

struct OFF_LINE_ORDER_CM {
    static constexpr std::size_t kSize = 191;
    // Characters before the line end.
    static constexpr std::size_t kTextSize = 189;

    struct Field {
        std::size_t offset;
        std::size_t width;
    };
    static constexpr Field kLeading{0, 13};
    static constexpr Field kBookType{14, 2};
    static constexpr Field kOrderKind{17, 2};
    static constexpr Field kSymbol{20, 10};
    static constexpr Field kSeries{31, 2};
    static constexpr Field kExpiry{34, 10};
    static constexpr Field kInstruction{45, 2};
    static constexpr Field kGoodTill{48, 11};
    static constexpr Field kTerms{60, 2};
    static constexpr Field kMinFill{63, 9};
    static constexpr Field kPrice{73, 9};
    static constexpr Field kTrigger{83, 9};
    static constexpr Field kQuantity{93, 9};
    static constexpr Field kDisclosed{103, 9};
    static constexpr Field kParticipant{113, 12};
    static constexpr Field kProCli{126, 2};
    static constexpr Field kAccount{129, 10};
    static constexpr Field kRemarks{140, 21};
    static constexpr Field kOrderNumber{162, 16};
    static constexpr Field kStatus{179, 10};
    // In file order; a comma follows each but the status.
    static constexpr std::array<Field, 20> kFields{kLeading, kBookType, kOrderKind, kSymbol, kSeries,
                                                   kExpiry, kInstruction, kGoodTill, kTerms, kMinFill,
                                                   kPrice, kTrigger, kQuantity, kDisclosed, kParticipant,
                                                   kProCli, kAccount, kRemarks, kOrderNumber, kStatus};

    char bytes[kSize];

    // 189 blanks with every comma in place and CR LF at the end.
    static OFF_LINE_ORDER_CM Blank()
    {
        OFF_LINE_ORDER_CM r;
        std::memset(r.bytes, ' ', kTextSize);
        for (std::size_t i = 0; i + 1 < kFields.size(); ++i)
            r.bytes[kFields[i].offset + kFields[i].width] = ',';
        r.bytes[189] = '\r';
        r.bytes[190] = '\n';
        return r;
    }
    // Blanks the field and copies `text` to its start, at most the field's width.
    void Set(Field f, const std::string& text)
    {
        std::memset(bytes + f.offset, ' ', f.width);
        std::memcpy(bytes + f.offset, text.data(), text.size() < f.width ? text.size() : f.width);
    }
    // The field as it stands (blanks kept).
    std::string Get(Field f) const { return std::string(bytes + f.offset, f.width); }
    // The field without the blanks at its end.
    std::string Trimmed(Field f) const
    {
        std::string s = Get(f);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    bool IsBlank(Field f) const
    {
        for (std::size_t i = 0; i < f.width; ++i)
            if (bytes[f.offset + i] != ' ')
                return false;
        return true;
    }
};
static_assert(sizeof(OFF_LINE_ORDER_CM) == OFF_LINE_ORDER_CM::kSize);
