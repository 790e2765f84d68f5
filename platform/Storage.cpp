/*
 * Finds the folder for settings or state, and turns a block of bytes into a short checksum text.
 */
#include "Storage.h"

#include <cstdio>
#include <cstdlib>

#include "Host.h"

std::string StoreFolder(TStoreKind kind) {
    const bool state = kind == TStoreKind::State;
    const char* base = std::getenv(state ? "XDG_STATE_HOME" : "XDG_CONFIG_HOME");
    // An empty or relative base is passed over for the home folder.
    if (base && base[0] == '/') return std::string(base) + "/zanbolo";
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return home + (state ? "/.local/state/zanbolo" : "/.config/zanbolo");
}

std::string ChecksumText(const void* data, size_t size) {
    uint64_t hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with zeros, and the closing null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
