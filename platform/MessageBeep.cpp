#include "MessageBeep.h"

#include <cstdio>

#include "Backend.h"
#include "Exceptions.h"

void MessageBeep(unsigned /*type*/, const std::string& causeUtf8) {
    std::fprintf(stderr, "zanbolo: %s\n", VisibleNuls(causeUtf8).c_str());
    if (HaveBackends()) AudioBackend().Beep();
}
