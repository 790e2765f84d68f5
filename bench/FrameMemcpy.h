// The baseline of the drawing benchmarks: a memcpy of one 500 x 400 frame of 24-bit pixels.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void Memcpy(benchmark::State& state) {
    constexpr size_t frameBytes = 500 * 400 * 3;
    std::vector<uint8_t> from(frameBytes, 1), to(frameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), frameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
