// The system millisecond counter.
#pragma once

#include <cstdint>

// Milliseconds on the backend's clock. The counter wraps at 2^32, so compare readings only
// through ElapsedMs.
uint32_t timeGetTime();

// The time from `since` to `now` on the wrapping counter: the unsigned difference read as
// signed. It stays right across the wrap at 2^32 and past 2^31, for spans under 2^31 ms.
inline int32_t ElapsedMs(uint32_t now, uint32_t since) { return static_cast<int32_t>(now - since); }

// The same clock to the microsecond, for measuring how late work runs. It agrees with
// timeGetTime: uint32_t(timeGetTimeMicroseconds() / 1000) == timeGetTime().
uint64_t timeGetTimeMicroseconds();
