/*
 * Simulates the window, clock and input around one sorted list, FScript, which keys, closes and
 * the run limit all go through. WaitEvent moves FNow towards the next thing due, and PollEvent
 * takes due events off the front; a program needs both, since polling moves no time and waiting
 * removes no event. Times are ordered by their signed distance from FNow, which holds across the
 * wrap for times less than 2^31 ms away. Presented pictures land in FClient, which ClientPixel and
 * SaveClientPng read back.
 */
#include "HeadlessSystem.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "HeadlessAudio.h"
#include "Messages.h"

namespace {
// Time order on the wrapping counter, seen from `now`.
int32_t Ahead(uint32_t at, uint32_t now) { return static_cast<int32_t>(at - now); }

// The character a key types, as the system's key translation gives it; 0 for none.
uint16_t CharacterOf(uint16_t key) {
    // These keys' virtual codes equal their character codes, such as 13 for Enter, so the key is
    // returned as it is.
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB ||
        key == VK_SPACE || (key >= '0' && key <= '9'))
        return key;
    if (key >= 'A' && key <= 'Z') return uint16_t(key - 'A' + 'a');
    return 0;
}
}  // namespace

std::unique_ptr<THeadlessSystem> CreateHeadlessSystem() {
    return std::make_unique<THeadlessSystem>();
}

THeadlessSystem& UseHeadlessBackends() {
    auto system = CreateHeadlessSystem();
    THeadlessSystem& result = *system;
    // Ownership goes to SetBackends here, so the reference had to be taken before the move.
    SetBackends(std::move(system), CreateHeadlessAudio());
    return result;
}

// FStart moves too, so the run limit counts from the new time. Events already in the script are
// not sorted again.
void THeadlessSystem::SetClock(uint32_t ms) { FNow = FStart = ms; }

// With FNow at 0xFFFFFF00, time 0x10 is 272 ms ahead and sorts after 0xFFFFFFF0, which is 240
// ahead, though its number is smaller.
void THeadlessSystem::AddEvent(uint32_t atMs, const TBackendEvent& event) {
    // After every event due no later than this one: equal times keep the order of adding.
    auto later = std::upper_bound(
        FScript.begin(), FScript.end(), atMs,
        [this](uint32_t at, const TScripted& s) { return Ahead(at, FNow) < Ahead(s.At, FNow); });
    FScript.insert(later, {atMs, event});
}

void THeadlessSystem::AddKey(uint32_t atMs, uint16_t virtualKey, bool repeat) {
    TBackendEvent event;
    event.Kind = TBackendEvent::TKind::KeyDown;
    event.Key = virtualKey;
    event.Repeat = repeat;
    // The three events share one time and rely on AddEvent keeping the order of adding. One
    // variable is refilled for each, so Repeat must be reset after the key down.
    AddEvent(atMs, event);
    if (const uint16_t character = CharacterOf(virtualKey)) {
        event.Kind = TBackendEvent::TKind::Char;
        event.Key = character;
        event.Repeat = false;
        AddEvent(atMs, event);
    }
    event.Kind = TBackendEvent::TKind::KeyUp;
    event.Key = virtualKey;
    event.Repeat = false;
    AddEvent(atMs, event);
}

void THeadlessSystem::ScheduleClose(uint32_t atMs) {
    // Set however far off the close is, and it turns the run limit off: a close at 700000 lets a
    // run started at 0 pass 600000.
    FCloseScheduled = true;
    TBackendEvent event;
    event.Kind = TBackendEvent::TKind::Close;
    AddEvent(atMs, event);
}

void THeadlessSystem::RequestQuit() {
    FQuitRequested = true;
    // The close queues behind events already due, so those are still delivered first.
    ScheduleClose(FNow);
}

void THeadlessSystem::SetScreenSize(int width, int height) {
    FScreenWidth = width;
    FScreenHeight = height;
}

void THeadlessSystem::SetBorders(int left, int top, int right, int bottom) {
    FBorders[0] = left;
    FBorders[1] = top;
    FBorders[2] = right;
    FBorders[3] = bottom;
}

bool THeadlessSystem::Pending() const {
    return !FScript.empty() && Ahead(FScript.front().At, FNow) <= 0;
}

bool THeadlessSystem::PollEvent(TBackendEvent& event) {
    // The limit's close goes through the script like any other, so events already due come out
    // before it.
    if (!FCloseScheduled && !FLimitClosed && Ahead(FStart + kRunLimitMs, FNow) <= 0) {
        FLimitClosed = true;
        ScheduleClose(FNow);
    }
    if (!Pending()) return false;
    event = FScript.front().Event;
    FScript.erase(FScript.begin());
    return true;
}

void THeadlessSystem::WaitEvent(uint32_t timeoutMs) {
    // Counts waits that return at once as well.
    ++FWaitCount;
    if (Pending()) return;
    // How far the clock may go: the wait's end, the next scripted event, the run limit.
    int64_t step = timeoutMs == UINT32_MAX ? INT64_MAX : int64_t(timeoutMs);
    // A wait of 100 ms with an event 30 ms ahead moves the clock by 30. Nothing is pending here,
    // so the distance is above 0.
    if (!FScript.empty()) step = std::min<int64_t>(step, Ahead(FScript.front().At, FNow));
    if (!FCloseScheduled && !FLimitClosed)
        step = std::min<int64_t>(step, std::max(0, Ahead(FStart + kRunLimitMs, FNow)));
    // Reached with an endless wait, an empty script and a close already scheduled, so nothing is
    // left that could end the wait.
    if (step == INT64_MAX) throw std::logic_error("the headless run would wait for ever");
    FNow += static_cast<uint32_t>(step);
}

bool THeadlessSystem::CreateWindow(const std::string& titleUtf8, int clientWidth,
                                   int clientHeight) {
    FShown = false;
    FTitle = titleUtf8;
    SetClientSize(clientWidth, clientHeight);
    return true;
}

void THeadlessSystem::SetClientSize(int width, int height) {
    FClientWidth = std::max(0, width);
    FClientHeight = std::max(0, height);
    // Any size change blackens the whole picture, even when the size is the same. 500 x 400 takes
    // 600000 bytes.
    FClient.assign(size_t(FClientWidth) * FClientHeight * 3, 0);
}

void THeadlessSystem::SetWindowPosition(int left, int top) {
    FLeft = left;
    FTop = top;
}

void THeadlessSystem::GetBorders(int& left, int& top, int& right, int& bottom) {
    left = FBorders[0];
    top = FBorders[1];
    right = FBorders[2];
    bottom = FBorders[3];
}

void THeadlessSystem::GetScreenSize(int& width, int& height) {
    width = FScreenWidth;
    height = FScreenHeight;
}

void THeadlessSystem::PresentClient(const uint8_t* bgr, int width, int height, int stride) {
    // The window shows what fits of the picture; the rest of it stays as it was.
    const int w = std::min(width, FClientWidth), h = std::min(height, FClientHeight);
    // Copied row by row because the source rows are stride bytes apart, while FClient's are packed
    // at FClientWidth * 3.
    for (int y = 0; y < h; ++y)
        std::copy_n(bgr + size_t(y) * stride, size_t(w) * 3,
                    &FClient[size_t(y) * FClientWidth * 3]);
    ++FPresentCount;
    // The frame points at FClient itself, which the next present overwrites, so an onlooker must
    // copy a picture it wants to keep.
    if (OnPresent) OnPresent({FNow, FClientWidth, FClientHeight, &FClient});
}

// Returns at once without moving the clock, as there is nobody to dismiss the box.
void THeadlessSystem::ShowMessageBox(const std::string& titleUtf8, const std::string& textUtf8) {
    FMessageBoxes.push_back({FNow, titleUtf8, textUtf8});
    if (OnMessageBox) OnMessageBox(FMessageBoxes.back());
}

uint32_t THeadlessSystem::ClientPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= FClientWidth || y >= FClientHeight) return 0xFFFFFFFF;
    const uint8_t* p = &FClient[(size_t(y) * FClientWidth + x) * 3];
    // Pure red is stored as 0, 0, 255 and gives 0x000000FF.
    return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
}

void THeadlessSystem::SaveClientPng(const std::string& path) const {
    SaveBgrPng(path, FClient.data(), FClientWidth, FClientHeight, FClientWidth * 3);
}

void SaveBgrPng(const std::string& path, const uint8_t* bgr, int width, int height, int stride) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write the picture \"" + path + "\"");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(std::max(width, 0)) * 3);
    bool ok = png && info && width > 0 && height > 0;
    // libpng reports an error by jumping back here with a nonzero value, which leads to the else
    // branch. The row buffer is made before this point so that a jump skips no destructor.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = bgr + size_t(y) * stride;
            for (int x = 0; x < width; ++x) {
                // PNG wants red first, so the outer two bytes of each pixel change places.
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered bytes may be written only on closing, so a full disk can first show here.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) throw std::runtime_error("cannot write the picture \"" + path + "\"");
}
