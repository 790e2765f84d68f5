// A whole game on the headless backends, started in a scratch folder that holds a small
// generated dat/. Tests drive it tick by tick (MainTick) and key by key (FormKeyDown), or
// through the real frame loop (RunUntilClosed).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Application.h"
#include "FixtureDat.h"
#include "HeadlessAudio.h"
#include "HeadlessSystem.h"
#include "Messages.h"
#include "MivoTimer.h"
#include "Random.h"
#include "ResetForTests.h"
#include "TempDir.h"
#include "UnitBattle.h"
#include "UnitCommon.h"
#include "UnitForm.h"

struct TRecordedEvent {
    TGameEvent Event;
    TStringDynArray Lines;
    uint8_t PlayerHand, EnemyHand;
    int32_t PlayerHP, EnemyHP;
};

class GameTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetForTests();
        GameObserver = nullptr;
        TickObserver = nullptr;
        ClearRandomSeed();
        if (!FOldDir.empty()) std::filesystem::current_path(FOldDir);
    }

    // Writes the story (UTF-8; stored as Shift-JIS), starts the game with a fixed seed and
    // records what it tells. The first page has been produced when this returns.
    void StartGame(const std::string& storyUtf8, uint32_t seed = 1) {
        fixture::WriteDat(FDir.Path(), storyUtf8);
        FOldDir = std::filesystem::current_path();
        std::filesystem::current_path(FDir.Path());
        System = &UseHeadlessBackends();
        GameObserver = [this](TGameEvent event, const TStringDynArray& lines) {
            Events.push_back({event, lines, Player.Hand, Enemy.Hand, Player.HP, Enemy.HP});
        };
        SetRandomSeed(seed);
        Application.Initialize();
        Application.Title = "Zanbolo";
        Application.CreateForm(FormMain);
    }

    static THeadlessAudio& Audio() { return dynamic_cast<THeadlessAudio&>(AudioBackend()); }
    // The audio calls recorded from now on, as the replay tool prints them.
    void ClearSounds() { Audio().Events.clear(); }
    static std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        for (const THeadlessAudioEvent& e : Audio().Events) out.push_back(ToJson(e));
        return out;
    }

    // Runs the real loop until the window closes (scripted keys and closes beforehand).
    void RunUntilClosed() { Application.Run(); }

    void Key(uint16_t key) { FormMain->FormKeyDown(nullptr, key, 0); }

    std::vector<TRecordedEvent> EventsOf(TGameEvent kind) const {
        std::vector<TRecordedEvent> out;
        for (const TRecordedEvent& e : Events) {
            if (e.Event == kind) out.push_back(e);
        }
        return out;
    }
    const TStringDynArray& LastPage() const {
        for (auto it = Events.rbegin(); it != Events.rend(); ++it) {
            if (it->Event == TGameEvent::Page) return it->Lines;
        }
        static const TStringDynArray none;
        return none;
    }
    static int32_t MainInterval() {
        for (const TMivoThread& t : Threads) {
            if (t.Name == "MAIN") return t.Interval;
        }
        return -1;
    }

    THeadlessSystem* System = nullptr;
    std::vector<TRecordedEvent> Events;

private:
    TTempDir FDir;
    std::filesystem::path FOldDir;
};
