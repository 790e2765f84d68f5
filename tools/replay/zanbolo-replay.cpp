// zanbolo-replay: plays the real game on the headless backend, from a seed and a key script,
// and prints what happens as one JSON object a line. Run it from a folder that holds dat/.
//
//   zanbolo-replay [--seed N] [--keys FILE] [--until MS] [--frames DIR --frame-at MS[,MS...]]
//                  [--storyboard OUT.png] [--remember | --continue]
//
//   --seed N       the seed of the game's random numbers (default 0)
//   --keys FILE    one key a line: virtual ms since the start, a space, and Return, Left, Down,
//                  Right, Up, Alt, F10, Escape, PageUp, PageDown, Tab, Ctrl, Shift, a letter
//                  A to Z, or close (the window is closed); # starts a comment. A key is a
//                  whole press (down, its character, up); "down" or "up" after its name gives
//                  only that half, so "1000 Ctrl down" and "3000 Ctrl up" hold Ctrl for 2 s.
//                  A key at time T is handled in the first pass of the frame loop whose clock
//                  reading is at least T, before that pass's tasks.
//   --until MS     close the window then (default: the game's end, at most ten minutes)
//   --frames DIR --frame-at MS,...
//                  writes the frame shown at or next after each time as DIR/frame-0002500.png
//   --storyboard OUT.png
//                  plays the whole story and writes every page as one picture: a grid of
//                  half-size frames, each captioned with its page number and the line of the
//                  story where the page starts (a battle's page shows its first battle frame
//                  and names the opponent). Without --keys the storyboard plays by itself:
//                  Enter three virtual seconds after each page, and in a battle, every tick,
//                  the arrow key of the hand that beats the opponent's. A lost battle, an
//                  error at every Enter, a failed start or the end of the run's time adds a
//                  last tile, the frame on screen then, that says why. Prints a "tile" event
//                  for each tile before "exit".
//   --remember     remembers the place in the story as the game does (in
//                  $XDG_STATE_HOME/zanbolo, by default ~/.local/state/zanbolo); without it or
//                  --continue nothing is read or written there
//   --continue     starts on the remembered page, as zanbolo --continue does, and remembers
//                  the place; the pages read through before it print nothing
//
// Every line has "t" (virtual ms) and "ev":
//   {"ev":"page","lines":[...]}                   each page shown, in UTF-8
//   {"ev":"midi","op":"play","file":"dat/a.mid","loop":true}, {"ev":"midi","op":"stop"}
//   {"ev":"wave","op":"play","file":"dat/b.wav","loop":false}, {"ev":"wave","op":"stop"}
//   {"ev":"battle","enemy":"Kaprel"}              a battle started, its opponent chosen
//   {"ev":"judge","player":"rock","enemy":"paper","outcome":"lose","php":29,"ehp":30}
//                                                 hands rock, scissors, paper; outcome win,
//                                                 draw or lose for the player; hit points after
//   {"ev":"win"}, {"ev":"lose"}                   the battle's end, before its sound
//   {"ev":"beep"}                                 the message beep
//   {"ev":"volume","gain":0.5012}                 the player's volume changed (M, -, +), or
//                                                 a remembered one other than the game's own
//   {"ev":"voice","op":"speak","text":"..."}      a page read aloud (V), its lines as the voice
//                                                 is given them, one a line
//   {"ev":"voice","op":"stop"}                    what was being read cut off
//   {"ev":"error","message":"..."}                every error the game reports
//   {"ev":"tile","page":3,"line":27,"enemy":"Oskaret","cut":[...],"errors":[...],"end":"..."}
//                                                 a storyboard tile: page 0 for the closing
//                                                 tile; enemy and end only where they apply
//   {"ev":"exit","status":0}                      the end, with the exit status
// Files are named as the game names them, with "/" between folders. Tests and authors rely
// on these names and fields: add, never rename.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EventWriter.h"
#include "Exceptions.h"
#include "Files.h"
#include "GameEvents.h"
#include "GameMain.h"
#include "HeadlessAudio.h"
#include "HeadlessSystem.h"
#include "Messages.h"
#include "ProgramOptions.h"
#include "Random.h"
#include "ShiftJis.h"
#include "Storyboard.h"
#include "Tell.h"
#include "UnitCommon.h"
#include "UnitForm.h"

namespace {

const uint32_t kDefaultLimitMs = 10 * 60 * 1000;

struct TScriptedKey {
    uint32_t Time = 0;
    std::string Name;  // a key name, or "close"
    std::string Half;  // "down" or "up" for half a press; empty for a whole one
};

struct TOptions {
    uint32_t Seed = 0;
    bool HaveKeys = false;
    std::vector<TScriptedKey> Keys;
    bool HaveUntil = false;
    uint32_t Until = kDefaultLimitMs;
    std::string FramesDir;
    std::vector<uint32_t> FrameAt;
    std::string Storyboard;
    bool Remember = false;
    bool Continue = false;
};

const std::map<std::string, uint16_t> kKeyCodes = [] {
    std::map<std::string, uint16_t> codes = {
        {"Return", VK_RETURN}, {"Left", VK_LEFT},     {"Up", VK_UP},         {"Right", VK_RIGHT},
        {"Down", VK_DOWN},     {"Alt", VK_MENU},      {"F10", VK_F10},       {"Escape", VK_ESCAPE},
        {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Tab", VK_TAB},       {"Ctrl", VK_CONTROL},
        {"Shift", VK_SHIFT},
    };
    for (char c = 'A'; c <= 'Z'; ++c) codes[std::string(1, c)] = uint16_t(c);
    return codes;
}();

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "zanbolo-replay: %s\n", message.c_str());
    std::exit(2);
}

bool ParseNumber(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > UINT32_MAX) return false;
    value = uint32_t(v);
    return true;
}

std::vector<TScriptedKey> ReadKeys(const std::string& path) {
    std::istringstream in;
    try {
        const std::vector<uint8_t> bytes = ReadFileBytes(path, size_t(16) << 20);
        in.str(std::string(bytes.begin(), bytes.end()));
    } catch (const Exception& error) {
        Fail("cannot open the key script " + path + " (" + error.what() + ")");
    }
    std::vector<TScriptedKey> keys;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string time, name, half, extra;
        if (!(words >> time)) continue;  // blank or comment only
        TScriptedKey key;
        if (!ParseNumber(time, key.Time)) Fail(where + "'" + time + "' is not a time in ms");
        if (!(words >> name)) Fail(where + "a key name is missing after the time");
        if (name != "close" && !kKeyCodes.count(name)) {
            Fail(where + "unknown key '" + name +
                 "' (Return, Left, Down, Right, Up, Alt, F10, Escape, PageUp, PageDown, Tab, "
                 "Ctrl, Shift, A to Z or close)");
        }
        if (words >> half && (name == "close" || (half != "down" && half != "up")))
            Fail(where + "one key a line, found '" + half + "' after it (a key may be followed "
                         "by down or up)");
        if (words >> extra) Fail(where + "one key a line, found '" + extra + "' after it");
        key.Name = name;
        key.Half = half;
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TScriptedKey& a, const TScriptedKey& b) { return a.Time < b.Time; });
    return keys;
}

const TProgramInfo kProgram = {
    "zanbolo-replay",
    "Usage: zanbolo-replay [--seed N] [--keys FILE] [--until MS]\n"
    "                      [--frames DIR --frame-at MS[,MS...]] [--storyboard OUT.png]\n"
    "                      [--remember | --continue]\n",
    "Plays the story in ./dat on a headless game with a virtual clock and prints what\n"
    "happens, one JSON object a line.\n"
    "\n"
    "  --seed N              the seed of the game's random numbers (default 0)\n"
    "  --keys FILE           the keys to press: one a line, virtual ms and a key name\n"
    "  --until MS            close the window then (default: the game's end)\n"
    "  --frames DIR          where --frame-at writes its frames\n"
    "  --frame-at MS,...     save the frame shown at each time as a PNG\n"
    "  --storyboard OUT.png  play the whole story and write every page as one picture\n"
    "  --remember            remember the place in the story, as the game does\n"
    "  --continue            start on the remembered page, as zanbolo --continue does\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"};

// A wrong command line: the message and the usage.
[[noreturn]] void UsageFail(const std::string& message) {
    std::exit(UsageError(kProgram, message, std::cerr));
}

TOptions ParseOptions(int argc, char** argv) {
    if (AnswerHelpOrVersion(kProgram, {argv + 1, argv + argc}, std::cout)) std::exit(0);
    TOptions options;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) UsageFail(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    auto number = [&](int& i) {
        const std::string option = argv[i];
        const std::string text = value(i);
        uint32_t v = 0;
        if (!ParseNumber(text, v)) UsageFail(option + ": '" + text + "' is not a whole number");
        return v;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed") {
            options.Seed = number(i);
        } else if (arg == "--keys") {
            options.Keys = ReadKeys(value(i));
            options.HaveKeys = true;
        } else if (arg == "--until") {
            options.Until = number(i);
            options.HaveUntil = true;
        } else if (arg == "--frames") {
            options.FramesDir = value(i);
        } else if (arg == "--frame-at") {
            std::istringstream list(value(i));
            std::string item;
            while (std::getline(list, item, ',')) {
                uint32_t t = 0;
                if (!ParseNumber(item, t))
                    UsageFail("--frame-at: '" + item + "' is not a time in ms");
                options.FrameAt.push_back(t);
            }
        } else if (arg == "--storyboard") {
            options.Storyboard = value(i);
        } else if (arg == "--remember") {
            options.Remember = true;
        } else if (arg == "--continue") {
            options.Remember = options.Continue = true;
        } else {
            UsageFail(arg.empty() || arg[0] == '-' ? "unknown option " + arg
                                                   : "no operand is taken: " + arg);
        }
    }
    if (!options.FrameAt.empty() && options.FramesDir.empty())
        UsageFail("--frame-at needs --frames");
    std::sort(options.FrameAt.begin(), options.FrameAt.end());
    return options;
}

// A file name reaches the sound backend as its native path: UTF-8, or the raw Shift-JIS
// bytes where only those name a file.
std::string FileNameToUtf8(const std::string& nativePath) {
    return IsUtf8(nativePath) ? nativePath : Cp932ToUtf8(nativePath);  // U+FFFD where invalid
}

// Frames asked for with --frame-at: each is the frame shown by the first tick at or after its
// time (or by an earlier change to the window at or after it, such as its first showing).
class TFrameSaver {
public:
    TFrameSaver(std::string dir, std::vector<uint32_t> times)
        : FDir(std::move(dir)), FTimes(std::move(times)) {
        std::error_code error;
        if (!FTimes.empty() && !std::filesystem::is_directory(FDir) &&
            !std::filesystem::create_directories(FDir, error)) {
            Fail("cannot make the frame folder " + FDir + ": " + error.message());
        }
    }
    void Presented(const THeadlessSystem& system, uint32_t now) {
        while (FNext < FTimes.size() && FTimes[FNext] <= now) Save(system);
    }
    // The picture stays on screen: times after the last frame get the last one.
    void Finish(const THeadlessSystem& system) {
        while (FNext < FTimes.size()) Save(system);
    }

private:
    void Save(const THeadlessSystem& system) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%07u.png", FTimes[FNext++]);
        try {
            system.SaveClientPng((std::filesystem::path(FDir) / name).string());
        } catch (const std::exception& e) {
            Fail(e.what());
        }
    }
    std::string FDir;
    std::vector<uint32_t> FTimes;
    size_t FNext = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const TOptions options = ParseOptions(argc, argv);
    THeadlessSystem& system = UseHeadlessBackends();
    TEventWriter out;
    auto now = [&system] { return system.Milliseconds(); };

    for (const TScriptedKey& key : options.Keys) {
        if (key.Name == "close") {
            system.ScheduleClose(key.Time);
        } else if (key.Half.empty()) {
            system.AddKey(key.Time, kKeyCodes.at(key.Name));
        } else {
            TBackendEvent event;
            event.Kind = key.Half == "down" ? TBackendEvent::TKind::KeyDown
                                            : TBackendEvent::TKind::KeyUp;
            event.Key = kKeyCodes.at(key.Name);
            system.AddEvent(key.Time, event);
        }
    }
    if (options.HaveUntil) system.ScheduleClose(options.Until);

    TFrameSaver frames(options.FramesDir, options.FrameAt);
    std::unique_ptr<TStoryboard> storyboard;
    if (!options.Storyboard.empty()) {
        const std::string endText =
            options.HaveUntil ? "stopped at " + std::to_string(options.Until) + " ms (--until)"
                              : "ten virtual minutes have passed and the story has not ended";
        storyboard =
            std::make_unique<TStoryboard>(system, !options.HaveKeys, options.Until, endText);
    }
    system.OnPresent = [&](const THeadlessFrame& frame) { frames.Presented(system, frame.Time); };
    // A tick that changed nothing presents nothing: the window goes on showing its frame.
    TickObserver = [&] {
        FormMain->PresentClient();
        frames.Presented(system, now());
        if (storyboard) storyboard->Ticked();
    };
    system.OnMessageBox = [&](const THeadlessMessageBox& box) {
        out.Begin(box.Time, "error").Field("message", box.Text).End();
        if (storyboard) storyboard->Error(box.Text);
    };
    auto& audio = dynamic_cast<THeadlessAudio&>(AudioBackend());
    audio.OnEvent = [&](const THeadlessAudioEvent& event) {
        using K = THeadlessAudioEvent::TKind;
        // A load is part of a play, a free part of the end.
        if (event.Kind == K::MidiLoad || event.Kind == K::MidiFree) return;
        THeadlessAudioEvent shown = event;
        if (event.Kind != K::Speak) shown.File = FileNameToUtf8(event.File);
        out.Object(now(), ToJson(shown));
    };
    GameObserver = [&](TGameEvent event, const TStringDynArray& lines) {
        WriteGameEvent(out, now(), event, lines);
        if (!storyboard) return;
        switch (event) {
            case TGameEvent::Page:
                storyboard->Page(lines);
                break;
            case TGameEvent::Battle:
                storyboard->Battle();
                break;
            case TGameEvent::Lose:
                storyboard->Lose();
                break;
            default:
                break;
        }
    };

    // The game seeds its generator at start; a fixed seed makes that seeding repeatable.
    SetRandomSeed(options.Seed);
    TGameOptions game;
    game.RememberPlace = options.Remember;
    game.Continue = options.Continue;
    int status = 1;
    if (HoldsStory("")) {
        status = RunGame(game);
    } else {
        // No story, or one that cannot be read (a folder, a FIFO, a device, a dangling link):
        // the game does not start, as zanbolo does not.
        const std::string problem = NoStoryThere("");
        Tell(problem);
        system.ShowMessageBox("Zanbolo", problem);
    }
    frames.Finish(system);
    if (storyboard) {
        storyboard->Finish(status);
        for (const TStoryboardTile& tile : storyboard->Tiles()) {
            out.Begin(tile.Time, "tile").Field("page", tile.Page).Field("line", tile.Line);
            if (!tile.Enemy.empty()) out.Field("enemy", tile.Enemy);
            out.List("cut", tile.Cut).List("errors", tile.Errors);
            if (!tile.End.empty()) out.Field("end", tile.End);
            out.End();
        }
        try {
            storyboard->Save(options.Storyboard);
        } catch (const std::exception& e) {
            Fail(e.what());
        }
    }
    out.Begin(now(), "exit").Field("status", status).End();
    GameObserver = nullptr;
    TickObserver = nullptr;
    SetBackends(nullptr, nullptr);
    return status;
}
