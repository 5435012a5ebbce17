// Finding one term's places: literal bytes, kinds of text, and terms matched by PCRE2
// (patterns, switches, UTF-16 files).
#include "search/term_places.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "search/byte_scanners.h"
#include "search/case_variants.h"
#include "input/read_scratch.h"
#include "search/long_literal.h"
#include "search/pattern_term.h"
#include "search/replacement_text.h"
#include "option_choices.h"
#include "text/decoded_text.h"
#include "text/text_detect.h"

namespace {

using range_scanner = void (*)(const char*, file_offset, scan::capped_list<irange>&);

// The recogniser a particular term names; null for a name that is none of them.
range_scanner scanner_named(const std::string& name) {
    const std::optional<text_kind> kind = text_kind_from_display(name);
    if (!kind) return nullptr;
    switch (*kind) {
    case text_kind::numerical: return scan::find_numbers;
    case text_kind::www_address: return scan::find_www;
    case text_kind::ip_address: return scan::find_ip;
    }
    return nullptr;
}

// The operation's text as typed; null for Delete, which writes no text.
const std::string* operation_text(const options& opts) {
    if (opts.operates == operation_choice::replace) return &opts.replace_text;
    if (opts.operates == operation_choice::insert) return &opts.insert_text;
    return nullptr;
}

// `text` (UTF-8) as the file's bytes: encoded into a decoded file's encoding (which throws
// cannot_encode when it lacks a character), else as encoded_for makes it.
std::string file_bytes_of(const terms_setting& setting, const std::string& text) {
    if (setting.file.decoded) return setting.file.decoded->codec().encode(text);
    return encoded_for(text, setting.file.form);
}

// A pattern's text with its groups filled in, as the file's bytes: expanded in UTF-16
// already for a UTF-16 file, encoded from the UTF-8 it expands to for a decoded one.
std::string expanded_text(const terms_setting& setting, const replacement_template& expansion, const char* bytes,
                          const std::vector<byte_span>& groups) {
    std::string expanded = expansion.expand(bytes, groups);
    return setting.file.decoded ? setting.file.decoded->codec().encode(expanded) : expanded;
}

// The windows without the byte-order mark, so that a term never finds (or replaces) part
// of it: a UTF-16 mark always, a UTF-8 mark for patterns (a literal finds the mark only
// when it is asked for). In a UTF-16 file every window starts on a whole code unit.
window_source text_windows(const terms_setting& setting, const window_source& windows) {
    if (setting.file.decoded) return windows;  // its text begins after the mark
    const bool wide = is_utf16(setting.file.form);
    const bool skip_mark = wide || setting.opts.text_type == text_type_choice::pattern;
    const int32_t mark = skip_mark ? setting.file.mark_length : 0;
    if (mark == 0 && !wide) return windows;
    return [&windows, mark, wide](const std::function<void(const search_window&)>& visit) {
        windows([&](const search_window& window) {
            search_window cut = window;
            file_offset drop = std::max<file_offset>(mark - window.offset, 0);
            if (wide && (window.offset + drop) % 2 != 0) ++drop;
            if (drop >= cut.length) return;
            cut.offset += drop;
            cut.bytes += drop;
            cut.length -= drop;
            visit(cut);
        });
    };
}

// A kind of text in a UTF-16 file: the recogniser reads each code unit as one byte (units
// beyond ASCII as a byte that is no digit, letter or punctuation) and its ranges are
// mapped back to the units' bytes.
template <typename Add>
void find_kind_in_units(range_scanner scanner, const search_window& window, text_form form,
                        size_t room, const Add& add) {
    std::string narrow(static_cast<size_t>(window.length / 2), '\0');
    for (size_t u = 0; u < narrow.size(); ++u) {
        const char16_t unit = unit_at(window.bytes + 2 * u, form);
        narrow[u] = static_cast<char>(unit < 0x80 ? unit : 0x80);
    }
    scan::capped_list<irange> ranges;
    ranges.reset(room);
    scanner(narrow.data(), static_cast<file_offset>(narrow.size()), ranges);
    for (const irange& r : ranges) add(window.offset + 2 * r.begin, window.offset + 2 * r.end);
}

term_places find_kind(const terms_setting& setting, range_scanner scanner,
                      const std::string& place_text, const window_source& windows, size_t room) {
    term_places places(room, setting.consumer);
    const auto add = [&](file_offset begin, file_offset end) {
        places.add(begin, end, setting.place_texts, place_text);
    };
    scan::capped_list<irange> ranges;
    windows([&](const search_window& window) {
        if (is_utf16(setting.file.form)) {
            find_kind_in_units(scanner, window, setting.file.form, places.room_left(), add);
            return;
        }
        ranges.reset(places.room_left());
        scanner(window.bytes, window.length, ranges);
        for (const irange& r : ranges) add(window.offset + r.begin, window.offset + r.end);
    });
    return places;
}

// A window of a mapped file is read in blocks of the worker's scratch size (or twice the
// term, if longer), into the scratch block itself: no fresh pages per file.
constexpr file_offset read_block = static_cast<file_offset>(read_scratch::largest_kept);

// Reads `count` bytes of the file at `at`; false when the file ends first or cannot be read.
bool read_exactly(int fd, char* into, file_offset count, file_offset at) {
    while (count > 0) {
        const ssize_t got = ::pread(fd, into, static_cast<size_t>(count), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        at += got;
        count -= got;
    }
    return true;
}

// The places of `text` (length n) in a window of a mapped file, found by reading it
// in blocks rather than through the mapping: bringing mapped pages in costs several times
// what reading them does (0.75 s against 0.25 s per GiB on the build machine). Each block
// starts where the last one's search could go on (after its last place, or n - 1 bytes
// before its end), so the places are those of one pass left to right. Should the file end
// early, the rest of the window is searched through the mapping, whose lost pages then
// mark the buffer damaged as ever. Calls `add` with each place's offset in the window.
template <class Add>
void find_bytes_by_reading(const search_window& window, const std::string& text, size_t room,
                           scan::capped_list<file_offset>& starts, const Add& add) {
    const auto n = static_cast<file_offset>(text.size());
    const file_offset block = std::max(read_block, 2 * n);
    std::unique_ptr<char[]> own;
    char* const bytes_at = read_scratch::piece_block(static_cast<size_t>(block), own);
    if (!bytes_at) throw std::bad_alloc();
    file_offset from = 0;
    while (from + n <= window.length) {
        const file_offset count = std::min(block, window.length - from);
        if (!read_exactly(window.fd, bytes_at, count, window.offset + from)) {
            starts.reset(room);
            scan::find_literal(window.bytes + from, window.length - from, text.data(), static_cast<int32_t>(n), starts);
            for (file_offset s : starts) add(from + s);
            return;
        }
        starts.reset(room);
        scan::find_literal(bytes_at, count, text.data(), static_cast<int32_t>(n), starts);
        file_offset resume = from + count - (n - 1);
        for (file_offset s : starts) {
            add(from + s);
            resume = std::max(resume, from + s + n);
        }
        if (from + count == window.length) return;
        from = resume;
        asynchronous();
    }
}

term_places find_bytes(const terms_setting& setting, const std::string& text,
                       const std::string& place_text, const window_source& windows, size_t room) {
    term_places places(room, setting.consumer);
    const auto pattern_length = static_cast<int32_t>(text.size());
    scan::capped_list<file_offset> starts;
    const auto visit = [&](const search_window& window) {
        const auto add = [&](file_offset s) {
            places.add(window.offset + s, window.offset + s + pattern_length, setting.place_texts,
                       place_text);
        };
        if (window.fd >= 0) {
            find_bytes_by_reading(window, text, places.room_left(), starts, add);
            return;
        }
        starts.reset(places.room_left());
        scan::find_literal(window.bytes, window.length, text.data(), pattern_length, starts);
        for (file_offset s : starts) add(s);
    };
    windows(std::ref(visit));  // by reference: the visitor is not copied onto the heap per file
    return places;
}

term_places find_long_literal(const terms_setting& setting, std::u16string units,
                              const std::string& place_text, const window_source& windows, size_t room) {
    const options& opts = setting.opts;
    const long_literal term(std::move(units), opts.ignore_case, opts.whole_word, setting.file.form);
    term_places places(room, setting.consumer);
    windows([&](const search_window& window) {
        term.each_place(window.bytes, window.length, [&](file_offset begin, file_offset end) {
            places.add(window.offset + begin, window.offset + end, setting.place_texts, place_text);
        });
    });
    return places;
}

term_places find_matches(const terms_setting& setting, const std::string& text,
                         const std::string& place_text, const window_source& windows, size_t room) {
    const options& opts = setting.opts;
    const bool pattern = opts.text_type == text_type_choice::pattern;
    const std::shared_ptr<const compiled_term> term = compile_term(
        {text, !pattern, opts.ignore_case, opts.whole_word, setting.file.form});

    // Only a pattern's groups (and case changes) make the text differ from place to place.
    std::optional<replacement_template> expansion;
    const std::string* typed = operation_text(opts);
    if (setting.place_texts && pattern && typed && expands_per_match(*typed))
        expansion.emplace(*typed, *term, setting.file.form);

    term_places places(room, setting.consumer);
    windows([&](const search_window& window) {
        term->each_match(window.bytes, window.length, [&](const std::vector<byte_span>& groups) {
            places.add(window.offset + groups[0].begin, window.offset + groups[0].end,
                       setting.place_texts,
                       expansion ? expanded_text(setting, *expansion, window.bytes, groups) : place_text);
        });
    });
    return places;
}

}  // namespace

terms_setting setting_for(const options& opts, file_text_form file) {
    terms_setting setting{opts, file};
    const std::string* typed = operation_text(opts);
    setting.place_texts =
        typed && (is_utf16(file.form) || file.decoded || preserves_case(opts) ||
                  (opts.text_type == text_type_choice::pattern && expands_per_match(*typed)));
    return setting;
}

bool finds_plain_bytes(const options& opts) {
    return opts.text_type == text_type_choice::ordinary && !opts.ignore_case && !opts.whole_word &&
           !opts.preserve_case;
}

bool preserves_case(const options& opts) {
    return opts.preserve_case && opts.text_type == text_type_choice::ordinary;
}

term_places find_term(const terms_setting& setting, const std::string& text,
                      const window_source& all_windows, int64_t room) {
    if (text.empty()) return {};
    // Decoded text is UTF-8 with a marker byte for what did not decode: a term that is no
    // UTF-8 text could only find (part of) a marker.
    if (setting.file.decoded && setting.opts.text_type == text_type_choice::ordinary && !is_utf8(text)) return {};
    const size_t places_room = static_cast<size_t>(std::max<int64_t>(room, 0));
    const options& opts = setting.opts;
    const window_source windows = text_windows(setting, all_windows);
    // The same bytes at every place, when places carry their text at all.
    const std::string* typed = operation_text(opts);
    const std::string place_text =
        setting.place_texts && typed ? file_bytes_of(setting, *typed) : std::string();

    if (opts.text_type == text_type_choice::particular) {
        const range_scanner scanner = scanner_named(text);
        return scanner ? find_kind(setting, scanner, place_text, windows, places_room) : term_places{};
    }
    if (preserves_case(opts)) return find_case_variants(setting, text, windows, places_room);
    if (finds_plain_bytes(opts) && !is_utf16(setting.file.form)) return find_bytes(setting, text, place_text, windows, places_room);
    if (opts.text_type == text_type_choice::ordinary) {
        std::u16string units = literal_units(text, setting.file.form);
        if (units.size() > long_literal_units)
            return find_long_literal(setting, std::move(units), place_text, windows, places_room);
    }
    return find_matches(setting, text, place_text, windows, places_room);
}
