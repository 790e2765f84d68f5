// The line scrambling of story scripts.
#pragma once

#include <string>

// Every byte of 32 or more is XORed with this key. The key is below 32, so a scrambled byte
// stays at 32 or more: line ends, tabs and other control bytes are never touched, and a
// scrambled file keeps its lines. Every writer and reader of scrambled scripts uses it.
constexpr unsigned char kScrambleKey = 0x17;

// Scrambles or unscrambles a line: the operation is its own inverse, so the engine's one
// name for it also serves to scramble (mivo-scramble).
std::string Descramble(const std::string& text);
