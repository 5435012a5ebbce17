// The window's "replace anyway?" question after finishing over the input files.
#pragma once

#include <string>
#include <unordered_map>

#include "Asearch.h"
#include "pack.h"

class QWidget;

// When a finishing left files unreplaced only because they are read-only or their owner or
// extended attributes cannot be kept (`outcomes`), asks whether to replace them anyway.
// Returns those entries of `results` on yes, nothing on no; the caller finishes them again
// with the writers allowed to force.
result_map_type OfferReplaceAnyway(QWidget* owner, const result_map_type& results,
                                   const std::unordered_map<std::string, finish_outcome>& outcomes);
