// Small shared types of the platform run-time.
#pragma once

#include <string>
#include <vector>

// A dynamic array of byte strings (Shift-JIS): a line's word list, or a page's lines.
using TStringDynArray = std::vector<std::string>;
