// mivo-scramble: writes the scrambled form of a story script.
//
//   mivo-scramble IN OUT
//
// Every byte of 32 or more is XORed with the scramble key; line ends and other control
// bytes stay, so the game's loader reads the result back line by line with scrambling on.
// Scrambling a scrambled file gives the original back, byte for byte.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "Exceptions.h"
#include "Files.h"
#include "MivoScript.h"
#include "MyCrypt.h"
#include "ProgramOptions.h"

namespace {

const TProgramInfo kProgram = {
    "mivo-scramble", "Usage: mivo-scramble IN OUT\n",
    "Writes the scrambled form of the story script IN to OUT: every byte from 32 up is\n"
    "changed, line ends and tabs stay. Scrambling the scrambled file gives IN back.\n"
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
    if (AnswerHelpOrVersion(kProgram, {argv + 1, argv + argc}, std::cout)) return 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return UsageError(kProgram, std::string("unknown option ") + argv[i], std::cerr);
    }
    if (argc != 3)
        return UsageError(kProgram, argc < 3 ? "IN and OUT are needed" : "only IN and OUT",
                          std::cerr);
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
