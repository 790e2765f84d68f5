// mivo-scramble: writes the scrambled form of a story script.
//
//   mivo-scramble IN OUT
//
// Every byte of 32 or more is XORed with the scramble key; line ends and other control
// bytes stay, so the game's loader reads the result back line by line with scrambling on.
// Scrambling a scrambled file gives the original back, byte for byte.
#include <cstdio>
#include <fstream>
#include <string>

#include "Exceptions.h"
#include "Files.h"
#include "MivoScript.h"
#include "MyCrypt.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mivo-scramble IN OUT\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> bytes = ReadFileBytes(argv[1], TScriptUnit::MaxFileBytes);
        const std::string scrambled = Descramble(std::string(bytes.begin(), bytes.end()));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(scrambled.data(), std::streamsize(scrambled.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "mivo-scramble: %s: cannot write\n", argv[2]);
            return 1;
        }
    } catch (const Exception& error) {
        std::fprintf(stderr, "mivo-scramble: %s\n", error.what());
        return 1;
    }
    return 0;
}
