// Checking a pattern before a job runs, for hosts that take patterns from the user.
#pragma once

#include <string>

#include "scanlib_export.h"

// "" when `pattern` compiles, else PCRE2's message and where it found the fault:
// "missing closing parenthesis at offset 4".
SCANLIB_API std::string pattern_error(const std::string& pattern);
