#include "MivoUtility.h"

#include "ShiftJis.h"

TStringDynArray Split(const std::string& text, const std::string& separator) {
    return SjisSplit(text, separator);
}

std::string LeftCopy(const std::string& text, int n) {
    return n <= 0 ? std::string() : text.substr(0, static_cast<size_t>(n));
}
