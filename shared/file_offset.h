// The one type for a position in a file or a file's length, everywhere: the engine's
// ranges and lengths, the result entries, the settings' positions, the viewer, the command
// and its reports. 64 bits, so files of any size the system can hold are addressed.
#pragma once

#include <cstdint>

using file_offset = int64_t;

// The longest file the engine takes: what one process can hold in its address space at
// once (128 TiB on 64-bit Linux; less on a 32-bit build). Anything longer is "too large".
constexpr file_offset largest_file_length =
    sizeof(void*) >= 8 ? file_offset{1} << 47 : file_offset{INT32_MAX};
