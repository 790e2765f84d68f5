// The SDL sound backend when the audio callback does not come back in time: the game's
// thread is never held up, and whatever gives up first, nothing the callback uses is freed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "SdlAudioRecording.h"
#include "SoundFileMaker.h"

using namespace sound_maker;

namespace {

// In a test's child: the sound through the disk driver into dir, with this wait limit, and a
// looped song playing.
std::unique_ptr<TAudioBackend> PlayASong(TTempDir& dir, const std::string& song, const char* waitMs) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir.Path() + "/out.raw").c_str(), 1);
    setenv("ZANBOLO_SOUND_WAIT_MS", waitMs, 1);
    auto audio = CreateSdlAudio();
    audio->MidiLoad(song);
    audio->MidiPlay(true);
    WaitForSdlSound(*audio);
    return audio;
}

// A callback that never returns holds SDL's audio lock for ever, as a synthesiser spinning
// on a bad file does. The game's calls still return at once through two seconds of battle
// ticks, the hang is told once, the voice says it has nothing more to say, and closing the
// sound leaves the device to it. In a child process, which ends with the hung device.
TEST(SdlAudioHang, AHungCallbackNeverHoldsTheGameUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTempDir dir;
            const std::string wave = dir.Write("tone.wav", Tone(0.1, 440, 0.5));
            const std::string song = dir.Write("song.mid", Song(4, 120));
            testing::internal::CaptureStderr();
            auto audio = PlayASong(dir, song, "500");
            HangSdlAudioCallback(*audio);
            int ticks = 0;
            for (; ticks < 40; ++ticks) {
                audio->WavePlay(wave, false);
                audio->Beep();
                if (ticks % 10 == 0) {
                    audio->MidiLoad(song);
                    audio->MidiPlay(true);
                }
                Wait(50);
            }
            // Nothing is still to be heard of the voice (auto would wait for it for ever).
            const bool speaking = audio->Speaking();
            audio.reset();
            const std::string errors = testing::internal::GetCapturedStderr();
            size_t told = 0;
            for (size_t at = 0; (at = errors.find("stopped answering", at)) != std::string::npos; ++at) ++told;
            std::fprintf(stderr, "%d ticks, told %zu times:\n%s", ticks, told, errors.c_str());
            std::filesystem::remove_all(dir.Path());
            std::exit(speaking ? 3 : 0);
        },
        testing::ExitedWithCode(0), "40 ticks, told 1 times:.*the sound stopped answering");
}

// A callback that comes back only after the game has given the sound up (a very large song
// read inside it): the worker then ends, and the callbacks that follow still find the mix
// and the song they render. Under the sanitizers a freed one is an error in the child.
TEST(SdlAudioHang, ACallbackThatReturnsAfterTheGameGaveUpFindsWhatItRenders) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTempDir dir;
            auto audio = PlayASong(dir, dir.Write("song.mid", Song(4, 120)), "300");
            StallSdlAudioCallback(*audio, 1500);
            Wait(100);  // the callback is in its stall
            audio->WavePlay(dir.Write("tone.wav", Tone(0.1, 440, 0.5)), false);
            Wait(100);  // and the worker waits for it to start the wave
            audio.reset();  // given up after 300 ms of that wait, with the device open
            Wait(2000);     // the callback has come back, the worker has ended, and more
                            // callbacks have run
            std::filesystem::remove_all(dir.Path());
            std::fprintf(stderr, "still here\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "stopped answering.*still here");
}

}  // namespace
