#include "MivoForm.h"

TMivoForm::TMivoForm(TComponent* owner, const TFormLayout& layout, int32_t clientWidth,
                     int32_t clientHeight)
    : TForm(owner, layout) {
    // The stored layout has been applied by the form's own construction; the derived
    // window's size replaces its client size.
    SetClientSize(clientWidth, clientHeight);
    SetClientWidth(FInitClientWidth);
    SetClientHeight(FInitClientHeight);
    Centre();
}

void TMivoForm::Centre() {
    // Signed difference, division truncating toward zero: a window 3 pixels wider than the
    // screen gets -1.
    SetLeft((Screen.Width() - Width()) / 2);
    SetTop((Screen.Height() - Height()) / 2);
}

void TMivoForm::SetClientSize(int32_t width, int32_t height) {
    FInitClientWidth = width;
    FInitClientHeight = height;
}

void TMivoForm::StartLoop(TProcedure proc) {
    FLoopProc = proc;
    PostMessageA(this, WM_STARTLOOP, 0, 0);
}

void TMivoForm::FitPanel(TPanel* panel, bool visible) {
    panel->SetLeft(0);
    panel->SetTop(0);
    panel->SetWidth(ClientWidth());
    panel->SetHeight(ClientHeight());
    panel->SetVisible(visible);
}

void TMivoForm::WndProc(TMessage& message) {
    if (message.Msg == WM_STARTLOOP) {
        if (FLoopProc) FLoopProc();
        return;
    }
    TForm::WndProc(message);
}

bool TMivoForm::WantChildKey(TControl*, TMessage& message) {
    return message.WParam == VK_MENU || message.WParam == VK_F10;
}
