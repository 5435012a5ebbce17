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
