// Checks arbitrary bytes as a story script, then runs the script as the game does and holds
// the checker to what the runner met: the lines it reads are the ones the checker finds
// reached, and a #goto loop or a #goto without a label that stops it must have been
// reported as errors. The first byte's bit 0 reads the rest scrambled. A crash, a sanitizer
// report, a hang, a wrong reach or a missed error is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RunnerTrace.h"
#include "ScriptLint.h"
#include "StoryRules.h"

namespace {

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
    std::vector<bool> reached;
    const std::vector<TLintMessage> messages =
        LintScript(ScratchFile(), scrambled, rules, &reached);
    const TRunnerTrace trace = TraceRunner(ScratchFile(), scrambled, rules, 1000);
    if (!ReachAgrees(trace, reached)) std::abort();
    // The runner's error, and the checker's report of it.
    const char* const errors[][2] = {{"forever", "loops forever"},
                                     {"#goto needs a label", "#goto needs a label"},
                                     {"too many lines", "more than the 9999"}};
    for (const auto& error : errors) {
        if (trace.Error.find(error[0]) != std::string::npos && !Reported(messages, error[1]))
            std::abort();
    }
    return 0;
}
