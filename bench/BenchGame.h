// The game on generated pictures in a scratch folder, on the headless backends, for as long
// as the object lives: what the drawing benchmarks measure against.
#pragma once

#include <filesystem>

#include "Application.h"
#include "FixtureDat.h"
#include "HeadlessSystem.h"
#include "Random.h"
#include "ResetForTests.h"
#include "TempDir.h"
#include "UnitForm.h"

class TBenchGame {
public:
    explicit TBenchGame(const char* storyUtf8) : FOldDir(std::filesystem::current_path()) {
        fixture::WriteDat(FDir.Path(), storyUtf8);
        std::filesystem::current_path(FDir.Path());
        UseHeadlessBackends();
        SetRandomSeed(1);
        Application.Initialize();
        Application.CreateForm(FormMain);
    }
    ~TBenchGame() {
        ResetForTests();
        std::filesystem::current_path(FOldDir);
    }
    TBenchGame(const TBenchGame&) = delete;
    TBenchGame& operator=(const TBenchGame&) = delete;

private:
    TTempDir FDir;
    std::filesystem::path FOldDir;
};
