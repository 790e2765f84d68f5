// Windows bitmap decoding through SDL2's loader. The caller has checked the header first.
#include <SDL.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "MediaCodecs.h"

namespace media {

TDecodedImage DecodeBmp(const uint8_t* data, size_t size) {
    SDL_RWops* stream = SDL_RWFromConstMem(data, int(size));
    if (!stream) throw std::runtime_error(SDL_GetError());
    SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
    if (!loaded) throw std::runtime_error(SDL_GetError());
    // Converted straight into the image's rows, as SDL_ConvertSurfaceFormat converts (a copy
    // that blends nothing), without a converted surface beside them.
    TDecodedImage image;
    image.Width = loaded->w;
    image.Height = loaded->h;
    const size_t stride = (size_t(loaded->w) * 3 + 3) & ~size_t(3);
    image.Bgr.resize(stride * loaded->h);
    SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(
        image.Bgr.data(), loaded->w, loaded->h, 24, int(stride), SDL_PIXELFORMAT_BGR24);
    const bool ok = rows && SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE) == 0 &&
                    SDL_SetColorKey(loaded, SDL_FALSE, 0) == 0 &&
                    SDL_BlitSurface(loaded, nullptr, rows, nullptr) == 0;
    const std::string error = ok ? "" : SDL_GetError();
    SDL_FreeSurface(rows);
    SDL_FreeSurface(loaded);
    if (!ok) throw std::runtime_error(error);
    return image;
}

}  // namespace media
