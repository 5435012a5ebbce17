// Creating, loading and releasing file buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pack.h"

std::shared_ptr<f_buffer> f_create(std::FILE* fp, file_offset length);
file_offset f_attach_name(f_buffer* buffer, const std::string& path);
int32_t f_load(f_buffer* buffer);
extern "C" void f_destroy(f_buffer* buffer);
// Whether the buffer's bytes can no longer be trusted: it maps a file that shrank while it
// was mapped, and the lost part reads as zeros.
bool f_damaged(const f_buffer& buffer);
