// Text through SDL_ttf, in a Japanese outline font found through fontconfig; a build that
// brings its own font file (the browser's, which has no fontconfig) names it in
// ZANBOLO_FONT_FILE.
#include <SDL.h>
#include <SDL_ttf.h>
#ifndef ZANBOLO_FONT_FILE
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "MediaCodecs.h"

namespace media {
namespace {

constexpr const char* FontPackage = "fonts-ipafont-gothic";

#ifdef ZANBOLO_FONT_FILE
std::string FindJapaneseFont() { return ZANBOLO_FONT_FILE; }
void EndFontSearch() {}
#else
constexpr const char* PreferredFamily = "IPAPGothic";

std::string FontFileOf(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return {};
    return reinterpret_cast<const char*>(file);
}

bool IsJapaneseOutline(FcPattern* font) {
    FcBool outline = FcFalse;
    FcLangSet* langs = nullptr;
    return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
           FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
           FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// The proportional IPA gothic if installed, otherwise the best outline font that covers
// Japanese; empty when there is none.
std::string FindJapaneseFont() {
    if (!FcInit()) return {};
    std::string found;
    for (bool byFamily : {true, false}) {
        FcPattern* pattern = FcPatternCreate();
        if (byFamily)
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(PreferredFamily));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcChar8* family = nullptr;
            const bool preferred =
                FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                std::string(reinterpret_cast<const char*>(family)) == PreferredFamily;
            if ((preferred || !byFamily) && IsJapaneseOutline(match)) found = FontFileOf(match);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        if (!found.empty()) break;
    }
    return found;
}

void EndFontSearch() { FcFini(); }  // nothing else in the program uses fontconfig
#endif

class TFontSet {
public:
    ~TFontSet() {
        for (auto& entry : FFonts) TTF_CloseFont(entry.second);
        if (FStarted) TTF_Quit();
        if (FAhead.valid()) {
            FAhead.wait();
            FSearched = true;
        }
        if (FSearched) EndFontSearch();
    }

    // The search runs on a thread of its own until the first text takes what it found.
    void SearchAhead() {
        if (!FSearched && !FAhead.valid())
            FAhead = std::async(std::launch::async, FindJapaneseFont);
    }

    const std::string& File() {
        if (FFile.empty()) {
            FSearched = true;
            FFile = FAhead.valid() ? FAhead.get() : FindJapaneseFont();
            if (FFile.empty())
                throw std::runtime_error(
                    "No Japanese outline font is installed; install the Debian package " +
                    std::string(FontPackage));
        }
        return FFile;
    }

    // The font whose character cell is `height` pixels tall, with the style set.
    TTF_Font* Get(const TTextStyle& style) {
        const int styleBits = (style.Bold ? TTF_STYLE_BOLD : 0) |
                              (style.Italic ? TTF_STYLE_ITALIC : 0) |
                              (style.Underline ? TTF_STYLE_UNDERLINE : 0) |
                              (style.StrikeOut ? TTF_STYLE_STRIKETHROUGH : 0);
        const auto key = std::make_pair(style.CellHeight, styleBits);
        auto found = FFonts.find(key);
        if (found != FFonts.end()) return found->second;
        if (!FStarted) {
            if (TTF_Init() != 0)
                throw std::runtime_error(std::string("Cannot start SDL_ttf: ") + TTF_GetError());
            FStarted = true;
        }
        TTF_Font* font = TTF_OpenFont(File().c_str(), style.CellHeight);
        if (!font)
            throw std::runtime_error("Cannot open the font " + FFile + ": " + TTF_GetError());
        // The IPA fonts have a cell height equal to the point size; scale any other face so
        // that its cell is the height asked for.
        const int cell = TTF_FontHeight(font);
        if (cell > 0 && cell != style.CellHeight)
            TTF_SetFontSize(font, std::max(1, style.CellHeight * style.CellHeight / cell));
        TTF_SetFontStyle(font, styleBits);
        FFonts.emplace(key, font);
        return font;
    }

private:
    bool FStarted = false;
    bool FSearched = false;
    std::string FFile;
    std::future<std::string> FAhead;
    std::map<std::pair<int, int>, TTF_Font*> FFonts;
};

TFontSet& Fonts() {
    static TFontSet fonts;
    return fonts;
}

// How far the tallest glyph rises above the ascent: SDL_ttf makes its surface that much
// taller at the top, which moves the character cell down.
int RiseAboveAscent(TTF_Font* font, const std::string& utf8) {
    const int ascent = TTF_FontAscent(font);
    int rise = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        Uint32 code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        int minx, maxx, miny, maxy, advance;
        if (TTF_GlyphMetrics32(font, code, &minx, &maxx, &miny, &maxy, &advance) == 0)
            rise = std::max(rise, maxy - ascent);
    }
    return rise;
}

// SDL_ttf takes C strings: a NUL would end the text there, so it shows as U+FFFD, as a
// byte that is not text does.
std::string WithoutNuls(std::string utf8) {
    for (size_t pos = utf8.find('\0'); pos != std::string::npos; pos = utf8.find('\0', pos))
        utf8.replace(pos, 1, "\xEF\xBF\xBD");
    return utf8;
}

int Measure(TTF_Font* font, const std::string& utf8) {
    int width = 0, height = 0;
    if (!utf8.empty() && TTF_SizeUTF8(font, utf8.c_str(), &width, &height) != 0)
        throw std::runtime_error(std::string("Cannot measure text: ") + TTF_GetError());
    return width;
}

}  // namespace

void StartFontSearch() {
#ifndef ZANBOLO_FONT_FILE
    Fonts().SearchAhead();
#endif
}

int MeasureText(const std::string& utf8, const TTextStyle& style) {
    return Measure(Fonts().Get(style), WithoutNuls(utf8));
}

TTextImage RenderText(const std::string& text, const TTextStyle& style) {
    TTF_Font* font = Fonts().Get(style);
    TTextImage image;
    image.CellHeight = style.CellHeight;
    const std::string utf8 = WithoutNuls(text);
    image.Advance = Measure(font, utf8);
    // Text that takes no room draws nothing; SDL_ttf would refuse to render it.
    if (image.Advance == 0) return image;
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) throw std::runtime_error(std::string("Cannot render text: ") + TTF_GetError());
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface) throw std::runtime_error(std::string("Cannot convert text: ") + SDL_GetError());
    image.Width = surface->w;
    image.Height = surface->h;
    image.Top = -RiseAboveAscent(font, utf8);
    image.Coverage.resize(size_t(surface->w) * surface->h);
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + size_t(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            image.Coverage[size_t(y) * surface->w + x] = Uint8(row[x] >> 24);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return image;
}

}  // namespace media
