// Internal to the engine: the places of a literal term in every case and identifier style,
// each carrying the replacement in the shape found there.
#pragma once

#include "search/term_places.h"

// Places of `text` in any style (see case_styles.h); places whose shape fits no style are
// not taken but counted in `mixed_case`.
term_places find_case_variants(const terms_setting& setting, const std::string& text,
                               const window_source& windows, size_t room);
