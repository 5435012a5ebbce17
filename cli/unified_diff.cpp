#include "unified_diff.h"

#include "Text_hunks.h"
#include "path_text.h"

namespace {

// A hunk's range: "START,COUNT", where an empty range names the line before it.
std::string range_text(size_t first, size_t count) {
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void put_line(std::string& out, char mark, std::string_view line) {
    out += mark;
    out.append(line);
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

// Every line of a run, each behind the run's mark.
void put_run(std::string& out, const hunk_lines& run, std::string_view side) {
    const char mark = run.kind == hunk_lines::removed ? '-' : run.kind == hunk_lines::added ? '+' : ' ';
    const std::string_view lines = side.substr(run.begin, run.end - run.begin);
    for (size_t start = 0; start < lines.size();) {
        const size_t feed = lines.find('\n', start);
        const size_t end = feed == std::string_view::npos ? lines.size() : feed + 1;
        put_line(out, mark, lines.substr(start, end - start));
        start = end;
    }
}

// A file's header line. A name with a space ends in a tab, as git writes it, since patch
// would otherwise end the name at the space.
std::string header_line(const char* mark, const std::string& name, const std::string& encoding) {
    if (!encoding.empty()) return std::string(mark) + " " + name + "\tencoding " + encoding + "\n";
    return std::string(mark) + " " + name + (name.find(' ') != std::string::npos ? "\t\n" : "\n");
}

}  // namespace

std::string unified_diff(std::string_view before, std::string_view after, const std::string& path,
                         int context, const std::string& encoding) {
    return unified_diff(before, after, path, path, context, encoding);
}

std::string unified_diff(std::string_view before, std::string_view after, const std::string& old_path,
                         const std::string& new_path, int context, const std::string& encoding) {
    if (before == after) return "";
    if (before.find('\0') != std::string_view::npos || after.find('\0') != std::string_view::npos)
        return "Binary files " + diff_name("a", old_path) + " and " + diff_name("b", new_path) + " differ\n";

    std::string out = header_line("---", diff_name("a", old_path), encoding) +
                      header_line("+++", diff_name("b", new_path), encoding);
    for (const text_hunk& hunk : text_hunks(before, after, static_cast<size_t>(context))) {
        out += "@@ -" + range_text(hunk.old_first, hunk.old_count) + " +" +
               range_text(hunk.new_first, hunk.new_count) + " @@\n";
        for (const hunk_lines& run : hunk.runs)
            put_run(out, run, run.kind == hunk_lines::added ? after : before);
    }
    return out;
}
