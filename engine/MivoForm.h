// TMivoForm: the engine's window. A derived window gives its client size, and construction
// applies it and centres the window on the screen. The window starts a long-running loop
// procedure by posting itself WM_STARTLOOP, so the loop begins only once the application's
// message loop runs. It swallows the Alt and F10 keys, and it can lay a panel over its whole
// client area.
#pragma once

#include <cstdint>

#include "Forms.h"
#include "Messages.h"

// A procedure without parameters: the loop procedure, a scheduled task.
using TProcedure = void (*)();

constexpr uint32_t WM_STARTLOOP = WM_USER + 10;  // 1034, posted with wParam 0 and lParam 0

class TMivoForm : public TForm {
public:
    // Builds the form from its stored layout, then sets the client size to the given one
    // (whatever the layout says) and centres the outer frame on the screen.
    TMivoForm(TComponent* owner, const TFormLayout& layout, int32_t clientWidth,
              int32_t clientHeight);
    ~TMivoForm() override = default;

    // Only stores the client size, which the construction then applies (the name is the
    // engine's own; nothing is resized here).
    void SetClientSize(int32_t width, int32_t height);

    // Stores the procedure and posts WM_STARTLOOP to the window; returns at once.
    void StartLoop(TProcedure proc);

    // Left 0, top 0, the client size, then the given visibility, in this order.
    void FitPanel(TPanel* panel, bool visible);

    // WM_STARTLOOP runs the loop procedure (which returns only when the application
    // terminates) and gets no other handling.
    void WndProc(TMessage& message) override;

    // True for every keyboard message whose code is 18 (Alt) or 121 (F10, and a lower-case
    // "y" in character messages), so those never reach the key handler.
    bool WantChildKey(TControl* child, TMessage& message) override;

protected:
    // Once the frame is known the window is centred again, so the whole frame is centred.
    void FrameChanged() override { Centre(); }
    void Centre();

    int32_t FInitClientWidth = 0;
    int32_t FInitClientHeight = 0;
    TProcedure FLoopProc = nullptr;
};
