// A plain engine window on the headless backends, for the window and scheduler tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Application.h"
#include "HeadlessSystem.h"
#include "MivoForm.h"
#include "MivoTimer.h"
#include "Pixels.h"
#include "ResetForTests.h"

// Runs a real form with a fixed layout on headless backends, so window tests need no display. A
// test calls CreateWindow, which creates the form through Application; keys that reach the form's
// handler are then appended to one static list. The list lives outside the form, so it can still
// be read once the form is destroyed.
inline const TFormLayout& TestWindowLayout() {
    static const TFormLayout layout = [] {
        TFormLayout l;
        l.Caption = "Test";
        l.Left = 198;
        l.Top = 178;
        l.ClientWidth = 737;
        l.ClientHeight = 510;
        l.Controls = {
            {"Page", TControlKind::Panel, "", 24, 24, 500, 300, false, RGB(68, 68, 68), bvNone}};
        return l;
    }();
    return layout;
}

// What reached the test window's key handler (kept after the window is gone).
inline std::vector<uint16_t>& HandledKeys() {
    static std::vector<uint16_t> keys;
    return keys;
}

class TTestWindow : public TMivoForm {
public:
    explicit TTestWindow(TComponent* owner) : TMivoForm(owner, TestWindowLayout(), 500, 400) {
        OnKeyDown = [](TObject*, uint16_t& key, TShiftState) { HandledKeys().push_back(key); };
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTests();
        // The list is static and shared by the whole process, so without this a test would also
        // see keys recorded by earlier ones.
        HandledKeys().clear();
        system = &UseHeadlessBackends();
    }
    void TearDown() override { ResetForTests(); }
    TTestWindow* CreateWindow() {
        Application.CreateForm(window);
        return window;
    }

    THeadlessSystem* system = nullptr;
    TTestWindow* window = nullptr;
};
