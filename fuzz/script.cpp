// Loads arbitrary bytes as a story script and turns its pages, as the game does.
// The first byte picks the way it is read: bit 0 scrambled, bits 1-3 the page size,
// bit 4 line mode. Clean script errors (a #goto without a label, a #goto loop, too many
// lines) are expected; a crash, a sanitizer report or a hang is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Application.h"
#include "Exceptions.h"
#include "MivoScript.h"
#include "ResetForTests.h"
#include "ShiftJis.h"

namespace {

size_t Seen = 0;  // keeps the handlers' work from being optimised away

void TouchWords(const TStringDynArray& words) {
    for (const std::string& word : words) Seen += Cp932ToUtf8(word).size();
}
void TouchText(const std::string& text) { Seen += Cp932ToUtf8(text).size() + IsValidCp932(text); }
void TouchBreak() { ++Seen; }

const std::string& ScratchFile() {
    static const std::string path = "/tmp/zanbolo-fuzz-script-" + std::to_string(getpid()) + ".txt";
    return path;
}

void RemoveScratchFile() { std::remove(ScratchFile().c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchFile();  // made first, so it outlives the handler registered after it
    std::atexit(RemoveScratchFile);
    return 0;
}

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    if (std::FILE* file = std::fopen(ScratchFile().c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    } else {
        return 0;
    }
    ResetForTests();
    try {
        TMivoScript script(ScratchFile(), flags & 1);
        script.SetLinesPerPage((flags >> 1) & 7);
        if (flags & 0x10) {
            script.SetTextHandler(TouchText);
            script.SetPageBreakHandler(TouchBreak);
        } else {
            script.SetPageHandler(TouchWords);
        }
        for (const char* name : {"#midi", "#wave", "#battle", "#chara"}) {
            script.AddCommand(name, TouchWords);
        }
        for (int i = 0; i < 64 && !script.Finished(); ++i) script.Advance();
    } catch (const Exception&) {
    }
    return 0;
}
