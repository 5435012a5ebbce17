// glibc iconv conversion descriptors, one per thread and direction, opened on first use.
#pragma once

#include <iconv.h>

#include <string>

// The descriptor from `from` to `to` for this thread, reset to its initial state; (iconv_t)-1
// when iconv knows no such conversion.
iconv_t iconv_handle(const std::string& to, const std::string& from);
