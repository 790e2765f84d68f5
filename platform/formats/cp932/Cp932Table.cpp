/*
 * Looks characters up in the generated tables: by direct index from CP932 to a code point, by
 * binary search the other way.
 */
#include "Cp932Table.h"

#include "ShiftJis.h"

#include <algorithm>
#include <cstdint>

namespace {

#include "Cp932Table.inc"

}  // namespace

size_t Cp932TableToUtf8(const std::string& text, size_t pos, std::string& out) {
    if (pos >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (kSingle[lead] != 0xFFFFFFFFu) {
        AppendUtf8(kSingle[lead], out);
        return 1;
    }
    if (lead < 0x80 || pos + 1 >= text.size()) return 0;
    // Rows start at lead byte 0x80: the pair 82 A0 is at 2 * 256 + 160 = 672.
    const uint16_t code = kPairs[(lead - 0x80) * 256 + static_cast<unsigned char>(text[pos + 1])];
    if (code == 0) return 0;
    AppendUtf8(code, out);
    return 2;
}

uint16_t Cp932TableCode(char32_t code, uint16_t none) {
    if (code < 0x80) return uint16_t(code);
    const uint32_t* end = kEncodedCodes + sizeof kEncodedCodes / sizeof *kEncodedCodes;
    const uint32_t* found = std::lower_bound(kEncodedCodes, end, uint32_t(code));
    // The search needs kEncodedCodes in ascending order, with kEncodedBytes parallel to it.
    if (found == end || *found != code || kEncodedBytes[found - kEncodedCodes] == 0) return none;
    return kEncodedBytes[found - kEncodedCodes];
}
