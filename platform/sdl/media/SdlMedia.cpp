// SDL used as a plain library, with no display: picture decoding and font rendering.
