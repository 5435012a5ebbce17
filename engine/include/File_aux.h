// Releasing file buffers: the one buffer call hosts make.
#pragma once

#include "pack.h"
#include "scanlib_export.h"

// Releases the buffer's bytes once; later calls on the same record do nothing.
extern "C" SCANLIB_API void f_destroy(f_buffer* buffer);
