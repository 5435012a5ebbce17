// The settings of a plain text replacement, as a confirmed settings dialog leaves them.
#pragma once

#include <string>

#include "options.h"

// Replaces every `find` in the whole of a text file with Unix line endings by `replacement`.
inline options replace_options(const std::string& find, const std::string& replacement) {
    options opts;
    opts.text_type = text_type_choice::ordinary;
    opts.terms[0].text = find;
    opts.position = position_choice::entire;
    opts.operates = operation_choice::replace;
    opts.replace_text = replacement;
    opts.file_format = file_format_choice::text;
    opts.line_format = line_format_choice::unix_lf;
    return opts;
}
