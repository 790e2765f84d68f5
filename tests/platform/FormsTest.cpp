/*
 * Builds forms from a fixed layout on the headless backends and checks how their controls combine
 * into one client picture and when that picture reaches the window. CreateForm fills the fixture's
 * pointer; a test then draws, hides, moves or loads something and reads the result from
 * ClientPicture. What the window itself shows is read from system and lags behind until
 * ProcessMessages or WaitForMessages has run. The last tests cover a layout that cannot be built
 * and the PNG saved from the window.
 */
#include <cstdio>

#include "BmpTestFiles.h"
#include "Exceptions.h"
#include "FormFixture.h"
#include "Forms.h"
#include "TempDir.h"

namespace {
// Three different colours, so one pixel tells which layer is on top there. kFace has to equal the
// form colour set in SmallLayout.
constexpr TColor kFace = RGB(10, 20, 30);
constexpr TColor kPage = RGB(68, 68, 68);
constexpr TColor kInner = RGB(200, 0, 0);

// A 40 x 30 client area: a page at (5, 5) 20 x 20 with an inner panel hanging out of it by
// 5 pixels, a paint box at (2, 3) 10 x 10 on the page, and an image on a second, hidden page.
const TFormLayout& PagesLayout() {
    static const TFormLayout layout = [] {
        TFormLayout l = TRecordingForm::SmallLayout();
        // Positions count from the named parent. Inner starts at 5 + 15 = 20 in the client area
        // and would end at 30, but Page ends at 25; Box covers columns 7 to 16 and rows 8 to 17.
        l.Controls = {
            {"Page", TControlKind::Panel, "", 5, 5, 20, 20, true, kPage, bvNone},
            {"Inner", TControlKind::Panel, "Page", 15, 15, 10, 10, true, kInner, bvNone},
            {"Box", TControlKind::PaintBox, "Page", 2, 3, 10, 10},
            {"Other", TControlKind::Panel, "", 0, 0, 40, 30, false, kPage, bvNone},
            {"Img", TControlKind::Image, "Other", 0, 0, 40, 30},
        };
        return l;
    }();
    return layout;
}

struct TPagesForm : TRecordingForm {
    explicit TPagesForm(TComponent* owner) : TRecordingForm(owner, PagesLayout()) {}
};
}  // namespace

class PagesTest : public FormTest {
protected:
    // A member and not a local of the test, because TearDown resets the application after the
    // test's locals are gone.
    TPagesForm* pages = nullptr;
};

TEST_F(PagesTest, TheClientPictureShowsVisibleControlsClippedByTheirParents) {
    Application.CreateForm(pages);
    TPagesForm* form = pages;
    const TBitmap& client = form->ClientPicture();
    ASSERT_EQ(client.Width(), 40);
    ASSERT_EQ(client.Height(), 30);
    EXPECT_EQ(PixelOf(client, 4, 4), kFace);
    EXPECT_EQ(PixelOf(client, 5, 5), kPage);
    EXPECT_EQ(PixelOf(client, 20, 20), kInner);
    EXPECT_EQ(PixelOf(client, 24, 24), kInner);
    EXPECT_EQ(PixelOf(client, 25, 25), kFace);  // the inner panel is cut at the page's edge
    // client was fetched before Hide and is read again after it, so hiding has to show up in the
    // same bitmap without another ClientPicture call.
    form->FindComponent<TPanel>("Page")->Hide();
    EXPECT_EQ(PixelOf(client, 20, 20), kFace);
    EXPECT_EQ(form->FindComponent<TPanel>("Nothing"), nullptr);
    EXPECT_EQ(form->FindComponent<TImage>("Page"), nullptr);  // wrong class
}

TEST_F(PagesTest, APaintBoxCanvasDrawsIntoItsPartOfTheClientAreaOnly) {
    Application.CreateForm(pages);
    TPagesForm* form = pages;
    auto* box = form->FindComponent<TPaintBox>("Box");
    TCanvas& canvas = box->Canvas();
    canvas.Brush.SetColor(clWhite);
    canvas.Pen.Color = clWhite;
    // Reaches past the box on every side; without the clip it would paint over the page and the
    // form around it.
    canvas.Rectangle(-5, -5, 100, 100);
    const TBitmap& client = form->ClientPicture();
    EXPECT_EQ(PixelOf(client, 7, 8), clWhite);    // the box's top-left
    EXPECT_EQ(PixelOf(client, 16, 17), clWhite);  // its bottom-right
    EXPECT_EQ(PixelOf(client, 17, 17), kPage);
    EXPECT_EQ(PixelOf(client, 6, 8), kPage);
    // On a hidden page nothing lands.
    form->FindComponent<TPanel>("Page")->Hide();
    canvas.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(PixelOf(client, 7, 8), kFace);
}

TEST_F(PagesTest, TheWindowGetsTheClientPictureOnlyWhenSomethingChanged) {
    Application.CreateForm(pages);
    TPagesForm* form = pages;
    Application.ProcessMessages();
    EXPECT_EQ(system->PresentCount(), 1);
    EXPECT_EQ(system->ClientPixel(5, 5), kPage);
    Application.ProcessMessages();
    Application.WaitForMessages(10);
    EXPECT_EQ(system->PresentCount(), 1);
    form->FindComponent<TPaintBox>("Box")->Canvas().Rectangle(0, 0, 2, 2);
    EXPECT_EQ(system->PresentCount(), 1);  // shown when the loop next looks or waits
    Application.WaitForMessages(10);
    EXPECT_EQ(system->PresentCount(), 2);
    // The rectangle's corner at (0, 0) of the box is client pixel (5 + 2, 5 + 3), drawn with the
    // default black pen.
    EXPECT_EQ(system->ClientPixel(7, 8), clBlack);
}

// A paint box over the whole client area can take a picture by exchanging pixels; one that
// covers less cannot. Either way it is told when the page under it is repainted.
TEST_F(PagesTest, APaintBoxOverTheWholeClientAreaExchangesPixelsAndHearsOfRepaints) {
    Application.CreateForm(pages);
    TPagesForm* form = pages;
    auto* page = form->FindComponent<TPanel>("Page");
    auto* box = form->FindComponent<TPaintBox>("Box");
    int paints = 0;
    box->OnPaint = [&] { ++paints; };
    TBitmap picture, narrow;
    picture.SetSize(40, 30);
    picture.Canvas().Brush.SetColor(clWhite);
    picture.Canvas().Pen.Color = clWhite;
    picture.Canvas().Rectangle(0, 0, 40, 30);
    narrow.SetSize(39, 30);
    EXPECT_FALSE(box->ExchangePixels(picture)) << "the box covers part of the client area";
    // Page and box both get the full 40 x 30 so that an exchange is possible; the two calls
    // together raise OnPaint twice. Inner moves along with the page and now covers 15 to 24.
    page->SetBounds(0, 0, 40, 30);
    box->SetBounds(0, 0, 40, 30);
    EXPECT_EQ(paints, 2);
    EXPECT_FALSE(box->ExchangePixels(narrow));
    // Gets the repaints from the moves out of the way, so the count below grows by the exchange
    // alone.
    Application.ProcessMessages();
    const int presented = system->PresentCount();
    ASSERT_TRUE(box->ExchangePixels(picture));
    const TBitmap& client = form->ClientPicture();
    EXPECT_EQ(PixelOf(client, 20, 20), clWhite);
    EXPECT_EQ(PixelOf(picture, 20, 20), kInner) << "the picture holds what the window showed";
    EXPECT_EQ(PixelOf(picture, 2, 2), kPage);
    Application.ProcessMessages();
    EXPECT_EQ(system->PresentCount(), presented + 1);
    EXPECT_EQ(system->ClientPixel(39, 29), clWhite);
    page->Hide();
    EXPECT_EQ(paints, 2) << "a hidden box is not told";
    EXPECT_FALSE(box->ExchangePixels(picture));
}

TEST_F(PagesTest, AnImageShowsItsPictureUnscaledFromTheTopLeftWithThePageAroundIt) {
    TBitmap picture;
    picture.SetSize(50, 10);  // wider than the page, lower than it
    picture.Canvas().Brush.SetColor(RGB(0, 0, 255));
    picture.Canvas().Pen.Color = RGB(0, 0, 255);
    picture.Canvas().Rectangle(0, 0, 50, 10);
    picture.Canvas().Pen.Color = RGB(0, 255, 0);
    picture.Canvas().Brush.SetColor(RGB(0, 255, 0));
    // Green starts at column 39, the last one that fits. Were the picture scaled from 50 to 40
    // columns, green would start near column 31 and pixel (38, 9) would not be blue.
    picture.Canvas().Rectangle(39, 0, 50, 10);
    const TTempDir folder;
    const std::string path = folder.Path() + "/picture.bmp";
    bmptest::WriteFile(path, bmptest::Bmp24(picture));

    Application.CreateForm(pages);
    TPagesForm* form = pages;
    auto* image = form->FindComponent<TImage>("Img");
    image->Picture.LoadFromFile(path);
    form->FindComponent<TPanel>("Other")->Show();
    const TBitmap& client = form->ClientPicture();
    EXPECT_EQ(PixelOf(client, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(client, 38, 9), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(client, 39, 9), RGB(0, 255, 0));  // column 39 of 50: clipped after it
    EXPECT_EQ(PixelOf(client, 0, 10), kPage);           // below the picture: the page colour
    EXPECT_EQ(PixelOf(client, 39, 29), kPage);

    // A missing file raises the loader's error and keeps the picture.
    EXPECT_THROW(image->Picture.LoadFromFile(folder.Path() + "/no such.bmp"), EFOpenError);
    EXPECT_EQ(image->Picture.Bitmap().Width(), 50);
}

TEST_F(FormTest, ALayoutNamingAMissingParentIsRefused) {
    TFormLayout layout = TRecordingForm::SmallLayout();
    layout.Controls = {{"Box", TControlKind::PaintBox, "Nowhere", 0, 0, 1, 1}};
    try {
        TForm form(nullptr, layout);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message has to quote the missing parent, so whoever wrote the layout can find the
        // entry.
        EXPECT_NE(std::string(e.what()).find("\"Nowhere\""), std::string::npos) << e.what();
    }
}

TEST_F(PagesTest, HeadlessClientSavesAsPng) {
    Application.CreateForm(pages);
    Application.ProcessMessages();
    const TTempDir folder;
    const std::string path = folder.Path() + "/client.png";
    system->SaveClientPng(path);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char header[24] = {};
    ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG");
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type; width follows
    // at bytes 16 to 19 and height at 20 to 23, high byte first. Sizes below 256 therefore sit in
    // the last byte of each.
    EXPECT_EQ(header[19], 40);  // width in the header
    EXPECT_EQ(header[23], 30);
    EXPECT_THROW(system->SaveClientPng("/nonexistent/dir/x.png"), std::runtime_error);
}
