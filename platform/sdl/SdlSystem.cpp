#include <SDL.h>

#include <cstdio>

#include "SdlBackend.h"

namespace {
// Placeholder until the window lands: a clock and nothing else.
class TSdlSystem final : public TSystemBackend {
public:
    uint32_t Milliseconds() override { return SDL_GetTicks(); }
    bool PollEvent(TBackendEvent&) override { return false; }
    void WaitEvent(uint32_t timeoutMs) override { SDL_Delay(timeoutMs); }
    bool CreateWindow(const std::string&, int, int) override { return false; }
    void ShowWindow() override {}
    void SetClientSize(int, int) override {}
    void SetWindowPosition(int, int) override {}
    void GetBorders(int& l, int& t, int& r, int& b) override { l = t = r = b = 0; }
    void GetScreenSize(int& w, int& h) override { w = 1024; h = 768; }
    void PresentClient(const uint8_t*, int, int, int) override {}
    void ShowMessageBox(const std::string&, const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};
}  // namespace

std::unique_ptr<TSystemBackend> CreateSdlSystem() { return std::make_unique<TSdlSystem>(); }
