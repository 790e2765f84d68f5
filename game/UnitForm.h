// The game's window: the play page with the play area, and the hidden game-over page with
// its picture. Its construction runs the game's start routine, its destruction the end one.
#pragma once

#include <cstdint>

#include "MivoForm.h"

class TFormMain : public TMivoForm {
public:
    explicit TFormMain(TComponent* owner);
    ~TFormMain() override;

    TPaintBox* PntMain;    // on PageMain: where each frame is presented
    TPanel* PageGameOver;  // on the window: the game-over page, hidden at first
    TImage* ImgGameOver;   // on PageGameOver: the game-over picture
    TPanel* PageMain;      // on the window: the play page

    // The window's key handler, bound by the stored layout.
    void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
};

// The application's one window; set by Application.CreateForm.
extern TFormMain* FormMain;

// The stored layout of TFormMain.
const TFormLayout& FormMainLayout();
