/*
 * Passes text and separator unchanged to SjisSplit and returns its list.
 */
#include "MivoUtility.h"

#include "ShiftJis.h"

TStringDynArray Split(const std::string& text, const std::string& separator) {
    return SjisSplit(text, separator);
}
