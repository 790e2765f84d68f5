// The song player in the mix, rendered buffer by buffer with no device: a song that starts
// over a wave, after another song was stopped, adds nothing to the wave before its own first
// notes (the mix's fade takes a part of the synthesiser's last block of the song before).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Mix.h"
#include "SdlAudioDevice.h"
#include "SongPlayer.h"

namespace {

std::vector<uint8_t> DatFile(const std::string& name) {
    std::ifstream in(std::string(ZANBOLO_SOURCE_DIR "/dat/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The bundled story's end: the battle's song stops, the bell rings, and the bell's song
// starts over it. Whatever the device's buffer, the song's first block is its own silence.
TEST(SongPlayer, ASongStartingOverAWaveBeginsWithNothingOfTheSongBefore) {
    std::string why;
    const TClip bell = WaveClip(DatFile("bell.wav"), 44100, why);
    ASSERT_TRUE(bell) << why;
    const std::vector<uint8_t> battle = DatFile("battle.mid"), song = DatFile("bell.mid");
    auto player = std::make_shared<TSongPlayer>(44100, 1.2 * 0.794);
    ASSERT_TRUE(player->Ready({ZANBOLO_SOUNDFONT}));
    for (const int bufferFrames : {1024, 2048, 1000}) {
        std::vector<float> withSong, waveAlone;
        for (const bool sing : {true, false}) {
            TMix mix(44100, 91.0f / 128);
            std::vector<float> buffer(2 * size_t(bufferFrames));
            ASSERT_TRUE(player->Start(battle, true));
            mix.SetMusic(player);
            for (int i = 0; i < 40; ++i) mix.Render(buffer.data(), bufferFrames);
            mix.StopMusic();
            player->Reset();
            mix.Play(0, bell, false);
            mix.Render(buffer.data(), bufferFrames);
            if (sing) {
                ASSERT_TRUE(player->Start(song, false));
                mix.SetMusic(player);
            }
            mix.Render(buffer.data(), bufferFrames);
            (sing ? withSong : waveAlone) = buffer;
            mix.StopMusic();
            player->Reset();
        }
        double added = 0;
        for (size_t i = 0; i < 2 * 64; ++i) added = std::max(added, double(std::fabs(withSong[i] - waveAlone[i])));
        EXPECT_LT(added, 1e-4) << "buffers of " << bufferFrames << " frames";
    }
}
