#include "UnitForm.h"

#include "GameRules.h"
#include "MivoScript.h"
#include "ScreenLayout.h"
#include "UnitBattle.h"
#include "UnitBmp.h"
#include "UnitCommon.h"

TFormMain* FormMain = nullptr;

const TFormLayout& FormMainLayout() {
    static const TFormLayout layout = [] {
        const TColor darkGrey = RGB(68, 68, 68);
        TFormLayout l;
        l.Caption = "Zanbolo";
        l.BorderStyle = bsSingle;
        l.BorderIcons = biSystemMenu | biMinimize;
        l.Color = clBtnFace;
        // "ＭＳ Ｐゴシック" in Shift-JIS, SHIFTJIS_CHARSET.
        l.Font = {128, -12, "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e",
                  clBlack};
        l.Scaled = false;
        // Replaced at construction.
        l.Left = 198;
        l.Top = 178;
        l.ClientWidth = 737;
        l.ClientHeight = 510;
        l.Controls = {
            {"PageGameOver", TControlKind::Panel, "", 192, 176, 500, 300, false, darkGrey, bvNone},
            {"ImgGameOver", TControlKind::Image, "PageGameOver", 0, 0, 145, 129},
            {"PageMain", TControlKind::Panel, "", 24, 24, 500, 300, false, darkGrey, bvNone},
            {"PntMain", TControlKind::PaintBox, "PageMain", 0, 0, 105, 105},
        };
        return l;
    }();
    return layout;
}

TFormMain::TFormMain(TComponent* owner)
    : TMivoForm(owner, FormMainLayout(), kFrameWidth, kFrameHeight),
      PntMain(FindComponent<TPaintBox>("PntMain")),
      PageGameOver(FindComponent<TPanel>("PageGameOver")),
      ImgGameOver(FindComponent<TImage>("ImgGameOver")),
      PageMain(FindComponent<TPanel>("PageMain")) {
    OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) {
        FormKeyDown(sender, key, shift);
    };
    // The frame is composed again only when something in it changes; a repainted page
    // under the play area is such a change.
    PntMain->OnPaint = [] { InvalidateFrame(); };
    // Whatever the start routine created is freed again when the construction fails later
    // on (a missing game-over picture), as destroying the window would.
    try {
        InitGame(this);
        FitPanel(PageMain, true);
        PntMain->SetBounds(0, 0, PageMain->Width(), PageMain->Height());
        FitPanel(PageGameOver, false);
        ImgGameOver->SetBounds(0, 0, PageGameOver->Width(), PageGameOver->Height());
        ImgGameOver->Picture.LoadFromFile(kDataFolder + std::string(kGameOverPicture));
    } catch (...) {
        DoneGame();
        throw;
    }
}

TFormMain::~TFormMain() { DoneGame(); }

void TFormMain::FormKeyDown(TObject* /*Sender*/, uint16_t& Key, TShiftState /*Shift*/) {
    if (GameOver) return;
    if (BattleActive) {
        // Enter does nothing in a battle: the page that started it stays until it is won.
        switch (Key) {
            case VK_LEFT:
                SetPlayerHand(kRock);
                break;
            case VK_DOWN:
                SetPlayerHand(kScissors);
                break;
            case VK_RIGHT:
                SetPlayerHand(kPaper);
                break;
            default:
                break;
        }
    } else if (Key == VK_RETURN) {
        Script->Advance();
    }
}
