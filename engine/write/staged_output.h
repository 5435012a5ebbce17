// The output a writer has staged and not yet committed, for the finishing step, which
// makes the outputs of a round durable together and hands old files to the undo journal.
#pragma once

#include "write/dispose.h"

class file_replacement;

// nullptr before a successful stage and after the commit. With digest_output set, its
// digest() is the output's.
file_replacement* staged_output(dispose& writer);
