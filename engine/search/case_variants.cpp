// Finding a literal term in every case and identifier style.
#include "search/case_variants.h"

#include "search/case_forcing.h"
#include "search/case_styles.h"
#include "search/pattern_term.h"

// Finds the identifier words of `text`, compiles one caseless pattern that matches them joined in
// any shape, and records each match in places whose room is `room`; a term with no words returns
// at once, which also keeps words.size() - 1 from wrapping. Each match's word and separator groups
// are decoded to UTF-8 into buffers reused from match to match, and in_found_shape writes the
// replacement or insertion text in that shape, or the term itself when the operation types none. A
// match whose shape fits no style is only counted in mixed_case. Any other is added at the
// window's offset plus group 0's span, carrying the encoded shaped text only when text was typed.
term_places find_case_variants(const terms_setting& setting, const std::string& text,
                               const window_source& windows, size_t room) {
    term_places places;
    places.room = room;
    const std::vector<std::string> words = identifier_words(text);
    if (words.empty()) return places;
    const options& opts = setting.opts;
    const text_form form = setting.file.form;
    const std::shared_ptr<const compiled_term> term =
        compile_term({any_shape_pattern(words), false, true, opts.whole_word, form});
    const std::string* typed = opts.operates == operation_choice::replace  ? &opts.replace_text
                               : opts.operates == operation_choice::insert ? &opts.insert_text
                                                                           : nullptr;
    std::vector<std::string> found_text(words.size());
    std::vector<std::string_view> found_words(words.size());
    std::vector<std::string_view> separators(words.size() - 1);
    windows([&](const search_window& window) {
        term->each_match(window.bytes, window.length, [&](const std::vector<byte_span>& groups) {
            const auto text_of = [&](size_t group) {
                const byte_span span = groups[group];
                return utf8_text_of(window.bytes + span.begin, static_cast<size_t>(span.end - span.begin), form);
            };
            std::vector<std::string> separator_text(separators.size());
            for (size_t k = 0; k < words.size(); ++k) {
                found_text[k] = text_of(2 * k + 1);
                found_words[k] = found_text[k];
                if (k + 1 < words.size()) {
                    separator_text[k] = text_of(2 * k + 2);
                    separators[k] = separator_text[k];
                }
            }
            const std::optional<std::string> shaped = in_found_shape(found_words, separators, typed ? *typed : text);
            if (!shaped) {
                ++places.mixed_case;
                return;
            }
            places.add(window.offset + groups[0].begin, window.offset + groups[0].end, setting.place_texts,
                       typed ? encoded_for(*shaped, form) : std::string());
        });
    });
    return places;
}
