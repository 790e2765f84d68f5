// Forms and the controls on them: panels, paint boxes and images, and the screen.
//
// A form is the program's window. Its client area is kept as a picture (a 24-bit TBitmap of
// ClientWidth x ClientHeight): changing a control repaints that picture at once (the form's
// colour, then every visible control in order, each clipped to its parent), and drawing on a
// paint box's canvas lands in it directly. The application sends the picture to the window
// whenever it processes messages or waits, and only when something changed.
//
// A form is built from a stored layout (TFormLayout): its own properties and the controls on
// it, which it creates and owns. The derived form finds its controls by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Messages.h"

class TForm;

// The Windows system colour of dialog faces, as this platform draws it.
constexpr TColor clBtnFace = RGB(240, 240, 240);

enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;  // TShiftFlag bits

// A key-down handler: the virtual-key code may be changed by the handler.
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;

enum TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = uint8_t;  // TBorderIcon bits
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };

// The stored layout of one control.
enum class TControlKind : uint8_t { Panel, PaintBox, Image };
struct TControlLayout {
    std::string Name;
    TControlKind Kind = TControlKind::Panel;
    std::string Parent;  // the name of its panel; empty for the form itself
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
    TColor Color = clBtnFace;         // panels
    TBevelCut BevelOuter = bvRaised;  // panels
};

// The stored form's font, kept as the layout gives it. Text is always drawn in the platform's
// Japanese font, so nothing reads these.
struct TFontLayout {
    int Charset = 1;   // DEFAULT_CHARSET; 128 is SHIFTJIS_CHARSET
    int Height = -11;  // negative: character height without internal leading
    std::string Name;  // Shift-JIS
    TColor Color = clBlack;
};

// The stored layout of a form.
struct TFormLayout {
    std::string Caption;  // UTF-8
    // Kept as the layout gives them: every backend's window has a fixed size and can be
    // minimised, whatever they say.
    TBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TColor Color = clBtnFace;
    TFontLayout Font;
    // Kept as the layout gives them, acting on nothing: the window is never rescaled for the
    // screen's pixel density, and keys reach the form alone.
    bool Scaled = true;
    bool KeyPreview = false;
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::vector<TControlLayout> Controls;  // parents before their children
};

class TControl : public TComponent {
public:
    TControl(TForm* form, const std::string& name);
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return FName; }

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int left) { SetBounds(left, FTop, FWidth, FHeight); }
    void SetTop(int top) { SetBounds(FLeft, top, FWidth, FHeight); }
    void SetWidth(int width) { SetBounds(FLeft, FTop, width, FHeight); }
    void SetHeight(int height) { SetBounds(FLeft, FTop, FWidth, height); }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // The control it lies on: a panel, or the form (nullptr for the form itself).
    TControl* Parent() const { return FParent; }

    // The part of the client area the control covers and that shows: clipped by every
    // parent, empty while it or a parent is hidden. Client coordinates.
    TRect VisibleRect() const;

protected:
    friend class TForm;
    // Draws the control's own face onto the client picture, within `visible`.
    virtual void Paint(TBitmap& client, const TRect& visible);
    // The control's top-left in client coordinates.
    void ClientOrigin(int& x, int& y) const;
    // Something about the control's look or place changed.
    void Changed();

    TForm* FForm;  // nullptr for the form itself until it is built
    std::string FName;
    TControl* FParent = nullptr;
    std::vector<TControl*> FChildren;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
};

class TPanel : public TControl {
public:
    using TControl::TControl;

    void SetColor(TColor color);

protected:
    void Paint(TBitmap& client, const TRect& visible) override;

private:
    friend class TForm;
    TColor FColor = clBtnFace;
    TBevelCut FBevelOuter = bvRaised;
};

// A canvas onto its part of the client area. What is drawn shows at once, and stays until
// the next drawing or until the page under it is repainted.
class TPaintBox : public TControl {
public:
    using TControl::TControl;
    TCanvas& Canvas() { return FCanvas; }

    // Raised when the page under the paint box has been repainted while it shows, so that
    // what was drawn on it is gone: the owner draws it again (now, or at its next frame).
    std::function<void()> OnPaint;

    // Shows a picture of the client area's size by exchanging its pixels with the client
    // picture's instead of copying them, where the paint box covers the whole client area
    // and shows all of it; the picture then holds what the client area showed. False, with
    // nothing done, where that is not so.
    bool ExchangePixels(TBitmap& picture);

private:
    friend class TForm;
    TCanvas FCanvas;
};

// A picture loaded from a file (a Windows bitmap).
class TPicture {
public:
    // Reads the file (Shift-JIS name relative to the current folder). On failure it raises
    // the loader's error (EFOpenError, EInvalidGraphic) and keeps the previous picture.
    void LoadFromFile(const std::string& fileName);
    TBitmap& Bitmap() { return FBitmap; }
    const TBitmap& Bitmap() const { return FBitmap; }

    std::function<void()> OnChange;

private:
    TBitmap FBitmap;
};

// Shows its picture unscaled from its top-left corner, clipped to the control; the parent's
// colour shows where the picture does not reach.
class TImage : public TControl {
public:
    TImage(TForm* form, const std::string& name);
    TPicture Picture;

protected:
    void Paint(TBitmap& client, const TRect& visible) override;
};

class TForm : public TControl {
public:
    // Creates the window, hidden, from the stored layout, and the controls on it.
    // Raises Exception when no window can be opened (no display).
    TForm(TComponent* owner, const TFormLayout& layout);
    ~TForm() override;

    // Left, Top, Width and Height are the outer frame, border and caption included (as far as
    // the window manager reports them); ClientWidth and ClientHeight the area inside.
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientWidth(int width) { ApplyClientSize(width, FClientHeight); }
    void SetClientHeight(int height) { ApplyClientSize(FClientWidth, height); }
    void SetBounds(int left, int top, int width, int height) override;

    // Showing the form shows its window (the application's Run does it for the main window).
    void SetVisible(bool visible) override;

    TKeyEvent OnKeyDown;

    // A message for this window: keyboard messages go to WantChildKey first and are dropped
    // when it answers true; every other message, and the keyboard messages it lets through,
    // go to WndProc.
    void Dispatch(TMessage& message);
    // Key down (plain and system) raises OnKeyDown; WM_CLOSE closes the window.
    virtual void WndProc(TMessage& message);
    // Asked for every keyboard message that reaches the window or a control on it; true
    // drops the message. `child` is the control the message is for (the form itself here).
    virtual bool WantChildKey(TControl* child, TMessage& message);

    // Closing the main window asks the application to terminate.
    void Close();

    // A control of the stored layout by name; nullptr when there is none of that class.
    template <class T>
    T* FindComponent(const std::string& name) const {
        for (const auto& control : FControls)
            if (control->Name() == name) return dynamic_cast<T*>(control.get());
        return nullptr;
    }

    // The client area as it was last painted and drawn, ClientWidth x ClientHeight.
    const TBitmap& ClientPicture() const { return FClient; }
    // Sends the client picture to the window if it changed since the last time.
    void PresentClient();
    // Sends it again whether or not it changed (the window lost its contents).
    void RepresentClient();

protected:
    // The outer size changed without a change of the client size: the window manager's
    // frame became known when the window was shown.
    virtual void FrameChanged();

private:
    friend class TControl;
    friend class TPaintBox;
    void ApplyClientSize(int width, int height);
    void UpdateOuterSize();
    // Repaints the whole client picture from the controls and points every paint box at its
    // part of it.
    void Relayout();
    void PaintTree(TControl& control);
    TControl* CreateControl(const TControlLayout& layout);

    std::vector<std::unique_ptr<TControl>> FControls;
    TBitmap FClient;
    bool FClientChanged = true;
    bool FBuilt = false;
    int FClientWidth = 0;
    int FClientHeight = 0;
    TColor FColor = clBtnFace;
};

// The display the window opens on.
class TScreen {
public:
    int Width() const;
    int Height() const;
};

extern TScreen Screen;
