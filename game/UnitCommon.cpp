#include "UnitCommon.h"

#include <algorithm>

#include "Application.h"
#include "Exceptions.h"
#include "GameMain.h"
#include "GameRules.h"
#include "MivoMidi.h"
#include "MivoScript.h"
#include "MivoTimer.h"
#include "MivoWave.h"
#include "Random.h"
#include "Reading.h"
#include "StoryPlace.h"
#include "UnitBattle.h"
#include "UnitBmp.h"

TMivoMidi* Midi = nullptr;
TMivoWave* Wave = nullptr;
TMivoTimer* Timer = nullptr;
TMivoScript* Script = nullptr;
bool GameOver = false;

std::function<void(TGameEvent, const TStringDynArray&)> GameObserver;
std::function<void()> TickObserver;

void NotifyGame(TGameEvent event, const TStringDynArray& lines) {
    // The pages read through before the remembered one are not seen by anybody.
    if (CatchingUp) return;
    if (event == TGameEvent::Page) ReadingPageShown(lines);
    if (GameObserver) GameObserver(event, lines);
}

namespace {

// Registers a command whose handler runs as the command's rule for catching up says.
template <const TStoryCommand& Command, TStoryCommandHandler Handler>
void AddStoryCommand() {
    Script->AddCommand(Command.Name, [](const TStringDynArray& words) {
        RunStoryCommand(Command, Handler, words);
    });
}

// The songs the story's #midi lines name, each once, as CmdMidi plays them.
std::vector<std::string> StorySongs(const TMivoScript& script) {
    std::vector<std::string> songs;
    TStringDynArray words;
    for (const TScriptUnit& unit : script.Units()) {
        for (const std::string& line : unit.Lines) {
            if (!script.IsCommand(line, kMidiCommand.Name, words) || words.size() < 2) continue;
            const std::string song = kDataFolder + words[1];
            if (std::find(songs.begin(), songs.end(), song) == songs.end()) songs.push_back(song);
        }
    }
    return songs;
}

}  // namespace

void InitGame(TMivoForm* Form) {
    // A run starts from the program's initial state (tests start several in one process).
    ResetBattleState();
    GameOver = false;

    Randomize();
    Midi = new TMivoMidi();
    Wave = new TMivoWave();
    // Creating the timer makes the window post itself the loop's start message.
    Timer = new TMivoTimer(Form);
    Script = new TMivoScript(kStoryFile, false);
    // A story saved as UTF-8 still plays where it holds what Shift-JIS cannot; the author
    // hears of it once, like of any other error.
    if (!Script->Units().empty() && !Script->Units().back().TextProblems.Empty()) {
        const TScriptUnit& unit = Script->Units().back();
        Application.ShowException(DescribeTextProblems(unit.FileName, unit.TextProblems));
    }
    Script->SetLinesPerPage(kLinesPerPage);
    Script->SetPageHandler(ShowPage);
    AddStoryCommand<kMidiCommand, CmdMidi>();
    AddStoryCommand<kWaveCommand, CmdWave>();
    AddStoryCommand<kBattleCommand, CmdBattle>();
    AddStoryCommand<kCharaCommand, CmdChara>();
    // The music gets ready for just the songs the story names (the desktop loads only what
    // of its SoundFont they reach).
    Midi->Prepare(StorySongs(*Script));
    // The first page may use the commands and draws into the bitmaps, so both come first.
    CreateBitmaps();
    Timer->AddThread(MainTick, 50, "MAIN");
    StartReading(GameOptions.TextOut);
    // The first page, or with --continue the remembered one.
    StartStory();
}

void DoneGame() {
    StopReading();
    FreeBitmaps();
    delete Midi;
    Midi = nullptr;
    delete Wave;
    Wave = nullptr;
    delete Timer;
    Timer = nullptr;
    delete Script;
    Script = nullptr;
}

void MainTick() {
    // Skip and auto turn the page where a key would have: before the tick's battle.
    ReadingTick();
    if (BattleActive) BattleTick();
    DrawScreen();
    if (TickObserver) TickObserver();
}

void CmdMidi(const TStringDynArray& Words) {
    if (Words.size() > 1) {
        Midi->Play(kDataFolder + Words[1], true);
    } else {
        Midi->Stop();
    }
}

void CmdWave(const TStringDynArray& Words) {
    if (Skipping()) return;  // the pages skipped have no sound
    if (Words.size() > 1) {
        Wave->Play(kDataFolder + Words[1], false);
    } else {
        Wave->Stop();
    }
}

std::string ScriptLineForMessages() {
    if (!Script || Script->Units().empty()) return {};
    const TScriptUnit& unit = Script->Units().back();
    return unit.Where(unit.Position - 1);
}

void NameScriptLine(Exception& error) {
    if (error.Where().empty()) error.SetWhere(ScriptLineForMessages());
}
