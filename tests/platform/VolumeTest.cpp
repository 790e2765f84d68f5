/*
 * Presses volume keys on the headless backends and compares what comes out: the gains the audio
 * backend recorded, the lines told on standard error and the messages the form received. The first
 * test covers stepping, muting and held keys. The second restarts the application over one
 * temporary config folder, so what one run saves the next one reads, and its steps depend on each
 * other. Each run resets first, then installs the headless backends, and creates the form before
 * its keys are processed.
 */
#include "Volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Files.h"
#include "FixtureDat.h"
#include "FormFixture.h"
#include "HeadlessAudio.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Turns decibels into an amplitude factor: 0 dB is 1 and -6 dB about 0.501. Gains are compared for
// exact equality, so the tested code has to arrive at the same float.
float Db(int db) { return float(std::pow(10.0, db / 20.0)); }

// Picks the volume events, in order, from the backend in use; the cast throws std::bad_cast if
// that is not the headless one.
std::vector<float> Gains() {
    std::vector<float> gains;
    for (const THeadlessAudioEvent& e : dynamic_cast<THeadlessAudio&>(AudioBackend()).Events)
        if (e.Kind == THeadlessAudioEvent::TKind::Volume) gains.push_back(e.Gain);
    return gains;
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path, 4096);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Each press is one line and one gain for the backend, at once; the keys (down, character,
// up) reach no window, while Enter and Alt with a volume key still do.
TEST_F(FormTest, TheVolumeKeysStepMuteAndUnmuteAndNoWindowSeesThem) {
    const uint16_t minus = VK_OEM_MINUS, plus = VK_OEM_PLUS;
    struct TCase {
        const char* Name;
        // Empty stands for the long run down, which the loop builds.
        std::vector<uint16_t> Keys;
        // Empty skips the comparison; that case's last two gains are checked after the loop
        // instead.
        std::vector<float> Gains;
        std::vector<std::string> Told;  // the last lines told
    };
    // Muting leaves the step alone, and a step key ends the mute. The long run has to stay last,
    // as the checks after the loop read the gains it left.
    const TCase cases[] = {
        {"down twice", {minus, minus}, {Db(-3), Db(-6)}, {"volume -3 dB", "volume -6 dB"}},
        {"the keypad's", {VK_SUBTRACT, VK_ADD}, {Db(-3), 1}, {"volume -3 dB", "volume 0 dB (the loudest)"}},
        {"up at the top stays", {plus}, {1}, {"volume 0 dB (the loudest)"}},
        {"mute keeps the step", {minus, 'M', 'M'}, {Db(-3), 0, Db(-3)},
         {"volume -3 dB", "muted (M unmutes)", "volume -3 dB"}},
        {"a step unmutes", {'M', plus}, {0, 1}, {"muted (M unmutes)", "volume 0 dB (the loudest)"}},
        {"down to off and up again", {}, {}, {"volume -45 dB", "volume off", "volume off", "volume -45 dB"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetForTests();
        system = &UseHeadlessBackends();
        Application.Initialize();
        Application.CreateForm(form);
        std::vector<uint16_t> keys = c.Keys;
        if (keys.empty()) {
            keys.assign(17, minus);  // 15 steps to -45 dB, one to off, one more stays off
            keys.push_back(plus);
        }
        for (uint16_t key : keys) system->AddKey(0, key);
        // Enter is not part of keys, so the count of told lines can still be held against
        // keys.size(); its messages show that the form does receive keys.
        system->AddKey(0, VK_RETURN);
        testing::internal::CaptureStderr();
        Application.ProcessMessages();
        const std::string told = testing::internal::GetCapturedStderr();
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = told.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(told.substr(at, end - at));
        ASSERT_EQ(lines.size(), keys.size()) << told;
        // The count asserted above keeps this start in range, since no case expects more lines
        // than it has keys.
        std::vector<std::string> last(lines.end() - c.Told.size(), lines.end());
        for (std::string& line : last) line = line.substr(std::string("zanbolo: ").size());
        EXPECT_EQ(last, c.Told);
        std::vector<float> gains = Gains();
        if (!c.Gains.empty()) {
            EXPECT_EQ(gains, c.Gains);
        }
        EXPECT_EQ(form->Messages, (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}))
            << "only Enter's";
    }
    // The plus at the end climbs from off to -45 dB; the gain before it is the silence of the last
    // minus.
    EXPECT_EQ(Gains().back(), Db(-45));
    EXPECT_EQ(Gains()[Gains().size() - 2], 0.0f);

    // Held, a step key steps again; M does not toggle back and forth.
    ResetForTests();
    system = &UseHeadlessBackends();
    Application.CreateForm(form);
    system->AddKey(0, minus);
    system->AddKey(0, minus, true);
    system->AddKey(0, 'M');
    system->AddKey(0, 'M', true);
    TBackendEvent altM;
    altM.Key = 'M';
    altM.AltHeld = true;
    system->AddEvent(0, altM);
    testing::internal::CaptureStderr();
    Application.ProcessMessages();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Gains(), (std::vector<float>{Db(-3), Db(-6), 0}));
    EXPECT_EQ(form->Messages, std::vector<uint32_t>{WM_SYSKEYDOWN}) << "Alt+M is the window's";
}

// Remembered, the setting is the next start's level; only a level other than the game's own
// reaches the backend at start.
TEST_F(FormTest, TheVolumeIsRememberedAndASettingThatCannotBeReadIsToldOnce) {
    TTempDir dir;
    TScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
    const std::string file = dir.Path() + "/zanbolo/volume";
    // The flag has to be set before Initialize, where the file is read and its outcome told.
    const auto start = [&] {
        ResetForTests();
        system = &UseHeadlessBackends();
        RememberVolume = true;
        testing::internal::CaptureStderr();
        Application.Initialize();
        return testing::internal::GetCapturedStderr();
    };
    // Works on the state the last start left, so several calls can follow one start.
    const auto press = [&](std::vector<uint16_t> keys) {
        Application.CreateForm(form);
        for (uint16_t key : keys) system->AddKey(0, key);
        testing::internal::CaptureStderr();
        Application.ProcessMessages();
        return testing::internal::GetCapturedStderr();
    };

    EXPECT_EQ(start(), "") << "no setting yet";
    EXPECT_TRUE(Gains().empty());
    press({VK_OEM_MINUS, VK_OEM_MINUS, 'M'});
    EXPECT_EQ(ReadText(file),
              "# The game's volume: 0 dB is its own level, the loudest; off is silence.\n"
              "volume -6 dB\nmuted yes\n");
    EXPECT_EQ(start(), "zanbolo: muted (M unmutes), as remembered in " + file + "\n");
    EXPECT_EQ(Gains(), std::vector<float>{0});
    press({'M'});
    EXPECT_EQ(Gains(), (std::vector<float>{0, Db(-6)}));
    // Two steps up from -6 dB reach 0 dB, which is saved and so makes the next start quiet.
    press({VK_OEM_PLUS, VK_OEM_PLUS});
    EXPECT_EQ(start(), "");
    EXPECT_TRUE(Gains().empty()) << "the game's own level is not sent";

    struct TCase {
        const char* Text;
        const char* Told;
    };
    const TCase cases[] = {
        {"volume -6 dB\nmuted no", "not a volume setting (it is cut short)"},
        {"volume -7 dB\nmuted no\n", "(line 1: the level is not a step of the volume keys)"},
        {"volume +3 dB\nmuted no\n", "(line 1: the level is not 0 dB or below)"},
        {"volume -6 dB\n", "(\"muted\" is missing)"},
        {"loudness 11\n", "(line 1: neither \"volume\" nor \"muted\")"},
    };
    for (const TCase& c : cases) {
        fixture::WriteFile(file, c.Text);
        const std::string told = start();
        EXPECT_NE(told.find(file + ": not a volume setting"), std::string::npos) << told;
        EXPECT_NE(told.find(c.Told), std::string::npos) << told;
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_TRUE(Gains().empty());
        // Nothing of a refused file is kept: "volume -6 dB" alone holds a good level, yet the
        // default stands.
        EXPECT_EQ(CurrentVolume(), TVolume{});
    }
    // Off is a level of its own, apart from the mute, and also sends gain 0.
    fixture::WriteFile(file, "# by hand\n\nvolume off\nmuted no\n");
    EXPECT_EQ(start(), "zanbolo: volume off, as remembered in " + file + "\n");
    EXPECT_EQ(Gains(), std::vector<float>{0});

    // A file where the folder should be: told once, and the keys still work.
    fs::remove_all(dir.Path() + "/zanbolo");
    fixture::WriteFile(dir.Path() + "/zanbolo", "a file");
    start();
    const std::string told = press({VK_OEM_MINUS, VK_OEM_MINUS});
    // The failed write is told after the first press; the second tells its level alone.
    EXPECT_EQ(told, "zanbolo: volume -3 dB\nzanbolo: " + dir.Path() +
                        "/zanbolo/volume: cannot write a new copy: Not a directory; the volume "
                        "is not remembered\nzanbolo: volume -6 dB\n");
    EXPECT_EQ(Gains(), (std::vector<float>{Db(-3), Db(-6)}));
}
