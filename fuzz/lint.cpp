// Checks arbitrary bytes as a story script, then runs the script as the game does and holds
// the checker to what the runner met: a #goto loop the runner stopped at and a #goto
// without a label must both have been reported as errors. The first byte's bit 0 reads
// the rest scrambled. A crash, a sanitizer report, a hang or a missed error is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tools/StoryRules.h"
#include "Application.h"
#include "Exceptions.h"
#include "MivoScript.h"
#include "ScriptLint.h"

namespace {

void Ignore(const TStringDynArray&) {}

const std::string& ScratchFile() {
    static const std::string path = "/tmp/zanbolo-fuzz-lint-" + std::to_string(getpid()) + ".txt";
    return path;
}

void RemoveScratchFile() { std::remove(ScratchFile().c_str()); }

bool Reported(const std::vector<TLintMessage>& messages, const std::string& part) {
    for (const TLintMessage& message : messages) {
        if (message.Error && message.Text.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchFile();  // made first, so it outlives the handler registered after it
    std::atexit(RemoveScratchFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool scrambled = data[0] & 1;
    if (std::FILE* file = std::fopen(ScratchFile().c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    } else {
        return 0;
    }
    static const TLintRules rules = ZanboloLintRules();
    const std::vector<TLintMessage> messages = LintScript(ScratchFile(), scrambled, rules);

    Application.ResetForTests();
    try {
        TMivoScript script(ScratchFile(), scrambled);
        script.SetLinesPerPage(4);
        script.SetPageHandler(Ignore);
        for (const TLintRules::TCommand& command : rules.Commands)
            script.AddCommand(command.Name, Ignore);
        for (int i = 0; i < 256 && !script.Finished(); ++i) script.Advance();
    } catch (const EScriptError&) {
        if (!Reported(messages, "loops forever")) std::abort();
    } catch (const ERangeError& error) {
        const bool noLabel =
            std::string(error.what()).find("#goto needs a label") != std::string::npos;
        if (!Reported(messages, noLabel ? "#goto needs a label" : "more than the 9999"))
            std::abort();
    }
    return 0;
}
