#include "Storyboard.h"

#include <algorithm>
#include <cstring>

#include "Graphics.h"
#include "HeadlessSystem.h"
#include "Messages.h"
#include "MivoScript.h"
#include "ScreenLayout.h"
#include "ShiftJis.h"
#include "StoryRules.h"
#include "UnitBattle.h"
#include "UnitCommon.h"

namespace {

// After this many errors in a row without a page, every Enter fails the same way.
constexpr int kStuckAfterErrors = 3;
// Virtual time from a lost battle until the window closes: the game-over page is shown then.
constexpr uint32_t kGameOverMs = 500;

// The keys that choose rock, scissors and paper.
constexpr uint16_t kHandKeys[3] = {VK_LEFT, VK_DOWN, VK_RIGHT};

// The grid.
constexpr int kColumns = 5;
constexpr int kGap = 8;
constexpr int kCaptionFont = 14;
constexpr int kCaptionLine = 16;
constexpr size_t kCaptionLines = 3;
constexpr int kCaptionHeight = 2 + kCaptionLines * kCaptionLine;
constexpr TColor kBoardColor = RGB(48, 48, 52);
constexpr TColor kCaptionColor = RGB(235, 235, 235);
constexpr TColor kWarningColor = RGB(255, 120, 100);
constexpr TColor kEndColor = RGB(255, 215, 90);

// The bytes of the CP932 text from `from` on that make its next line of at most width pixels,
// broken after a blank where one is near enough, otherwise between two characters; at least
// one character. Only that line is measured, however long the text.
size_t NextLine(TCanvas& canvas, const std::string& text, size_t from, int width) {
    size_t fits = from, blank = from;
    for (size_t pos = from; pos < text.size();) {
        const size_t next = pos + SjisCharLength(text, pos);
        if (canvas.TextWidth(text.substr(from, next - from)) > width) break;
        if (text[pos] == ' ') blank = next;
        fits = pos = next;
    }
    if (fits == from) return SjisCharLength(text, from);  // one character wider than the tile
    return fits < text.size() && blank - from > (fits - from) / 2 ? blank - from : fits - from;
}

// CP932 text in lines that fit width pixels.
std::vector<std::string> Wrapped(TCanvas& canvas, const std::string& text, int width) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t length = NextLine(canvas, text, at, width);
        lines.push_back(text.substr(at, length));
        at += length;
    }
    return lines;
}

// CP932 text on one line of width pixels, cut with "..." where it is longer (or where the
// text was cut before).
std::string OneLine(TCanvas& canvas, const std::string& text, int width, bool cutBefore) {
    if (!cutBefore && NextLine(canvas, text, 0, width) == text.size()) return text;
    return text.substr(0, NextLine(canvas, text, 0, width - canvas.TextWidth("..."))) + "...";
}

// A caption line shows far less than this many bytes of its text.
constexpr size_t kCaptionBytes = 1024;

// The first kCaptionBytes of UTF-8 text, or a little less, ending between two characters.
std::string Head(const std::string& utf8) {
    if (utf8.size() <= kCaptionBytes) return utf8;
    size_t end = kCaptionBytes;
    while (end > 0 && (uint8_t(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

}  // namespace

TStoryboard::TStoryboard(THeadlessSystem& system, bool play, uint32_t endAt, std::string endText)
    : FSystem(system),
      FPlay(play),
      FEndAt(endAt),
      FEndText(std::move(endText)),
      FRules(ZanboloLintRules()) {
    FSystem.ScheduleClose(endAt);
}

void TStoryboard::Page(const TStringDynArray& lines) {
    if (!FEnd.empty()) return;
    if (FTiles.size() == kMaxPages) {
        EndNow("the storyboard holds " + std::to_string(kMaxPages) + " pages; the story goes on");
        return;
    }
    TStoryboardTile tile;
    tile.Page = static_cast<int>(FTiles.size()) + 1;  // the closing tile comes only at the end
    // A page without text starts where its reading stopped: at #end, or at the last line.
    // Without a story file (the beep has said so) there is no line.
    if (!Script->Units().empty()) {
        const TScriptUnit& unit = Script->Units().back();
        const int32_t start =
            Script->PageTextStart() >= 0 ? Script->PageTextStart() : unit.Position - 1;
        tile.Line = unit.FileLine(std::max(start, 0));
    }
    tile.Enemy = std::move(FBattleEnemy);
    FBattleEnemy.clear();
    tile.Errors = std::move(FErrors);
    FErrors.clear();
    for (const std::string& line : lines) {
        try {
            if (IsTextCut(FRules, line)) tile.Cut.push_back(Cp932ToUtf8(line));
        } catch (const std::exception&) {
            // Without a font nothing can be measured; the frames show what they show.
        }
    }
    FTiles.push_back(std::move(tile));
    FWaitingForFrame = true;
    FErrorsWithoutPage = 0;
    if (Script->Finished()) {
        FStoryEnded = true;
    } else if (!BattleActive) {
        PressEnterLater();
    }
}

void TStoryboard::Battle() { FBattleEnemy = Cp932ToUtf8(Enemy.Name); }

void TStoryboard::Lose() {
    EndNow("game over: lost the battle with " + Cp932ToUtf8(Enemy.Name), kGameOverMs);
}

void TStoryboard::Error(const std::string& messageUtf8) {
    // Shown with the page whose reading raised it (or with the closing tile).
    if (FErrors.empty() || FErrors.back() != messageUtf8) FErrors.push_back(messageUtf8);
    if (!FPlay || !FEnd.empty() || Script == nullptr || BattleActive || GameOver) return;
    // The error cut the page short; Enter reads on from where it stopped.
    if (++FErrorsWithoutPage >= kStuckAfterErrors) {
        FErrors.pop_back();  // the closing caption says it
        EndNow("the story cannot go on: " + messageUtf8);
        return;
    }
    PressEnterLater();
}

void TStoryboard::Ticked() {
    // The tick has drawn its frame into the window: the first after a page shows that page.
    if (FWaitingForFrame && !FTiles.empty()) {
        Capture(FTiles.back(), FSystem.ClientBgr().data(), FSystem.ClientWidth(),
                FSystem.ClientHeight(), FSystem.Milliseconds());
        FWaitingForFrame = false;
    }
    // The opponent's hand is on screen: answer it with the hand that beats it, every tick.
    if (FPlay && BattleActive && !GameOver && FEnd.empty()) {
        FSystem.AddKey(FSystem.Milliseconds(), kHandKeys[CounterHand[Enemy.Hand]]);
    }
}

void TStoryboard::PressEnterLater() {
    const uint32_t now = FSystem.Milliseconds();
    if (!FPlay || FEnterAt > now) return;  // one Enter at a time
    FEnterAt = now + kReadMs;
    FSystem.AddKey(FEnterAt, VK_RETURN);
}

void TStoryboard::EndNow(const std::string& why, uint32_t closeAfterMs) {
    if (!FEnd.empty()) return;
    FEnd = why;
    FSystem.ScheduleClose(FSystem.Milliseconds() + closeAfterMs);
}

void TStoryboard::Capture(TStoryboardTile& tile, const uint8_t* bgr, int width, int height,
                          uint32_t time) {
    tile.Time = time;
    tile.Width = width / 2;
    tile.Height = height / 2;
    tile.Bgr.assign(size_t(tile.Width) * tile.Height * 3, 0);
    const size_t stride = size_t(width) * 3;
    for (int y = 0; y < tile.Height; ++y) {
        const uint8_t* top = bgr + size_t(2 * y) * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* out = &tile.Bgr[size_t(y) * tile.Width * 3];
        for (int x = 0; x < tile.Width * 3; ++x) {
            const int c = x % 3, at = (x - c) * 2 + c;  // the same channel of pixels 2x, 2x + 1
            out[x] = uint8_t((top[at] + top[at + 3] + bottom[at] + bottom[at + 3] + 2) / 4);
        }
    }
}

void TStoryboard::Finish(int status) {
    const std::vector<uint8_t>& client = FSystem.ClientBgr();
    const int width = FSystem.ClientWidth(), height = FSystem.ClientHeight();
    const uint32_t now = FSystem.Milliseconds();
    if (FWaitingForFrame && !FTiles.empty()) {
        Capture(FTiles.back(), client.data(), width, height, now);
        FWaitingForFrame = false;
    }
    if (FEnd.empty() && FStoryEnded) {
        FTiles.back().End = "the story ends";
        for (std::string& error : FErrors) FTiles.back().Errors.push_back(std::move(error));
        return;
    }
    if (FEnd.empty()) {
        FEnd = status != 0     ? "the game cannot start"
               : now >= FEndAt ? FEndText
                               : "the window was closed at " + std::to_string(now) + " ms";
    }
    TStoryboardTile last;
    last.End = FEnd;
    last.Errors = std::move(FErrors);
    Capture(last, client.data(), width, height, now);
    FTiles.push_back(std::move(last));
}

void TStoryboard::Save(const std::string& path) const {
    // A tile holds a frame at half size (Capture halves it).
    constexpr int kTileWidth = kFrameWidth / 2, kTileHeight = kFrameHeight / 2;
    const int tiles = static_cast<int>(FTiles.size());
    const int columns = std::max(1, std::min(kColumns, tiles));
    const int rows = std::max(1, (tiles + columns - 1) / columns);
    const int cellHeight = kTileHeight + kCaptionHeight;
    TBitmap board;
    board.SetSize(kGap + columns * (kTileWidth + kGap), kGap + rows * (cellHeight + kGap));
    TCanvas& canvas = board.Canvas();
    canvas.Brush.SetColor(kBoardColor);
    canvas.Pen.Color = kBoardColor;
    canvas.Rectangle(0, 0, board.Width(), board.Height());
    canvas.Brush.SetStyle(bsClear);
    canvas.Font.Height = kCaptionFont;
    for (int i = 0; i < tiles; ++i) {
        const TStoryboardTile& tile = FTiles[i];
        const int left = kGap + (i % columns) * (kTileWidth + kGap);
        const int top = kGap + (i / columns) * (cellHeight + kGap);
        if (!tile.Cut.empty() || !tile.Errors.empty()) {
            // A red rim around a page that has something to fix.
            canvas.Brush.SetColor(kWarningColor);
            canvas.Pen.Color = kWarningColor;
            canvas.Rectangle(left - 3, top - 3, left + kTileWidth + 3, top + kTileHeight + 3);
            canvas.Brush.SetStyle(bsClear);
        }
        for (int y = 0; y < std::min(tile.Height, kTileHeight); ++y) {
            std::memcpy(board.ScanLine(top + y) + left * 3, &tile.Bgr[size_t(y) * tile.Width * 3],
                        size_t(std::min(tile.Width, kTileWidth)) * 3);
        }
        // Caption lines: the page, then what went wrong on it, and last why the storyboard
        // ends here, which always shows.
        std::vector<std::pair<TColor, std::string>> captions, closing;
        auto add = [&](TColor color, const std::string& utf8) {
            captions.emplace_back(color, OneLine(canvas, Utf8ToCp932(Head(utf8)), kTileWidth,
                                                 utf8.size() > kCaptionBytes));
        };
        if (tile.Page > 0) {
            add(kCaptionColor,
                "page " + std::to_string(tile.Page) + ", line " + std::to_string(tile.Line));
            if (!tile.Enemy.empty()) add(kCaptionColor, "battle with " + tile.Enemy);
        }
        for (const std::string& cut : tile.Cut) add(kWarningColor, "text cut off: " + cut);
        for (const std::string& error : tile.Errors) add(kWarningColor, error);
        for (std::string& line : Wrapped(canvas, Utf8ToCp932(tile.End), kTileWidth))
            closing.emplace_back(kEndColor, std::move(line));
        closing.resize(std::min<size_t>(closing.size(), kCaptionLines));
        captions.resize(std::min(captions.size(), kCaptionLines - closing.size()));
        captions.insert(captions.end(), closing.begin(), closing.end());
        for (size_t k = 0; k < captions.size(); ++k) {
            canvas.Font.Color = captions[k].first;
            canvas.TextOut(left, top + kTileHeight + 2 + int(k) * kCaptionLine, captions[k].second);
        }
    }
    SaveBgrPng(path, board.ScanLine(0), board.Width(), board.Height(), board.Stride());
}
