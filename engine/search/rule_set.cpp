// Several rules in one pass over a file: each rule's places, merged left to right.
#include "search/rule_set.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Asearch.h"
#include "search/replacement_text.h"
#include "search/term_chain.h"
#include "write/hit_ranges.h"

namespace {

struct ruled_place {
    file_offset begin;
    file_offset end;
    int32_t rule;
    std::string bytes;  // what the rule writes over [begin, end)
};

// The place of `hit` as a replacement of its bytes: an insertion keeps what it was found
// at, a deletion leaves zero bytes (Fill) or nothing. Insert Before stands on the first
// byte only, as the writer puts it, so a place that begins inside still gets its own.
ruled_place as_replacement(const _pack& rule, const f_buffer& buffer, const hit_range& hit, int32_t index) {
    const options& opts = rule.opts;
    const char* data = buffer.data;
    switch (opts.operates) {
    case operation_choice::replace:
        return {hit.begin, hit.end, index, text_at_place(rule, hit.begin, opts.replace_text)};
    case operation_choice::insert:
        if (opts.insert_option == insert_choice::after)
            return {hit.begin, hit.end, index,
                    std::string(data + hit.begin, data + hit.end) + text_at_place(rule, hit.begin, opts.insert_text)};
        return {hit.begin, hit.begin + 1, index, text_at_place(rule, hit.begin, opts.insert_text) + data[hit.begin]};
    default:
        if (opts.delete_option == delete_choice::fill)
            return {hit.begin, hit.end, index, std::string(static_cast<size_t>(hit.end - hit.begin), '\0')};
        return {hit.begin, hit.end, index, {}};
    }
}

// The places one rule would write, in the order and with the overlaps the writer allows
// for a single rule, as replacements.
void add_rule_places(analyze& one, const f_buffer& buffer, int32_t index, std::vector<ruled_place>& places) {
    _pack rule;
    rule.opts = one.row.opts;
    for (int t = 0; t < 3; ++t)
        for (const auto& [begin, end] : one.found[t]) {
            rule.begins[t].push_back(begin);
            rule.ends[t].push_back(end);
        }
    rule.place_texts = std::move(one.place_texts);
    for (const hit_range& hit : sorted_hits(rule, buffer.length))
        places.push_back(as_replacement(rule, buffer, hit, index));
}

}  // namespace

bool search_rule_set(analyze& record, const f_buffer& buffer) {
    const std::vector<options>& rules = *record.row.rules;
    std::vector<ruled_place> places;
    for (size_t r = 0; r < rules.size(); ++r) {
        asynchronous();
        analyze one;
        one.row.path = record.row.path;
        one.row.opts = rules[r];
        one.job = record.job;
        one.fd = record.fd;
        one.text = record.text;
        one.place_room = record.place_room - static_cast<int64_t>(places.size());
        if (chain_over_file(one, buffer)) add_rule_places(one, buffer, static_cast<int32_t>(r), places);
    }
    // Gathered rule by rule: a stable sort by begin keeps the first rule first at one byte.
    std::stable_sort(places.begin(), places.end(),
                     [](const ruled_place& a, const ruled_place& b) { return a.begin < b.begin; });

    std::vector<std::pair<file_offset, file_offset>>& taken = record.found[0];
    file_offset free_from = 0;
    for (ruled_place& place : places) {
        if (place.begin < free_from) continue;
        taken.emplace_back(place.begin, place.end);
        record.place_texts.emplace_back(place.begin, std::move(place.bytes));
        record.place_rules.push_back(place.rule);
        free_from = place.end;
    }
    options merged = rules.empty() ? options{} : rules.front();
    merged.operates = operation_choice::replace;
    merged.replace_text.clear();
    record.row.opts = merged;
    return !taken.empty();
}
