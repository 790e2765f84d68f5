#include "UnitBmp.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Backend.h"
#include "Exceptions.h"
#include "GameRules.h"
#include "MivoBmp.h"
#include "Random.h"
#include "Reading.h"
#include "ScreenLayout.h"
#include "ShiftJis.h"
#include "StoryPlace.h"
#include "UnitBattle.h"
#include "UnitCommon.h"
#include "UnitForm.h"
#include "Voice.h"

TMivoBitmap* Bitmaps[kBitmapCount] = {};

namespace {

enum : int {
    kFrame = 0,
    kBack = 1,
    kChara = 2,
    kText = 3,
    kPlayerHands = 4,
    kEnemyHands = 7,
};

// Whether the next DrawScreen composes and shows the frame.
bool FrameInvalid = true;

// What a battle frame shows that changes without InvalidateFrame: the fighters' names, hit
// points and hands, and where the shaking put the hands.
struct TBattleLook {
    std::string EnemyName, PlayerName;
    int32_t EnemyHP = 0, PlayerHP = 0;
    uint8_t EnemyHand = 0, PlayerHand = 0;
    int EnemyX = 0, EnemyY = 0, PlayerX = 0, PlayerY = 0;
    bool operator==(const TBattleLook& o) const {
        return EnemyHP == o.EnemyHP && PlayerHP == o.PlayerHP && EnemyHand == o.EnemyHand &&
               PlayerHand == o.PlayerHand && EnemyX == o.EnemyX && EnemyY == o.EnemyY &&
               PlayerX == o.PlayerX && PlayerY == o.PlayerY && EnemyName == o.EnemyName &&
               PlayerName == o.PlayerName;
    }
};
// The look of the frame shown last, when that was a battle frame.
std::optional<TBattleLook> ShownLook;

// A battle's picture area, background and character darkened, as every battle frame shows it
// until the character changes: kept rather than darkened again each tick.
std::vector<uint8_t> DarkArea;
bool DarkAreaValid = false;

// Whether a picture drawn at (x, y) stays inside the picture area.
bool InsideArea(const TMivoBitmap& picture, int x, int y) {
    return x >= kAreaLeft && y >= 0 && x + picture.Width() <= kAreaLeft + kAreaWidth &&
           y + picture.Height() <= kAreaHeight;
}

// The picture area darkens to a third; the text window and the margins stay.
// One checked run per row, divided byte by byte (blue, green and red alike). The compiler
// turns the division into a multiply and shift over many bytes at once; unrolled, the
// loop's own counting takes less of the time.
void DarkenArea(TMivoBitmap& frame) {
    for (int y = 0; y < kAreaHeight; ++y) {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(frame.Pixels[y].Run(kAreaLeft, kAreaWidth));
#pragma GCC unroll 4
        for (int i = 0; i < 3 * kAreaWidth; ++i) bytes[i] /= 3;
    }
}

// The area's rows copied between the frame and DarkArea.
void CopyDarkArea(TMivoBitmap& frame, bool toFrame) {
    constexpr size_t kRowBytes = 3 * kAreaWidth;
    DarkArea.resize(kRowBytes * kAreaHeight);
    for (int y = 0; y < kAreaHeight; ++y) {
        uint8_t* row = reinterpret_cast<uint8_t*>(frame.Pixels[y].Run(kAreaLeft, kAreaWidth));
        uint8_t* kept = &DarkArea[size_t(y) * kRowBytes];
        if (toFrame)
            std::copy_n(kept, kRowBytes, row);
        else
            std::copy_n(row, kRowBytes, kept);
    }
}

// A solid block, drawn as the canvas's Rectangle with pen and brush of one colour. Assigning
// the brush colour also makes the brush solid again after the clear one of SetTextFont.
void FillBlock(TMivoBitmap& bitmap, TColor color, int left, int top, int right, int bottom) {
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.SetColor(color);
    canvas.Pen.Color = color;
    canvas.Rectangle(left, top, right, bottom);
}

// Where a picture drawn at (x, y) covers whatever lies under it: all of it without a mask,
// nothing with one.
TRect Cover(const TMivoBitmap& picture, int x, int y) {
    if (picture.MaskBitmap()) return TRect{};
    return TRect{x, y, x + picture.Width(), y + picture.Height()};
}

// The hit-point bars, as FillBlock paints them: empty at no points left.
TRect EnemyBar() {
    const int right = Enemy.HP * kFrameWidth / kStartHP;
    return TRect{std::min(0, right), kEnemyBarTop, std::max(0, right), kEnemyBarBottom};
}
TRect PlayerBar() {
    const int left = kFrameWidth - Player.HP * kFrameWidth / kStartHP;
    return TRect{std::min(left, kFrameWidth), kPlayerBarTop, std::max(left, kFrameWidth),
                 kPlayerBarBottom};
}

// Fills the bitmap, except the rectangles, band of rows by band of rows.
void FillAround(TMivoBitmap& bitmap, TColor color, const std::vector<TRect>& covered) {
    const int width = bitmap.Width(), height = bitmap.Height();
    std::vector<int> edges = {0, height};
    for (const TRect& r : covered)
        if (!r.IsEmpty()) edges.insert(edges.end(), {r.Top, r.Bottom});
    for (int& y : edges) y = std::clamp(y, 0, height);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (size_t band = 0; band + 1 < edges.size(); ++band) {
        const int top = edges[band], bottom = edges[band + 1];
        // The columns the band leaves open: at most three runs between two covered ones.
        std::vector<std::pair<int, int>> spans;
        for (const TRect& r : covered)
            if (!r.IsEmpty() && r.Top <= top && bottom <= r.Bottom)
                spans.push_back({r.Left, r.Right});
        std::sort(spans.begin(), spans.end());
        int x = 0;
        for (const auto& [left, right] : spans) {
            if (left > x) FillBlock(bitmap, color, x, top, std::min(left, width), bottom);
            x = std::max(x, right);
        }
        if (x < width) FillBlock(bitmap, color, x, top, width, bottom);
    }
}

// Where a hand picture at (x, y) lands shaken by a random offset of -shake..shake-1 on each
// axis. The first number moves it vertically, the second horizontally.
void Shaken(int x, int y, int32_t shake, int& shakenX, int& shakenY) {
    const int32_t dy = Random(2 * shake);
    const int32_t dx = Random(2 * shake);
    shakenX = x + dx - shake;
    shakenY = y + dy - shake;
}

// The look of the next battle frame: the hands are shaken (four numbers drawn, the
// opponent's first), and the shaking taken down to a third.
TBattleLook NextBattleLook() {
    TBattleLook look{Enemy.Name, Player.Name, Enemy.HP, Player.HP, Enemy.Hand, Player.Hand};
    Shaken(kEnemyHandAt.X, kEnemyHandAt.Y, EnemyShake, look.EnemyX, look.EnemyY);
    Shaken(kPlayerHandAt.X, kPlayerHandAt.Y, PlayerShake, look.PlayerX, look.PlayerY);
    if (EnemyShake > 0) EnemyShake /= 3;
    if (PlayerShake > 0) PlayerShake /= 3;
    return look;
}

void DrawBattle(const TBattleLook& look) {
    TMivoBitmap& frame = *Bitmaps[kFrame];
    frame.SetTextFont(kBattleNameFontHeight, {fsBold, fsItalic}, TextColor());
    frame.WriteText(kEnemyNameAt.X, kEnemyNameAt.Y, look.EnemyName);
    frame.WriteText(kPlayerNameAt.X, kPlayerNameAt.Y, look.PlayerName);
    frame.SetTextFont(kBattleHPFontHeight, {fsBold, fsItalic}, TextColor());
    frame.WriteText(kEnemyHPAt.X, kEnemyHPAt.Y, std::to_string(look.EnemyHP));
    frame.WriteText(kPlayerHPAt.X, kPlayerHPAt.Y, std::to_string(look.PlayerHP));
    for (const TRect& bar : {EnemyBar(), PlayerBar()})
        FillBlock(frame, kHPBarColor, bar.Left, bar.Top, bar.Right, bar.Bottom);
    // The player's hand is drawn last, over the opponent's.
    Bitmaps[kEnemyHands + look.EnemyHand]->DrawTo(frame, look.EnemyX, look.EnemyY);
    Bitmaps[kPlayerHands + look.PlayerHand]->DrawTo(frame, look.PlayerX, look.PlayerY);
}

void Compose(const TBattleLook* look);

}  // namespace

TColor BackColor() { return BattleActive ? kBattleBackColor : kPageBackColor; }

TColor TextColor() { return BattleActive ? kBattleTextColor : kPageTextColor; }

void InvalidateFrame() { FrameInvalid = true; }

void CreateBitmaps() {
    FrameInvalid = true;
    ShownLook.reset();
    DarkAreaValid = false;
    for (TMivoBitmap*& slot : Bitmaps) slot = new TMivoBitmap();
    Bitmaps[kFrame]->MakeBlank(kFrameWidth, kFrameHeight);
    Bitmaps[kBack]->LoadImage(kDataFolder + std::string(kBackgroundPicture));
    Bitmaps[kChara]->MakeBlank(kAreaWidth, kAreaHeight);
    Bitmaps[kChara]->MakeMask(0, 0);
    Bitmaps[kText]->MakeBlank(kTextWindowWidth, kTextWindowHeight);
    for (int h = 0; h < kHandCount; ++h) {
        Bitmaps[kPlayerHands + h]->LoadImage(kDataFolder + std::string(kPlayerHandsImage) +
                                             HandWord[h] + kPictureSuffix);
    }
    for (int h = 0; h < kHandCount; ++h) Bitmaps[kPlayerHands + h]->MakeMask(0, 0);
}

void FreeBitmaps() {
    for (TMivoBitmap*& slot : Bitmaps) {
        delete slot;
        slot = nullptr;
    }
}

void DrawScreen() {
    // Outside a battle the frame is composed only when what it shows has changed; the first
    // frame after a battle is too, as the colours change back.
    if (!BattleActive) {
        if (!FrameInvalid && !ShownLook) return;
        Compose(nullptr);
        ShownLook.reset();
    } else {
        // A battle frame draws from Random every tick; it is composed only when it looks
        // different from the one shown, which the window is otherwise given again.
        TBattleLook look = NextBattleLook();
        if (!FrameInvalid && ShownLook == look) {
            FormMain->RepresentClient();
            return;
        }
        Compose(&look);
        ShownLook = std::move(look);
    }
    // The play area covers the window and the frame is composed from scratch each time, so
    // the frame changes places with the window's picture instead of being copied into it.
    Bitmaps[kFrame]->Flip(*FormMain->PntMain);
    FrameInvalid = false;
}

void ComposeFrame() {
    if (!BattleActive) return Compose(nullptr);
    const TBattleLook look = NextBattleLook();
    Compose(&look);
}

namespace {

// The whole frame in slot 0, from scratch; a battle frame with this look.
void Compose(const TBattleLook* look) {
    TMivoBitmap& frame = *Bitmaps[kFrame];
    // In a battle whose background and character stay inside the picture area, the area is
    // the same darkened picture every tick: drawn once, then copied.
    const bool keptArea = look && InsideArea(*Bitmaps[kBack], kAreaLeft, 0) &&
                          InsideArea(*Bitmaps[kChara], kAreaLeft, 0);
    // The whole frame in the back colour, but for what the background (or the kept area),
    // the text window and a battle's bars, drawn over it below, cover anyway.
    std::vector<TRect> covered = {Cover(*Bitmaps[kBack], kAreaLeft, 0),
                                  Cover(*Bitmaps[kText], kAreaLeft, kAreaHeight)};
    if (keptArea && DarkAreaValid) covered[0] = TRect{kAreaLeft, 0, kAreaLeft + kAreaWidth, kAreaHeight};
    if (look) covered.insert(covered.end(), {EnemyBar(), PlayerBar()});
    FillAround(frame, BackColor(), covered);
    if (keptArea && DarkAreaValid) {
        CopyDarkArea(frame, true);
    } else {
        Bitmaps[kBack]->DrawTo(frame, kAreaLeft, 0);
        Bitmaps[kChara]->DrawTo(frame, kAreaLeft, 0);
        if (look) DarkenArea(frame);
        if (keptArea) CopyDarkArea(frame, false);
        DarkAreaValid = keptArea;
    }
    Bitmaps[kText]->DrawTo(frame, kAreaLeft, kAreaHeight);
    if (look) DrawBattle(*look);
    DrawReadingMarks();
}

}  // namespace

void ShowPage(const TStringDynArray& Lines) {
    DrawPageText(Lines);
    NotifyGame(TGameEvent::Page, Lines);
    PageReached();
}

void DrawPageText(const TStringDynArray& Lines) {
    TMivoBitmap& text = *Bitmaps[kText];
    InvalidateFrame();
    // The colours are taken now: a page shown during a battle stays white on black.
    FillBlock(text, BackColor(), 0, 0, kTextWindowWidth, kTextWindowHeight);
    text.SetTextFont(kTextFontHeight, {kTextFontStyle}, TextColor());
    std::vector<TShownTextLine> shown;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const int y = kTextLineHeight * static_cast<int>(i) + kTextTop;
        text.WriteText(0, y, Lines[i]);
        shown.push_back({Cp932ToUtf8(Lines[i]), kAreaLeft, kAreaHeight + y,
                         text.Canvas().TextWidth(Lines[i])});
    }
    // The pages read through before the remembered one are not shown to anybody. What the
    // window shows is what is read aloud: a page of the backlog too.
    if (CatchingUp) return;
    if (HaveBackends()) SystemBackend().ShowText(shown, kTextFontHeight, kTextFontStyle == fsBold);
    ReadPageAloud(Lines);
}

void DrawReadingMarks() {
    TMivoBitmap& frame = *Bitmaps[kFrame];
    // Each mark is a small triangle drawn row by row (or column by column), kMarkSize high.
    const int size = kReadingMarkSize;
    if (BacklogShown()) {  // pointing up, the way back, over a bar
        const TScreenPoint at = kBacklogMarkAt;
        for (int row = 0; row < size / 2; ++row)
            FillBlock(frame, kReadingMarkColor, at.X + size / 2 - row, at.Y + row,
                      at.X + size / 2 + row + 1, at.Y + row + 1);
        FillBlock(frame, kReadingMarkColor, at.X, at.Y + size / 2 + 2, at.X + size + 1,
                  at.Y + size / 2 + 4);
    }
    // Pointing right: one for auto, two for skip.
    const auto play = [&](int x, int y) {
        for (int column = 0; column < size / 2; ++column)
            FillBlock(frame, kReadingMarkColor, x + column, y + column, x + column + 1,
                      y + size - column);
    };
    if (Skipping()) {
        play(kSkipMarkAt.X, kSkipMarkAt.Y);
        play(kSkipMarkAt.X + size / 2, kSkipMarkAt.Y);
    }
    if (AutoOn()) play(kAutoMarkAt.X, kAutoMarkAt.Y);
}

void CmdChara(const TStringDynArray& Words) {
    TMivoBitmap& chara = *Bitmaps[kChara];
    InvalidateFrame();
    DarkAreaValid = false;
    if (Words.size() > 1) {
        try {
            chara.LoadImage(kDataFolder + Words[1] + kPictureSuffix);
        } catch (Exception& error) {
            NameScriptLine(error);
            throw;
        }
    } else {
        chara.MakeBlank(kAreaWidth, kAreaHeight);
    }
    chara.MakeMask(0, 0);
}

void LoadEnemyHands(const std::string& ImageName) {
    InvalidateFrame();
    // All three loads come before any mask is made.
    for (int h = 0; h < kHandCount; ++h) {
        Bitmaps[kEnemyHands + h]->LoadImage(kDataFolder + ImageName + HandWord[h] + kPictureSuffix);
    }
    for (int h = 0; h < kHandCount; ++h) Bitmaps[kEnemyHands + h]->MakeMask(0, 0);
}
