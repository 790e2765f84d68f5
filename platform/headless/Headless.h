// The headless backends: a virtual clock, scripted input and recorded output, for tests
// and the replay tool. A run is exactly reproducible and takes no real time.
#pragma once

#include <memory>

#include "Backend.h"

class THeadlessSystem;  // HeadlessSystem.h
class THeadlessAudio;   // HeadlessAudio.h

std::unique_ptr<THeadlessSystem> CreateHeadlessSystem();
std::unique_ptr<THeadlessAudio> CreateHeadlessAudio();
