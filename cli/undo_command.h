// gravelkin --undo and --list-undo, and the journal an in-place run keeps for them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command_line.h"

class undo_journal;

// The command line as a shell would take it back: "gravelkin" and each argument, quoted
// where it needs to be.
std::string command_text(const std::vector<std::string>& args);

// Runs --undo or --list-undo; returns the exit status.
int run_undo_command(const cli_request& request);

// Starts the journal of an in-place run; nullptr with `error` set when it cannot be made.
std::shared_ptr<undo_journal> start_cli_journal(const cli_request& request, std::string& error);
