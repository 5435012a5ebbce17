// Internal to the engine: the output of an entry in pieces, as the writer makes it
// (preview_output, Output_preview.h).
#pragma once

#include <cstddef>
#include <functional>

#include "Output_preview.h"
