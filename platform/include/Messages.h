// Window messages: their numbers, the virtual-key codes they carry, and the queue that
// PostMessageA feeds. The application's message processing takes messages from the queue and
// hands each to its window.
#pragma once

#include <cstdint>

class TForm;

constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_DEADCHAR = 0x0103;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSDEADCHAR = 0x0107;
// The first number free for a program's own messages.
constexpr uint32_t WM_USER = 0x0400;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;  // Alt
constexpr uint16_t VK_PAUSE = 0x13;
constexpr uint16_t VK_CAPITAL = 0x14;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;  // Page Up
constexpr uint16_t VK_NEXT = 0x22;   // Page Down
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_SNAPSHOT = 0x2C;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_LWIN = 0x5B;
constexpr uint16_t VK_RWIN = 0x5C;
constexpr uint16_t VK_APPS = 0x5D;
constexpr uint16_t VK_NUMPAD0 = 0x60;  // up to VK_NUMPAD0 + 9
constexpr uint16_t VK_MULTIPLY = 0x6A;
constexpr uint16_t VK_ADD = 0x6B;
constexpr uint16_t VK_SUBTRACT = 0x6D;
constexpr uint16_t VK_DECIMAL = 0x6E;
constexpr uint16_t VK_DIVIDE = 0x6F;
constexpr uint16_t VK_F1 = 0x70;  // up to VK_F1 + 11
constexpr uint16_t VK_F10 = 0x79;
constexpr uint16_t VK_F12 = 0x7B;
constexpr uint16_t VK_NUMLOCK = 0x90;
constexpr uint16_t VK_SCROLL = 0x91;
constexpr uint16_t VK_OEM_1 = 0xBA;       // ;
constexpr uint16_t VK_OEM_PLUS = 0xBB;    // =
constexpr uint16_t VK_OEM_COMMA = 0xBC;   // ,
constexpr uint16_t VK_OEM_MINUS = 0xBD;   // -
constexpr uint16_t VK_OEM_PERIOD = 0xBE;  // .
constexpr uint16_t VK_OEM_2 = 0xBF;       // /
constexpr uint16_t VK_OEM_3 = 0xC0;       // `
constexpr uint16_t VK_OEM_4 = 0xDB;       // [
constexpr uint16_t VK_OEM_5 = 0xDC;       // backslash
constexpr uint16_t VK_OEM_6 = 0xDD;       // ]
constexpr uint16_t VK_OEM_7 = 0xDE;       // '

// Key messages carry the previous key state in bit 30 of lParam (set for an auto-repeat) and
// "Alt was held" in bit 29.
constexpr intptr_t KF_REPEAT_BIT = intptr_t(1) << 30;
constexpr intptr_t KF_ALTDOWN_BIT = intptr_t(1) << 29;

struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// Key down and up, character and dead character, each in its plain and its system form.
bool IsKeyboardMessage(uint32_t msg);

// Queues a message for a window and returns at once; it is handled by the next message
// processing. False (nothing queued) without a window.
bool PostMessageA(TForm* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// The queue, for the application's message processing.
bool HavePostedMessages();
// Takes the oldest queued message; false when the queue is empty.
bool TakePostedMessage(TForm*& window, TMessage& message);
// Drops every message still queued for a window that is going away.
void DiscardPostedMessages(const TForm* window);
void ClearPostedMessages();
