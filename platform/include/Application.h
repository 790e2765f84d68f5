// The application object: the forms it owns, the message loop, the terminate request and the
// default report of an exception that nobody caught.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"

class TForm;
struct TMessage;
struct TBackendEvent;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Prepares the application (the player's volume included); the backends must be set
    // before.
    void Initialize();

    // Shown in message box captions. UTF-8.
    std::string Title;

    // Constructs a form owned by the application. The first form becomes the main window.
    // The reference is set once the construction has finished, and cleared when the
    // application destroys the form. An exception from the constructor leaves it empty and
    // goes on to the caller.
    template <class T>
    void CreateForm(T*& reference) {
        reference = nullptr;
        auto form = std::make_unique<T>(this);
        reference = form.get();
        AdoptForm(std::move(form), [&reference] { reference = nullptr; });
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main window and runs the message loop until the application terminates;
    // then destroys the forms.
    void Run();

    // Handles every pending message and input event, without waiting; returns at once when
    // none is pending. Afterwards the windows show whatever was drawn.
    void ProcessMessages();

    // Shows whatever was drawn, then blocks until a message or an input event is pending or
    // timeoutMs have passed. The frame loop waits here between passes.
    static constexpr uint32_t kWaitForever = UINT32_MAX;
    void WaitForMessages(uint32_t timeoutMs);

    // Asks the application to end: the frame loop returns after its current pass.
    void Terminate() { FTerminated = true; }
    // Takes a Terminate back before the message loop has acted on it.
    void CancelTerminate() { FTerminated = false; }
    bool Terminated() const { return FTerminated; }
    // Whether the user has asked from outside for the program to end (a quit signal), which
    // the message loop acts on at its next pass. Work that runs before the loop starts or
    // within one pass, and may take long (loading a story), asks this to stop early.
    bool QuitRequested() const;

    // The default report of an exception: a message box with its message (and one line on
    // standard error, which starts with the exception's Where()), after which the program
    // goes on; an EAbort (the game is quitting) is not reported. Call inside a catch block.
    void HandleException();
    void ShowException(const std::string& messageUtf8, const std::string& whereUtf8 = {});

    // Destroys the forms (the main window last), main window reference included.
    void DestroyForms();

    // The reader's keys (looking back, skipping, turning by themselves), which, like the
    // player's volume keys, no window ever sees: every input event is offered here first
    // and goes no further when this returns true. Empty: none is taken.
    std::function<bool(const TBackendEvent&)> ReaderKeys;

private:
    void AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clearReference);
    bool ProcessMessage();
    void PumpInput();
    void Dispatch(TForm* window, TMessage& message);
    void PresentForms();

    struct TOwnedForm;
    std::vector<TOwnedForm> FForms;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
};

extern TApplication Application;

// Raises EAbort once the user has asked from outside for the program to end
// (Application.QuitRequested): long work that a page may repeat many times, such as reading a
// picture, calls it between its steps, so that the quit is not kept waiting.
void AbortWhenQuitRequested();
