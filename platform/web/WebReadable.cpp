/*
 * Hands text from the program to script objects on the page, for showing and for speech. Lists of
 * lines are joined into one string, which crosses as a single pointer and is split again in
 * script. Without the script object the calls do nothing, and speech counts as unavailable.
 */
#include "WebReadable.h"

#include <emscripten.h>

namespace {

// Lines joined by line ends; each line's box as x, y, width.
EM_JS(void, PutPageText, (const char* text, const int* boxes, int count, int cell, int bold), {
    if (!Module.zanboloText) return;
    const lines = count ? UTF8ToString(text).split('\n') : [];
    const shown = lines.map((line, i) => ({
        text: line, x: HEAP32[(boxes >> 2) + 3 * i], y: HEAP32[(boxes >> 2) + 3 * i + 1],
        width: HEAP32[(boxes >> 2) + 3 * i + 2]}));
    Module.zanboloText.show(shown, cell, !!bold, Module);
});

// 0: the browser can speak Japanese; 1: it has no speech; 2: no Japanese voice.
EM_JS(int, SpeechProblem, (), {
    return Module.zanboloSpeech ? Module.zanboloSpeech.problem() : 1;
});
EM_JS(void, SpeechSpeak, (const char* text, double gain), {
    if (Module.zanboloSpeech) Module.zanboloSpeech.speak(UTF8ToString(text).split('\n'), gain);
});
EM_JS(void, SpeechStop, (), {
    if (Module.zanboloSpeech) Module.zanboloSpeech.stop();
});
EM_JS(int, SpeechSpeaking, (), {
    return Module.zanboloSpeech && Module.zanboloSpeech.speaking() ? 1 : 0;
});

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

void ShowTextInPage(const std::vector<TShownTextLine>& lines, int cellHeight, bool bold) {
    std::vector<std::string> texts;
    std::vector<int> boxes;
    for (const TShownTextLine& line : lines) {
        texts.push_back(line.Utf8);
        boxes.insert(boxes.end(), {line.X, line.Y, line.Width});
    }
    PutPageText(Joined(texts).c_str(), boxes.data(), int(lines.size()), cellHeight, bold);
}

std::string PageVoiceProblem() {
    switch (SpeechProblem()) {
        case 0: return {};
        case 2: return "this browser has no Japanese voice to read the pages with";
        default: return "this browser has no speech to read the pages with";
    }
}

void PageSpeak(const std::vector<std::string>& linesUtf8, float gain) {
    SpeechSpeak(Joined(linesUtf8).c_str(), gain);
}

void PageStopSpeaking() { SpeechStop(); }

bool PageSpeaking() { return SpeechSpeaking() != 0; }
