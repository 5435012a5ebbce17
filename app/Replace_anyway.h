// The window's "replace anyway?" question after finishing over the input files.
#pragma once

#include <functional>

#include "pack.h"

class QWidget;

// When the last finishing left files unreplaced only because they are read-only or their
// owner or extended attributes cannot be kept, asks whether to replace them anyway; on
// yes, calls `finish_again` with just those results while the writers may force it.
void OfferReplaceAnyway(QWidget* owner, const result_map_type& results,
                        const std::function<void(const result_map_type& refused)>& finish_again);
