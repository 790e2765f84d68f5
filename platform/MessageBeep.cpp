/*
 * Tells the cause as text, then beeps when there are backends.
 */
#include "MessageBeep.h"

#include "Backend.h"
#include "Exceptions.h"
#include "Tell.h"

void MessageBeep(unsigned /*type*/, const std::string& causeUtf8) {
    Tell(VisibleNuls(causeUtf8));
    if (HaveBackends()) AudioBackend().Beep();
}
