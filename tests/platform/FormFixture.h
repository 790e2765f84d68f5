// Forms on the headless backends, for the platform's window tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Application.h"
#include "Forms.h"
#include "HeadlessSystem.h"
#include "Messages.h"
#include "Pixels.h"
#include "ResetForTests.h"

// A form that records every message its WndProc gets and every key-down it raises.
class TRecordingForm : public TForm {
public:
    TRecordingForm(TComponent* owner, const TFormLayout& layout) : TForm(owner, layout) {
        OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) {
            EXPECT_EQ(sender, this);
            KeyDowns.push_back({key, shift});
        };
    }
    explicit TRecordingForm(TComponent* owner) : TRecordingForm(owner, SmallLayout()) {}

    void WndProc(TMessage& message) override {
        Messages.push_back(message.Msg);
        if (OnMessage) OnMessage(message);
        TForm::WndProc(message);
    }

    static const TFormLayout& SmallLayout() {
        static const TFormLayout layout = [] {
            TFormLayout l;
            l.Caption = "Small";
            l.ClientWidth = 40;
            l.ClientHeight = 30;
            l.Color = RGB(10, 20, 30);
            return l;
        }();
        return layout;
    }

    struct TKeyDown {
        uint16_t Key;
        TShiftState Shift;
        bool operator==(const TKeyDown& o) const { return Key == o.Key && Shift == o.Shift; }
    };
    std::vector<uint32_t> Messages;
    std::vector<TKeyDown> KeyDowns;
    std::function<void(TMessage&)> OnMessage;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTests();
        system = &UseHeadlessBackends();
    }
    void TearDown() override { ResetForTests(); }

    THeadlessSystem* system = nullptr;
    // The forms' references live as long as the application may clear them.
    TRecordingForm* form = nullptr;
    TRecordingForm* second = nullptr;
};
