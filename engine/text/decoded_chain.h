// Searching a file decoded from another encoding: its windows are turned into windows of
// the decoded text, and the places found there back into the file's byte offsets.
#pragma once

#include "search/term_chain.h"

using term_chain_runner = bool (*)(analyze& record, const window_source& windows);

// Runs `chain` over the decoded text of the windows of record.text.decoded's file, then
// turns every found place (and every place's text's begin) into file offsets.
bool run_decoded_chain(analyze& record, const window_source& windows, term_chain_runner chain);
