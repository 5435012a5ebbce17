// Releasing file buffers, and giving back the pages a reader has gone past.
#pragma once

#include "pack.h"
#include "scanlib_export.h"

// Releases the buffer's bytes once; later calls on the same record do nothing.
extern "C" SCANLIB_API void f_destroy(f_buffer* buffer);

// For a host reading a file buffer's bytes from start to end (the viewer's row index):
// the reader has reached `position`, so a mapped file's pages far enough behind it go
// back to the system and a huge file never stays resident whole. A page read again later
// comes back from the file. Does nothing for bytes on the heap.
SCANLIB_API void f_release_behind(const char* position);
