#pragma once

#include "Headless.h"

// Placeholder until the window lands.
class THeadlessSystem final : public TSystemBackend {
public:
    uint32_t Milliseconds() override { return Now; }
    bool PollEvent(TBackendEvent&) override { return false; }
    void WaitEvent(uint32_t timeoutMs) override { Now += timeoutMs; }
    bool CreateWindow(const std::string&, int, int) override { return true; }
    void ShowWindow() override {}
    void SetClientSize(int, int) override {}
    void SetWindowPosition(int, int) override {}
    void GetBorders(int& l, int& t, int& r, int& b) override { l = t = r = b = 0; }
    void GetScreenSize(int& w, int& h) override { w = 1024; h = 768; }
    void PresentClient(const uint8_t*, int, int, int) override {}
    void ShowMessageBox(const std::string&, const std::string&) override {}

    uint32_t Now = 0;
};
