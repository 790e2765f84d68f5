/*
 * Keeps the game's volume as a number of steps below its loudest level plus a mute flag, and
 * changes it by key. StartVolume must run first to reset the state and, if remembering is on, read
 * the stored setting. Each accepted key press then goes through Change, which tells the player,
 * sets the backend's gain and saves. FormatVolume and ParseVolume are the two ends of the same
 * text format and must be changed together.
 */
#include "Volume.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "Backend.h"
#include "Exceptions.h"
#include "Files.h"
#include "Messages.h"
#include "Storage.h"
#include "Tell.h"

bool RememberVolume = false;

namespace {

TVolume gVolume;
// Set by the first failed write so that later ones stay quiet; StartVolume clears it.
bool gWriteFailed = false;

constexpr size_t kMaxSettingBytes = 4096;

std::string SettingFile() {
    const std::string folder = StoreFolder(TStoreKind::Config);
    return folder.empty() ? folder : folder + "/volume";
}

void Remember() {
    if (!RememberVolume) return;
    const std::string path = SettingFile();
    try {
        // Thrown here so that a missing folder is told the same way as a failed write.
        if (path.empty()) throw EInOutError("no home folder to keep the volume in");
        WriteFileAtomically(path, FormatVolume(gVolume));
    } catch (const Exception& error) {
        // Told once; the next change tries again.
        if (!gWriteFailed) Tell(std::string(error.what()) + "; the volume is not remembered");
        gWriteFailed = true;
    }
}

// Saving comes last, so a failed write still leaves the new volume in force.
void Change(const TVolume& volume) {
    gVolume = volume;
    Tell(gVolume.Describe());
    if (HaveBackends()) AudioBackend().SetVolume(gVolume.Gain());
    Remember();
}

bool IsDownKey(uint16_t key) { return key == VK_OEM_MINUS || key == VK_SUBTRACT; }
bool IsUpKey(uint16_t key) { return key == VK_OEM_PLUS || key == VK_ADD; }
bool IsMuteKey(uint16_t key) { return key == 'M'; }

}  // namespace

float TVolume::Gain() const {
    if (Muted || Step >= kOffStep) return 0.0f;
    // Decibels to an amplitude factor: 20 dB down gives 0.1, 6 dB down about 0.5.
    return float(std::pow(10.0, -double(kStepDb * Step) / 20.0));
}

std::string TVolume::Describe() const {
    if (Muted) return "muted (M unmutes)";
    if (Step >= kOffStep) return "volume off";
    if (Step == 0) return "volume 0 dB (the loudest)";
    return "volume -" + std::to_string(kStepDb * Step) + " dB";
}

void StartVolume() {
    gVolume = TVolume{};
    gWriteFailed = false;
    if (!RememberVolume) return;
    const std::string path = SettingFile();
    if (path.empty()) return;
    // Parsed apart from gVolume, which keeps its defaults on every failure below.
    TVolume stored;
    std::string problem;
    try {
        const std::vector<uint8_t> text = ReadFileBytes(path, kMaxSettingBytes);
        if (!ParseVolume(std::string(text.begin(), text.end()), stored, problem)) {
            Tell(path + ": not a volume setting (" + problem + "); the volume is the game's own");
            return;
        }
    } catch (const EFOpenError& error) {
        // No file yet is the ordinary case before the first change, so it passes silently. The
        // test compares the reason's exact text.
        if (error.Reason() != "file not found")
            Tell(std::string(error.what()) + "; the volume is the game's own");
        return;
    } catch (const Exception& error) {
        Tell(std::string(error.what()) + "; the volume is the game's own");
        return;
    }
    gVolume = stored;
    if (gVolume == TVolume{}) return;
    // A game that starts quieter than its own level, or silent, says why.
    Tell(gVolume.Describe() + ", as remembered in " + path);
    if (HaveBackends()) AudioBackend().SetVolume(gVolume.Gain());
}

// True means the key belongs to the volume. The Char and KeyUp events of these keys are claimed
// too, though only KeyDown changes anything.
bool HandleVolumeKey(const TBackendEvent& event) {
    if (event.AltHeld) return false;
    using TKind = TBackendEvent::TKind;
    const uint16_t key = event.Key;
    switch (event.Kind) {
        case TKind::Char:
            return key == 'm' || key == 'M' || key == '-' || key == '+' || key == '=';
        case TKind::KeyUp:
            return IsMuteKey(key) || IsDownKey(key) || IsUpKey(key);
        case TKind::KeyDown:
            break;
        default:
            return false;
    }
    TVolume next = gVolume;
    if (IsMuteKey(key)) {
        // A held M must not flicker between muted and not; held minus and plus do go on stepping.
        if (event.Repeat) return true;
        next.Muted = !next.Muted;
    } else if (IsDownKey(key)) {
        // A step key also ends muting: minus while muted at step 2 gives step 3, audible unless
        // that is the off step.
        next.Muted = false;
        if (next.Step < TVolume::kOffStep) ++next.Step;
    } else if (IsUpKey(key)) {
        next.Muted = false;
        if (next.Step > 0) --next.Step;
    } else {
        return false;
    }
    // Reached even at either end of the range, so the level is told again there.
    Change(next);
    return true;
}

TVolume CurrentVolume() { return gVolume; }

std::string FormatVolume(const TVolume& volume) {
    const int db = TVolume::kStepDb * volume.Step;
    const std::string level = volume.Step >= TVolume::kOffStep ? "off"
                              : db == 0                        ? "0 dB"
                                                               : "-" + std::to_string(db) + " dB";
    return "# The game's volume: 0 dB is its own level, the loudest; off is silence.\n"
           "volume " +
           level + "\nmuted " + (volume.Muted ? "yes" : "no") + "\n";
}

// The result is written to volume only when the whole text is good; on failure just problem is
// set. If a setting is repeated, the last one counts.
bool ParseVolume(const std::string& text, TVolume& volume, std::string& problem) {
    // FormatVolume ends with a newline, so a text without one was not written to its end.
    if (text.empty() || text.back() != '\n') {
        problem = "it is cut short";
        return false;
    }
    std::istringstream in(text);
    bool haveLevel = false, haveMuted = false;
    TVolume read;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(number);
        // Must be tested before the general "volume " prefix, which would refuse "off" as not in
        // dB.
        if (line == "volume off") {
            read.Step = TVolume::kOffStep;
            haveLevel = true;
        } else if (line.compare(0, 7, "volume ") == 0) {
            // "volume 0 dB" or "volume -N dB", N a whole number of steps.
            std::string level = line.substr(7);
            // Four characters leave at least one before " dB": "-6 dB" becomes "-6", and then the
            // digits "6".
            if (level.size() < 4 || level.compare(level.size() - 3, 3, " dB") != 0) {
                problem = where + ": the level is not in dB";
                return false;
            }
            level.resize(level.size() - 3);
            const bool zero = level == "0";
            const std::string digits = zero ? "0" : level.substr(1);
            // At most three digits, none of them a leading zero, so stoi below can neither fail
            // nor overflow.
            if (!zero && (level[0] != '-' || digits.empty() || digits.size() > 3 ||
                          digits[0] == '0' ||
                          digits.find_first_not_of("0123456789") != std::string::npos)) {
                problem = where + ": the level is not 0 dB or below";
                return false;
            }
            const int db = std::stoi(digits);
            // The off step is refused as a number, since it is written only as "volume off".
            if (db % TVolume::kStepDb != 0 || db / TVolume::kStepDb >= TVolume::kOffStep) {
                problem = where + ": the level is not a step of the volume keys";
                return false;
            }
            read.Step = db / TVolume::kStepDb;
            haveLevel = true;
        } else if (line == "muted yes" || line == "muted no") {
            read.Muted = line == "muted yes";
            haveMuted = true;
        } else {
            problem = where + ": neither \"volume\" nor \"muted\"";
            return false;
        }
    }
    if (!haveLevel || !haveMuted) {
        problem = haveLevel ? "\"muted\" is missing" : "\"volume\" is missing";
        return false;
    }
    volume = read;
    return true;
}
