#include "HeadlessAudio.h"

std::unique_ptr<THeadlessAudio> CreateHeadlessAudio() { return std::make_unique<THeadlessAudio>(); }
