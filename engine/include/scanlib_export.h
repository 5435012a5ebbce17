// The engine library is built with hidden visibility: only what this macro marks leaves
// libscanlib.so. Hosts see the same declarations and link against those names.
#pragma once

#define SCANLIB_API __attribute__((visibility("default")))
