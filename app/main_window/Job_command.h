// The gravelkin command line that does the window's job, for "Copy as Command".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Save_folder.h"
#include "options.h"

// `text` as one word of a POSIX shell: as it is when it holds only characters no shell
// reads specially, else in single quotes (a quote inside written '\'').
std::string ShellQuoted(const std::string& text);

// The options that make gravelkin search and change as `rule` does, or nothing when
// options cannot say it (a term or text holding a zero byte, a linked term left empty,
// a window or block that ends before it begins, skipped bytes without More or Less, a
// choice no option names); a recipe says it then.
std::optional<std::vector<std::string>> RuleArguments(const options& rule);

// The options that write where `folder` says: --documents, -i, or -o FOLDER.
std::vector<std::string> OutputArguments(const SaveFolder& folder);

// "gravelkin ARG..." with every argument quoted for the shell. Copies into a folder are
// written at their absolute paths below it, as the window writes them, which gravelkin
// does for files below its current folder: such a command starts with "cd / && ".
std::string CommandLine(const std::vector<std::string>& args, const SaveFolder& folder);
