#include "Tell.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

TTellListener gListener;

}  // namespace

void Tell(const std::string& line) noexcept {
    try {
        std::lock_guard<std::mutex> lock(Lock());
        if (gListener) {
            gListener(line);
            return;
        }
        // One write for the whole line, so that it comes out whole beside other writers.
        const std::string text = "zanbolo: " + line + "\n";
        if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size()) std::clearerr(stderr);
    } catch (...) {
        // Out of memory or a listener that failed: the line is lost, the game goes on.
    }
}

TTellListener SetTellListener(TTellListener listener) {
    std::lock_guard<std::mutex> lock(Lock());
    std::swap(gListener, listener);
    return listener;
}
