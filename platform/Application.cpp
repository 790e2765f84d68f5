#include "Application.h"

#include "Backend.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Messages.h"
#include "Tell.h"
#include "Voice.h"
#include "Volume.h"

TApplication Application;

struct TApplication::TOwnedForm {
    std::unique_ptr<TForm> Form;
    std::function<void()> ClearReference;
};

TApplication::TApplication() = default;

TApplication::~TApplication() { DestroyForms(); }

void TApplication::Initialize() {
    StartVolume();
    StartVoice();
}

bool TApplication::QuitRequested() const {
    return HaveBackends() && SystemBackend().QuitRequested();
}

void AbortWhenQuitRequested() {
    if (Application.QuitRequested()) throw EAbort("stopped: the game is quitting");
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clearReference) {
    if (!FMainForm) FMainForm = form.get();
    FForms.push_back({std::move(form), std::move(clearReference)});
}

void TApplication::Run() {
    if (!FMainForm) return;
    FMainForm->Show();
    // The first message is normally the frame loop's start; its handler returns only once
    // the application terminates.
    while (!FTerminated) {
        ProcessMessages();
        if (FTerminated) break;
        WaitForMessages(kWaitForever);
    }
    DestroyForms();
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
    PresentForms();
}

bool TApplication::ProcessMessage() {
    PumpInput();
    TForm* window = nullptr;
    TMessage message;
    if (!TakePostedMessage(window, message)) return false;
    Dispatch(window, message);
    return true;
}

// Turns the backend's input events into messages for the main window, as the system's own
// key translation does: the system forms for every key and character while Alt is held and
// for Alt and F10 themselves, repeats flagged in lParam.
void TApplication::PumpInput() {
    if (!HaveBackends()) return;
    TBackendEvent event;
    while (SystemBackend().PollEvent(event)) {
        if (!FMainForm) continue;
        // The player's volume keys and the voice's are the platform's own: no window sees
        // them.
        if (HandleVolumeKey(event) || HandleVoiceKey(event)) continue;
        if (ReaderKeys && ReaderKeys(event)) continue;
        const bool key = event.Kind == TBackendEvent::TKind::KeyDown ||
                         event.Kind == TBackendEvent::TKind::KeyUp;
        const bool system =
            event.AltHeld || (key && (event.Key == VK_MENU || event.Key == VK_F10));
        intptr_t lParam = 1;  // repeat count
        if (system && event.Key != VK_F10) lParam |= KF_ALTDOWN_BIT;
        switch (event.Kind) {
            case TBackendEvent::TKind::KeyDown:
                if (event.Repeat) lParam |= KF_REPEAT_BIT;
                PostMessageA(FMainForm, system ? WM_SYSKEYDOWN : WM_KEYDOWN, event.Key, lParam);
                break;
            case TBackendEvent::TKind::KeyUp:
                lParam |= KF_REPEAT_BIT | (intptr_t(1) << 31);
                PostMessageA(FMainForm, system ? WM_SYSKEYUP : WM_KEYUP, event.Key, lParam);
                break;
            case TBackendEvent::TKind::Char:
                PostMessageA(FMainForm, system ? WM_SYSCHAR : WM_CHAR, event.Key, lParam);
                break;
            case TBackendEvent::TKind::Close:
                PostMessageA(FMainForm, WM_CLOSE, 0, 0);
                break;
            case TBackendEvent::TKind::Expose:
                FMainForm->RepresentClient();
                break;
        }
    }
}

// An exception from a handler is reported and the message processing goes on, as it does
// for every message of the program.
void TApplication::Dispatch(TForm* window, TMessage& message) {
    try {
        window->Dispatch(message);
    } catch (...) {
        HandleException();
    }
}

void TApplication::WaitForMessages(uint32_t timeoutMs) {
    PresentForms();
    if (HavePostedMessages() || !HaveBackends()) return;
    SystemBackend().WaitEvent(timeoutMs);
}

void TApplication::PresentForms() {
    for (auto& owned : FForms) owned.Form->PresentClient();
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const EAbort&) {
        // The game is quitting: nothing to tell.
    } catch (const Exception& e) {
        ShowException(e.what(), e.Where());
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("An unknown error occurred.");
    }
}

void TApplication::ShowException(const std::string& messageUtf8, const std::string& whereUtf8) {
    Tell(whereUtf8 + messageUtf8);
    if (HaveBackends())
        SystemBackend().ShowMessageBox(Title.empty() ? "Zanbolo" : Title, messageUtf8);
}

void TApplication::DestroyForms() {
    // The main window was created first and goes last; each reference is cleared only after
    // its form is gone, so a destructor can still reach its own form through it.
    while (!FForms.empty()) {
        TOwnedForm owned = std::move(FForms.back());
        FForms.pop_back();
        if (owned.Form.get() == FMainForm) FMainForm = nullptr;
        owned.Form.reset();
        if (owned.ClearReference) owned.ClearReference();
    }
    FMainForm = nullptr;
}
