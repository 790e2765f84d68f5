// CP932 <-> UTF-8 over tables made at build time from the build machine's iconv
// (make-cp932-table), for a C library without CP932 (the browser build's). The conversion
// is the desktop's, code for code; ShiftJis.cpp uses it in place of iconv there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The CP932 character at text[pos] as UTF-8, appended to out: the bytes taken (1 or 2), or
// 0 (out unchanged) when the bytes there are no whole character.
size_t Cp932TableToUtf8(const std::string& text, size_t pos, std::string& out);

// The CP932 code iconv gives the character: a byte below 0x100, lead byte * 256 + second
// byte above; `none` where it gives none (no code, or nothing at all, as for the tag
// characters it drops).
uint16_t Cp932TableCode(char32_t code, uint16_t none);
