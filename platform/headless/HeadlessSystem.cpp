#include "HeadlessSystem.h"

std::unique_ptr<THeadlessSystem> CreateHeadlessSystem() { return std::make_unique<THeadlessSystem>(); }
