/*
 * Keeps posted messages in one first-in, first-out queue shared by every window: posting appends,
 * taking removes the oldest.
 */
#include "Messages.h"

#include <algorithm>
#include <deque>

namespace {
struct TPosted {
    TForm* Window;
    TMessage Message;
};
std::deque<TPosted> gQueue;
}  // namespace

bool IsKeyboardMessage(uint32_t msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSDEADCHAR; }

bool PostMessageA(TForm* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!window) return false;
    gQueue.push_back({window, {msg, wParam, lParam, 0}});
    return true;
}

bool HavePostedMessages() { return !gQueue.empty(); }

// On an empty queue both outputs are left as they were.
bool TakePostedMessage(TForm*& window, TMessage& message) {
    if (gQueue.empty()) return false;
    window = gQueue.front().Window;
    message = gQueue.front().Message;
    gQueue.pop_front();
    return true;
}

// The queue holds bare window pointers, so call this before a window is destroyed. Other windows'
// messages keep their order.
void DiscardPostedMessages(const TForm* window) {
    gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(),
                                [window](const TPosted& p) { return p.Window == window; }),
                 gQueue.end());
}

void ClearPostedMessages() { gQueue.clear(); }
