/*
 * Holds the process's one system and one audio backend; SetBackends takes ownership of both, and
 * the accessors lend references, throwing logic_error while the one asked for is unset.
 */
#include "Backend.h"

#include <stdexcept>

namespace {
std::unique_ptr<TSystemBackend> gSystem;
std::unique_ptr<TAudioBackend> gAudio;
}  // namespace

TSystemBackend& SystemBackend() {
    if (!gSystem) throw std::logic_error("no system backend set");
    return *gSystem;
}

TAudioBackend& AudioBackend() {
    if (!gAudio) throw std::logic_error("no audio backend set");
    return *gAudio;
}

void SetBackends(std::unique_ptr<TSystemBackend> system, std::unique_ptr<TAudioBackend> audio) {
    // The old audio backend is destroyed before the old system backend.
    gAudio = std::move(audio);
    gSystem = std::move(system);
}

bool HaveBackends() { return gSystem && gAudio; }
