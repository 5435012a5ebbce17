// Internal to the engine: several rules searched together over one loaded file.
#pragma once

#include "search/file_search.h"

// Searches every rule of the row (`record.row.rules`) over the original bytes of `buffer`
// and merges their places into one list: places are taken from the start of the file on,
// the earliest place first; of places that begin at the same byte the first rule's is
// taken; a place that begins inside one already taken is left out. Every place taken
// carries the bytes its own rule's operation writes there, so the entry is written as one
// replacement and no rule ever sees another's output. Fills record.found[0],
// record.place_texts and record.place_rules, and sets record.row.opts to the settings of
// that replacement; returns whether any rule matched.
bool search_rule_set(analyze& record, const f_buffer& buffer);
