// The term chain: finds each term's hits, drops ordinary hits that collide with earlier
// terms' hits, and decides the And/Or condition.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Asearch.h"
#include "search/term_places.h"
#include "search/term_chain.h"
#include "text/decoded_chain.h"

namespace {

using hit = std::pair<file_offset, file_offset>;

// The bytes covered by kept ordinary hits, as sorted disjoint half-open intervals.
class covered_bytes {
public:
    bool contains(file_offset position) const {
        auto after = std::upper_bound(spans_.begin(), spans_.end(), position,
                                      [](file_offset p, const hit& span) { return p < span.first; });
        return after != spans_.begin() && position < std::prev(after)->second;
    }

    void add(const std::vector<hit>& hits) {
        spans_.insert(spans_.end(), hits.begin(), hits.end());
        std::sort(spans_.begin(), spans_.end());
        std::vector<hit> merged;
        for (const hit& span : spans_) {
            if (!merged.empty() && span.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, span.second);
            else
                merged.push_back(span);
        }
        spans_ = std::move(merged);
    }

private:
    std::vector<hit> spans_;
};

// How many of the three slots the chain uses: B when A links on, C when B does.
int chain_length(const options& opts) {
    auto links_on = [&](int slot) {
        return opts.terms[slot].next_logic == logic_choice::and_next ||
               opts.terms[slot].next_logic == logic_choice::or_next;
    };
    if (!links_on(0)) return 1;
    return links_on(1) ? 3 : 2;
}

// The chain's condition with And binding tighter than Or. Terms from `known` on are not
// searched yet and count as found, which tells whether a match is still possible.
bool condition_holds(const options& opts, int length, const bool found[3], int known) {
    auto term = [&](int i) { return i >= known || found[i]; };
    bool any_group = false;
    bool group = term(0);
    for (int i = 1; i < length; ++i) {
        if (opts.terms[i - 1].next_logic == logic_choice::and_next) {
            group = group && term(i);
        } else {
            any_group = any_group || group;
            group = term(i);
        }
    }
    return any_group || group;
}

// Drops every hit whose first or last byte lies in an earlier term's kept hit (with its
// text); one that only touches or fully encloses such a hit is kept.
void drop_collisions(term_places& places, const covered_bytes& covered) {
    size_t kept = 0;
    for (size_t k = 0; k < places.hits.size(); ++k) {
        const hit h = places.hits[k];
        if (covered.contains(h.first) || covered.contains(h.second - 1)) continue;
        places.hits[kept] = h;
        if (!places.texts.empty() && kept != k) places.texts[kept] = std::move(places.texts[k]);
        ++kept;
    }
    places.hits.resize(kept);
    if (!places.texts.empty()) places.texts.resize(kept);
}

// Sorts the texts by begin and keeps one per begin, the one entered last, as the writer
// keeps one range per begin.
void keep_last_text_per_begin(std::vector<std::pair<file_offset, std::string>>& texts) {
    const auto by_begin = [](const auto& left, const auto& right) { return left.first < right.first; };
    // One term's texts (the most common case) come in order already.
    if (!std::is_sorted(texts.begin(), texts.end(), by_begin)) std::stable_sort(texts.begin(), texts.end(), by_begin);
    size_t kept = 0;
    for (size_t k = 0; k < texts.size(); ++k) {
        if (kept > 0 && texts[kept - 1].first == texts[k].first)
            texts[kept - 1] = std::move(texts[k]);
        else if (kept++ != k)
            texts[kept - 1] = std::move(texts[k]);
    }
    texts.resize(kept);
}

// A chain of one term whose places go to the record's consumer as they are found: nothing
// collides with them and nothing is kept.
bool hand_over_places(analyze& record, const window_source& windows) {
    terms_setting setting = setting_for(record.row.opts, record.text);
    setting.consumer = record.consumer;
    record.handed = 0;
    try {
        record.handed = static_cast<int64_t>(find_term(setting, record.row.opts.terms[0].text, windows, 0).handed);
    } catch (const scan::enough_places&) {
        record.handed = 1;
    }
    return record.handed > 0;
}

bool chain_terms(analyze& record, const window_source& windows) {
    const options& opts = record.row.opts;
    const bool ordinary = opts.text_type != text_type_choice::particular;
    const int length = chain_length(opts);
    record.place_texts.clear();
    record.mixed_case_left = 0;
    // Decoded text's places are led back to the file's offsets only once the whole chain
    // has run, so a decoded file keeps its places; so does a case-preserving term, whose
    // places of a mixed shape are counted.
    if (record.consumer && length == 1 && !record.text.decoded && !opts.preserve_case)
        return hand_over_places(record, windows);
    const terms_setting setting = setting_for(opts, record.text);
    bool found[3] = {false, false, false};
    covered_bytes covered;

    for (int i = 0; i < length; ++i) {
        asynchronous();
        if (!condition_holds(opts, length, found, i)) return false;

        int64_t kept = 0;
        for (int k = 0; k < i; ++k) kept += static_cast<int64_t>(record.found[k].size());
        term_places places = find_term(setting, opts.terms[i].text, windows, record.place_room - kept);
        std::vector<hit>& hits = places.hits;
        found[i] = !hits.empty();  // counted before any hit is dropped
        record.mixed_case_left += places.mixed_case;
        if (ordinary) drop_collisions(places, covered);
        for (size_t k = 0; k < places.texts.size(); ++k)
            record.place_texts.emplace_back(hits[k].first, std::move(places.texts[k]));
        if (ordinary) {
            covered.add(hits);
            record.taken.insert(record.taken.end(), hits.begin(), hits.end());
        }
        record.found[i] = std::move(hits);
    }
    keep_last_text_per_begin(record.place_texts);
    return condition_holds(opts, length, found, length);
}

}  // namespace

bool run_term_chain(analyze& record, const window_source& windows) {
    if (record.text.decoded) return run_decoded_chain(record, windows, chain_terms);
    return chain_terms(record, windows);
}
