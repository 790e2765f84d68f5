/*
 * Keeps a form's controls and paints them into one client bitmap, FClient, which PresentClient
 * passes to the system backend. A control that changes calls Changed, and the form's Relayout then
 * repaints everything: background, control tree with parents before children, and last the paint
 * boxes' own OnPaint handlers. Painting only sets FClientChanged, so many changes can share one
 * presentation. Control positions are relative to the parent, and ClientOrigin and VisibleRect
 * turn them into client coordinates.
 */
#include "Forms.h"

#include <algorithm>

#include "Application.h"
#include "Backend.h"
#include "Exceptions.h"

TScreen Screen;

// ---- TControl

TControl::TControl(TForm* form, const std::string& name) : FForm(form), FName(name) {}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    FLeft = left;
    FTop = top;
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    Changed();
}

void TControl::SetVisible(bool visible) {
    if (visible == FVisible) return;
    FVisible = visible;
    Changed();
}

// Adds up the offsets to the form but leaves out the form's own, which is its place on the screen.
// A box at (5, 5) on a panel at (10, 20) gets (15, 25).
void TControl::ClientOrigin(int& x, int& y) const {
    x = y = 0;
    for (const TControl* c = this; c && c->FParent; c = c->FParent) {
        x += c->FLeft;
        y += c->FTop;
    }
}

TRect TControl::VisibleRect() const {
    // The cast relies on only the form having no parent; CreateControl gives every control one.
    if (!FParent) {  // the form: its whole client area, painted while hidden too
        const auto* form = static_cast<const TForm*>(this);
        return {0, 0, form->ClientWidth(), form->ClientHeight()};
    }
    if (!FVisible) return {};
    int x, y;
    ClientOrigin(x, y);
    // Clipping to the parent's visible part works up the whole chain, so a hidden or cut-off
    // ancestor hides its descendants too.
    return Intersect({x, y, x + FWidth, y + FHeight}, FParent->VisibleRect());
}

void TControl::Paint(TBitmap&, const TRect&) {}

void TControl::Changed() {
    // FForm is null in the form itself until its constructor has created the controls.
    if (FForm) FForm->Relayout();
}

// ---- TPanel

void TPanel::SetColor(TColor color) {
    if (color == FColor) return;
    FColor = color;
    Changed();
}

void TPanel::Paint(TBitmap& client, const TRect& visible) {
    FillRect(client, visible, FColor);
    if (FBevelOuter == bvNone) return;
    int x, y;
    ClientOrigin(x, y);
    const TColor light = FBevelOuter == bvRaised ? clWhite : RGB(160, 160, 160);
    const TColor dark = FBevelOuter == bvRaised ? RGB(160, 160, 160) : clWhite;
    const int r = x + FWidth, b = y + FHeight;
    FillRect(client, Intersect({x, y, r, y + 1}, visible), light);
    FillRect(client, Intersect({x, y, x + 1, b}, visible), light);
    // The dark edges are drawn last and so take the bottom-left and top-right corner pixels, which
    // they share with the light ones.
    FillRect(client, Intersect({x, b - 1, r, b}, visible), dark);
    FillRect(client, Intersect({r - 1, y, r, b}, visible), dark);
}

// Trades the picture's pixels with the client bitmap's instead of drawing them. This works only
// for a box that shows over the entire client area, as anything else in the bitmap would be lost;
// on false the caller still has to draw.
bool TPaintBox::ExchangePixels(TBitmap& picture) {
    if (!FForm) return false;
    TBitmap& client = FForm->FClient;
    const TRect shown = VisibleRect();
    int x, y;
    ClientOrigin(x, y);
    const bool wholeClient = x == 0 && y == 0 && shown.Left == 0 && shown.Top == 0 &&
                             shown.Right == client.Width() && shown.Bottom == client.Height() &&
                             !shown.IsEmpty();
    if (!wholeClient || !client.ExchangePixels(picture)) return false;
    // The exchange does not go through the box's canvas, whose OnChange would otherwise set this
    // flag.
    FForm->FClientChanged = true;
    return true;
}

// ---- TPicture, TImage

void TPicture::LoadFromFile(const std::string& fileName) {
    FBitmap.LoadFromFile(fileName);
    if (OnChange) OnChange();
}

TImage::TImage(TForm* form, const std::string& name) : TControl(form, name) {
    Picture.OnChange = [this] { Changed(); };
}

void TImage::Paint(TBitmap& client, const TRect& visible) {
    const TBitmap& picture = Picture.Bitmap();
    int x, y;
    ClientOrigin(x, y);
    // The picture is not stretched: it is cut to its own size and to the visible part. With the
    // image at x = 10 and the visible part starting at 12, copying starts 3 * 2 = 6 bytes into
    // each picture row.
    const TRect r = Intersect(visible, {x, y, x + picture.Width(), y + picture.Height()});
    for (int row = r.Top; row < r.Bottom; ++row)
        std::copy_n(picture.ScanLine(row - y) + 3 * (r.Left - x), 3 * (r.Right - r.Left),
                    client.ScanLine(row) + 3 * r.Left);
}

// ---- TForm

TForm::TForm(TComponent* /*owner*/, const TFormLayout& layout)
    : TControl(nullptr, "Form"), FColor(layout.Color) {
    // Set directly, because SetVisible would call the backend before the window exists.
    FVisible = false;
    if (!SystemBackend().CreateWindow(layout.Caption, layout.ClientWidth, layout.ClientHeight))
        throw Exception("Cannot open the game window: no display is available.");
    FClientWidth = std::max(0, layout.ClientWidth);
    FClientHeight = std::max(0, layout.ClientHeight);
    UpdateOuterSize();
    // The outer size passed is the one just computed, so this only moves the window.
    SetBounds(layout.Left, layout.Top, FWidth, FHeight);
    for (const TControlLayout& control : layout.Controls) CreateControl(control);
    FForm = this;
    // Relayout does nothing until this is set, so no painting happens on a half-built form.
    FBuilt = true;
    Relayout();
}

// Posted messages refer to the form by plain pointer, so they must leave the queue before the form
// is gone.
TForm::~TForm() { DiscardPostedMessages(this); }

TControl* TForm::CreateControl(const TControlLayout& layout) {
    std::unique_ptr<TControl> control;
    switch (layout.Kind) {
        case TControlKind::Panel: {
            auto panel = std::make_unique<TPanel>(this, layout.Name);
            panel->FColor = layout.Color;
            panel->FBevelOuter = layout.BevelOuter;
            control = std::move(panel);
            break;
        }
        case TControlKind::PaintBox:
            control = std::make_unique<TPaintBox>(this, layout.Name);
            break;
        case TControlKind::Image:
            control = std::make_unique<TImage>(this, layout.Name);
            break;
    }
    // The fields are written directly, since the setters would ask for a relayout at each step.
    control->FLeft = layout.Left;
    control->FTop = layout.Top;
    control->FWidth = std::max(0, layout.Width);
    control->FHeight = std::max(0, layout.Height);
    control->FVisible = layout.Visible;
    TControl* parent = layout.Parent.empty() ? this : FindComponent<TControl>(layout.Parent);
    if (!parent)
        throw Exception("The form layout puts \"" + layout.Name + "\" on \"" + layout.Parent +
                        "\", which comes later or does not exist.");
    control->FParent = parent;
    // The order of this list is the painting order: later siblings cover earlier ones. The list
    // only refers to the controls; FControls owns them.
    parent->FChildren.push_back(control.get());
    if (auto* box = dynamic_cast<TPaintBox*>(control.get()))
        box->FCanvas.OnChange = [this] { FClientChanged = true; };
    FControls.push_back(std::move(control));
    return FControls.back().get();
}

void TForm::UpdateOuterSize() {
    int left = 0, top = 0, right = 0, bottom = 0;
    SystemBackend().GetBorders(left, top, right, bottom);
    FWidth = FClientWidth + left + right;
    FHeight = FClientHeight + top + bottom;
}

void TForm::ApplyClientSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == FClientWidth && height == FClientHeight) return;
    FClientWidth = width;
    FClientHeight = height;
    SystemBackend().SetClientSize(width, height);
    UpdateOuterSize();
    Relayout();
}

void TForm::SetBounds(int left, int top, int width, int height) {
    if (left != FLeft || top != FTop) {
        FLeft = left;
        FTop = top;
        SystemBackend().SetWindowPosition(left, top);
    }
    // Sizes given here include the window's borders, while the backend takes client sizes, so the
    // difference is applied. With a client width of 640 and an outer width of 656, asking for 800
    // gives 640 + 800 - 656 = 784.
    if (width != FWidth || height != FHeight)
        ApplyClientSize(FClientWidth + width - FWidth, FClientHeight + height - FHeight);
}

void TForm::SetVisible(bool visible) {
    if (visible && !FVisible) {
        SystemBackend().ShowWindow();
        // A newly shown window needs the picture even if nothing was painted since the last
        // presentation.
        FClientChanged = true;
    }
    FVisible = visible;
    // The frame is known only once the window manager has framed the window.
    const int width = FWidth, height = FHeight;
    UpdateOuterSize();
    // The client size is unchanged here; only the borders, and with them the outer size, came out
    // different.
    if (FWidth != width || FHeight != height) FrameChanged();
}

void TForm::FrameChanged() {}

void TForm::Relayout() {
    if (!FBuilt) return;
    if (FClient.Width() != FClientWidth || FClient.Height() != FClientHeight)
        FClient.SetSize(FClientWidth, FClientHeight);
    FillRect(FClient, {0, 0, FClientWidth, FClientHeight}, FColor);
    for (TControl* child : FChildren) PaintTree(*child);
    for (const auto& control : FControls) {
        if (auto* box = dynamic_cast<TPaintBox*>(control.get())) {
            int x, y;
            box->ClientOrigin(x, y);
            // The canvas is aimed anew on each relayout, as the box may have moved or its visible
            // part changed. OnPaint runs inside Relayout, so a handler that really changes a
            // control's bounds or visibility enters it again.
            box->FCanvas.SetTarget(&FClient, x, y, box->VisibleRect());
            if (box->OnPaint && !box->VisibleRect().IsEmpty()) box->OnPaint();
        }
    }
    FClientChanged = true;
}

void TForm::PaintTree(TControl& control) {
    const TRect visible = control.VisibleRect();
    // Children are clipped to their parent, so nothing below an invisible control needs a visit.
    if (visible.IsEmpty()) return;
    control.Paint(FClient, visible);
    for (TControl* child : control.FChildren) PaintTree(*child);
}

void TForm::PresentClient() {
    if (!FClientChanged) return;
    // Cleared before the backend call, and also for an empty client area, which has no first row
    // to pass on.
    FClientChanged = false;
    if (FClient.Width() > 0 && FClient.Height() > 0)
        SystemBackend().PresentClient(FClient.ScanLine(0), FClient.Width(), FClient.Height(),
                                      FClient.Stride());
}

// Presents the existing bitmap again without repainting it, for when the window's contents were
// lost, as on an Expose event.
void TForm::RepresentClient() {
    FClientChanged = true;
    PresentClient();
}

void TForm::Dispatch(TMessage& message) {
    // A true result means the key was used up, and WndProc does not see it.
    if (IsKeyboardMessage(message.Msg) && WantChildKey(this, message)) return;
    WndProc(message);
}

void TForm::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (OnKeyDown) {
                uint16_t key = uint16_t(message.WParam);
                // Alt is the only modifier reported, taken from the flag that PumpInput puts in
                // lParam.
                const TShiftState shift = (message.LParam & KF_ALTDOWN_BIT) ? ssAlt : 0;
                OnKeyDown(this, key, shift);
            }
            break;
        case WM_CLOSE:
            Close();
            break;
        default:
            break;
    }
}

bool TForm::WantChildKey(TControl*, TMessage&) { return false; }

void TForm::Close() {
    // Closing the main form only raises the terminate request; the form itself lives until Run
    // leaves its loop. For another form this does nothing.
    if (Application.MainForm() == this) Application.Terminate();
}

// ---- TScreen

int TScreen::Width() const {
    int width = 0, height = 0;
    SystemBackend().GetScreenSize(width, height);
    return width;
}

int TScreen::Height() const {
    int width = 0, height = 0;
    SystemBackend().GetScreenSize(width, height);
    return height;
}
