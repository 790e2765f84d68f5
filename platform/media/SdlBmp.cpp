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
    TDecodedImage image;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGR24, 0);
    SDL_FreeSurface(loaded);
    if (!converted) throw std::runtime_error(SDL_GetError());
    image.Width = converted->w;
    image.Height = converted->h;
    const size_t rowBytes = size_t(converted->w) * 3;
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    image.Bgr.resize(stride * converted->h);
    SDL_LockSurface(converted);
    for (int y = 0; y < converted->h; ++y)
        std::memcpy(image.Bgr.data() + y * stride,
                    static_cast<const uint8_t*>(converted->pixels) + size_t(y) * converted->pitch,
                    rowBytes);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return image;
}

}  // namespace media
