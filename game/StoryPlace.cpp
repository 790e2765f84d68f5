#include "StoryPlace.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "Application.h"
#include "Exceptions.h"
#include "Files.h"
#include "GameMain.h"
#include "GameRules.h"
#include "MivoScript.h"
#include "Storage.h"
#include "Tell.h"
#include "UnitBattle.h"
#include "UnitBmp.h"
#include "UnitCommon.h"

bool CatchingUp = false;

namespace {

constexpr const char* kPlaceHeader = "zanbolo place 1";
// A place file is three short lines; anything much larger is not one.
constexpr size_t kMaxPlaceBytes = 4096;

struct TPlaceState {
    std::string Path;      // the place file; empty: nothing is written this run
    std::string Checksum;  // of the story as it is now
    int64_t Furthest = 0;  // the furthest page remembered so far; 0 for none
    bool WriteFailed = false;
};
TPlaceState gPlace;

// A command kept while catching up, to run after the remembered page's own commands.
struct TLaterCommand {
    const TStoryCommand* Command;
    TStoryCommandHandler Handler;
    TStringDynArray Words;
};
std::vector<TLaterCommand> gLater;

// The page to start on: the remembered one with --continue, else 1. Also sets up what the
// run remembers. Every reason not to continue is told in one line.
int64_t OpenPlace() {
    const std::string story = NativePath(kStoryFile);
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(story, TScriptUnit::MaxFileBytes);
    } catch (const Exception&) {
        return 1;  // no story to remember a place in; the script has said why
    }
    gPlace.Checksum = ChecksumText(bytes.data(), bytes.size());
    const std::string path = PlaceFileFor(story);
    const std::string firstPage = "; the story starts on its first page";
    if (path.empty()) {
        if (GameOptions.Continue) Tell("no home folder to remember the place in" + firstPage);
        return 1;
    }
    if (GameOptions.RememberPlace) gPlace.Path = path;
    TStoryPlace stored;
    std::string problem;
    try {
        const std::vector<uint8_t> text = ReadFileBytes(path, kMaxPlaceBytes);
        if (!ParsePlace(std::string(text.begin(), text.end()), stored, problem)) {
            if (GameOptions.Continue) Tell(path + ": " + problem + firstPage);
            return 1;
        }
    } catch (const EFOpenError& error) {
        if (GameOptions.Continue) {
            if (error.Reason() == "file not found")
                Tell("no place is remembered for " + story + " yet" + firstPage);
            else
                Tell(std::string(error.what()) + firstPage);
        }
        return 1;
    } catch (const Exception& error) {
        if (GameOptions.Continue) Tell(std::string(error.what()) + firstPage);
        return 1;
    }
    if (stored.Checksum != gPlace.Checksum) {
        if (GameOptions.Continue)
            Tell(story + " has changed since its place was remembered" + firstPage);
        return 1;
    }
    gPlace.Furthest = stored.Page;
    if (!GameOptions.Continue) return 1;
    if (stored.Ended) {
        Tell(story + " was read to its end" + firstPage);
        return 1;
    }
    return stored.Page;
}

// Back to the first page of the story after a reading through that ran into its end: what
// that reading changed goes back to how a start leaves it, and the pages read from now on are
// remembered.
void StartOver() {
    gLater.clear();
    gPlace.Furthest = 0;
    Script->Rewind();
    Application.CancelTerminate();
    ResetBattleState();
    CmdChara({kCharaCommand.Name});
    Script->Advance();
}

void WritePlace(const TStoryPlace& place) {
    try {
        WriteFileAtomically(gPlace.Path, FormatPlace(place));
    } catch (const Exception& error) {
        // Told once; later pages try again, as a full disk may have room by then.
        if (!gPlace.WriteFailed)
            Tell(std::string(error.what()) + "; the place in the story is not remembered");
        gPlace.WriteFailed = true;
    }
}

}  // namespace

void StartStory() {
    gPlace = TPlaceState{};
    gLater.clear();
    CatchingUp = false;
    const int64_t page = GameOptions.RememberPlace || GameOptions.Continue ? OpenPlace() : 1;
    if (page <= 1) {
        Script->Advance();
        return;
    }
    CatchingUp = true;
    while (Script->Advances() + 1 < page && !Script->Finished()) {
        // An error on a page read through is told as it was when the page was read.
        try {
            Script->Advance();
        } catch (...) {
            Application.HandleException();
        }
        // A battle read through is won at once.
        if (BattleActive) EndBattle();
    }
    CatchingUp = false;
    if (Script->Finished()) {
        // The story ends sooner (the place was made up, or remembered from a reading whose
        // errors cut its pages otherwise): it starts over, as a fresh start would begin it.
        Tell(NativePath(kStoryFile) + " ends before page " + std::to_string(page) +
             ", the remembered one; the story starts on its first page");
        StartOver();
        return;
    }
    // The remembered page was turned to by a key or a won battle, not by the start, so an
    // error on it is told and the game goes on, as it did then.
    try {
        Script->Advance();
    } catch (...) {
        Application.HandleException();
    }
    std::vector<TLaterCommand> later;
    later.swap(gLater);
    for (const TLaterCommand& command : later) {
        if (command.Words.size() > 1) command.Handler(command.Words);
    }
}

void RunStoryCommand(const TStoryCommand& command, TStoryCommandHandler handler,
                     const TStringDynArray& words) {
    switch (command.WhileCatchingUp) {
        case TStoryCommand::Runs:
            break;
        case TStoryCommand::Skipped:
            if (CatchingUp) return;
            break;
        case TStoryCommand::KeptForLater:
            // The last one replaces any kept before; a page's own replaces the one kept.
            gLater.erase(std::remove_if(gLater.begin(), gLater.end(),
                                        [&](const TLaterCommand& c) { return c.Command == &command; }),
                         gLater.end());
            if (CatchingUp) {
                gLater.push_back({&command, handler, words});
                return;
            }
            break;
    }
    handler(words);
}

void PageReached() {
    if (CatchingUp || gPlace.Path.empty()) return;
    if (Script->Finished()) {
        gPlace.Furthest = 0;  // a new reading starts from the first page
        WritePlace({gPlace.Checksum, 0, true});
        return;
    }
    const int64_t page = Script->Advances();
    if (page <= gPlace.Furthest) return;
    gPlace.Furthest = page;
    WritePlace({gPlace.Checksum, page, false});
}

int64_t FurthestPageRead() { return gPlace.Furthest; }

std::string FormatPlace(const TStoryPlace& place) {
    return std::string(kPlaceHeader) + "\nstory " + place.Checksum + "\npage " +
           (place.Ended ? std::string("ended") : std::to_string(place.Page)) + "\n";
}

bool ParsePlace(const std::string& text, TStoryPlace& place, std::string& problem) {
    // A file that does not begin as a place file is not one, whatever else it holds.
    const std::string header = std::string(kPlaceHeader) + "\n";
    if (text.compare(0, header.size(), header) != 0) {
        problem = header.compare(0, text.size(), text) == 0
                      ? "a place file cut short"
                      : "not a place file (its first line is not \"" + std::string(kPlaceHeader) +
                            "\")";
        return false;
    }
    // Every line ends with a line end, so a file cut short anywhere is told as such.
    if (text.back() != '\n') {
        problem = "a place file cut short";
        return false;
    }
    std::istringstream in(text.substr(header.size()));
    std::string story, page;
    std::getline(in, story);
    std::getline(in, page);
    std::string rest;
    const auto hex = [](const std::string& s) {
        return s.size() == 16 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    if (story.compare(0, 6, "story ") != 0 || !hex(story.substr(6))) {
        problem = "a damaged place file: its second line is not the story's checksum";
        return false;
    }
    place = TStoryPlace{story.substr(6), 0, false};
    const std::string number = page.compare(0, 5, "page ") == 0 ? page.substr(5) : "";
    if (number == "ended") {
        place.Ended = true;
    } else if (!number.empty() && number.size() <= 18 && number[0] != '0' &&
               number.find_first_not_of("0123456789") == std::string::npos) {
        place.Page = std::stoll(number);
        if (place.Page > kMaxRememberedPage) {
            problem = "a damaged place file: page " + number + " is more than any reading turns";
            return false;
        }
    } else {
        problem = "a damaged place file: its third line is not a page number";
        return false;
    }
    if (std::getline(in, rest)) {
        problem = "a damaged place file: it has more than three lines";
        return false;
    }
    return true;
}

std::string PlaceFileFor(const std::string& storyPath) {
    const std::string folder = StoreFolder(TStoreKind::State);
    if (folder.empty()) return {};
    // The same story reached by another path (a link, "..") is the same story.
    std::error_code error;
    std::string full = std::filesystem::canonical(storyPath, error).string();
    if (error) full = (std::filesystem::current_path(error) / storyPath).string();
    return folder + "/" + ChecksumText(full.data(), full.size()) + ".place";
}
