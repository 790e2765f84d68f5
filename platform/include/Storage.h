// The small files the game keeps for the player: where each story was left (state) and the
// player's settings such as the volume (config). They live in the player's own folders,
// never in a story's folder or the installed data, and are replaced whole, so a crash or a
// full disk leaves the old file or the new one, never a torn one.
//
// The browser build keeps the same paths in the browser's storage; nothing else changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TStoreKind : uint8_t {
    State,   // $XDG_STATE_HOME/zanbolo, by default ~/.local/state/zanbolo
    Config,  // $XDG_CONFIG_HOME/zanbolo, by default ~/.config/zanbolo
};

// The game's folder of that kind. The variable counts only when it holds an absolute path
// (the base directory rules ignore a relative one); otherwise the folder lies under $HOME,
// or the home folder the password database names. Empty when there is no home either.
std::string StoreFolder(TStoreKind kind);

// Replaces the file at path by one holding content: the folders up to it are made when
// missing (only the player may enter them), the content goes to a new file beside it, is
// flushed to the disk and then renamed over the old one, and the folder is flushed too.
// Raises EInOutError naming the file and the reason; the old file is then untouched and no
// new file is left behind. Copies that writers killed mid-write left beside it are removed.
void WriteFileAtomically(const std::string& path, const std::string& content);

// A 64-bit FNV-1a checksum of the bytes, as 16 lower-case hex digits: enough to tell an
// edited file from the one a stored file was made for, and to make a file name from a path.
std::string ChecksumText(const void* data, size_t size);
