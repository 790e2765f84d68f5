/*
 * XORs a copy of the line, byte by byte.
 */
#include "MyCrypt.h"

std::string Descramble(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        // Uncast, a signed char of 0x80 or more would be negative and skipped.
        if (static_cast<unsigned char>(c) >= 32) c = static_cast<char>(c ^ kScrambleKey);
    }
    return result;
}
