#include "SdlKeys.h"

#include <utility>

#include "Messages.h"

namespace {

// The virtual key the window gives for each SDL key, beyond the letters, digits, F1-F12 and
// keypad digits, which follow in order. Space is Enter: the game's own rules then decide
// what it does. '+' has a key of its own on some layouts and shares '=' on others; both are
// the plus key.
// clang-format off
constexpr std::pair<SDL_Keycode, uint16_t> kVirtualKeys[] = {
    {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN}, {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU},
    {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL}, {SDLK_LGUI, VK_LWIN}, {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_RETURN},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_PAUSE, VK_PAUSE}, {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE}, {SDLK_HOME, VK_HOME}, {SDLK_END, VK_END}, {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_KP_0, VK_NUMPAD0}, {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_PLUS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA}, {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2}, {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5}, {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};
// clang-format on

// Keys whose character does not come as text input: the system's key translation gives
// these control characters.
uint16_t ControlCharacterOf(uint16_t key) {
    switch (key) {
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_BACK:
        case VK_TAB:
            return key;
        default:
            return 0;
    }
}

}  // namespace

uint16_t VirtualKeyOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return uint16_t('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return uint16_t(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return uint16_t(VK_F1 + (sym - SDLK_F1));
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return uint16_t(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
    for (const auto& [sdlKey, virtualKey] : kVirtualKeys)
        if (sdlKey == sym) return virtualKey;
    return 0;
}

void PushEvent(TBackendEvents& events, TBackendEvent::TKind kind, uint16_t key, bool altHeld,
               bool repeat) {
    TBackendEvent event;
    event.Kind = kind;
    event.Key = key;
    event.AltHeld = altHeld;
    event.Repeat = repeat;
    events.push_back(event);
}

void PushEnter(bool down, TBackendEvents& events) {
    PushEvent(events, down ? TBackendEvent::TKind::KeyDown : TBackendEvent::TKind::KeyUp,
              VK_RETURN);
    if (down) PushEvent(events, TBackendEvent::TKind::Char, ControlCharacterOf(VK_RETURN));
}

void PushPress(uint16_t key, TBackendEvents& events) {
    PushEvent(events, TBackendEvent::TKind::KeyDown, key);
    PushEvent(events, TBackendEvent::TKind::KeyUp, key);
}

void TranslateKey(const SDL_KeyboardEvent& key, TBackendEvents& events) {
    const bool down = key.type == SDL_KEYDOWN;
    const uint16_t mod = key.keysym.mod;
    // Ctrl+Q quits as closing the window does; Q itself reaches nobody.
    if (key.keysym.sym == SDLK_q && (mod & KMOD_CTRL)) {
        if (down && !key.repeat) PushEvent(events, TBackendEvent::TKind::Close);
        return;
    }
    const uint16_t virtualKey = VirtualKeyOf(key.keysym.sym);
    if (!virtualKey) return;
    const bool altHeld = (mod & KMOD_ALT) != 0;
    PushEvent(events, down ? TBackendEvent::TKind::KeyDown : TBackendEvent::TKind::KeyUp,
              virtualKey, altHeld, down && key.repeat);
    if (down)
        if (const uint16_t c = ControlCharacterOf(virtualKey))
            PushEvent(events, TBackendEvent::TKind::Char, c, altHeld, false);
}

void TranslateText(const char* textUtf8, TBackendEvents& events) {
    // Characters outside ASCII mean nothing to the game and are left out. The space the Space
    // key types is left out too: that key is Enter, whose character came with the key.
    for (const char* p = textUtf8; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x80 && *p != ' ')
            PushEvent(events, TBackendEvent::TKind::Char, uint16_t(*p));
}
