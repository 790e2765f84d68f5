// SDL used as a plain library (no display): picture decoding and font rendering.
#include <SDL.h>
