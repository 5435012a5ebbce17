// The term chain: finds each term's hits, drops ordinary hits that collide with earlier
// terms' hits, and decides the And/Or condition.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Asearch_scan.h"
#include "Type_identification_chain.h"

namespace {

using hit = std::pair<int32_t, int32_t>;

// The bytes covered by kept ordinary hits, as sorted disjoint half-open intervals.
class covered_bytes {
public:
    bool contains(int32_t position) const {
        auto after = std::upper_bound(spans_.begin(), spans_.end(), position,
                                      [](int32_t p, const hit& span) { return p < span.first; });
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
    auto links_on = [&](int slot) { return opts.terms[slot].next_logic == 1 || opts.terms[slot].next_logic == 2; };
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
        if (opts.terms[i - 1].next_logic == 1) {
            group = group && term(i);
        } else {
            any_group = any_group || group;
            group = term(i);
        }
    }
    return any_group || group;
}

using range_scanner = void (*)(const char*, int32_t, scan::capped_list<irange>&);

// The recogniser a particular term names; null for a name that is none of them.
range_scanner scanner_named(const std::string& name) {
    if (name == "Numerical") return scan::find_numbers;
    if (name == "WWW Address") return scan::find_www;
    if (name == "Ip Address") return scan::find_ip;
    return nullptr;
}

// The term's hits over all windows; at most `room` of them, else too_many_places.
std::vector<hit> find_term(const options& opts, const std::string& text, const window_source& windows,
                           int64_t room) {
    std::vector<hit> hits;
    if (text.empty()) return hits;
    auto room_left = [&] { return static_cast<size_t>(std::max<int64_t>(0, room - int64_t(hits.size()))); };
    auto add = [&](int32_t begin, int32_t end) {
        if (room_left() == 0) throw scan::too_many_places{};
        hits.emplace_back(begin, end);
    };
    if (opts.text_type == 1) {
        const range_scanner scanner = scanner_named(text);
        if (!scanner) return hits;
        scan::capped_list<irange> ranges;
        windows([&](const search_window& window) {
            ranges.reset(room_left());
            scanner(window.bytes, window.length, ranges);
            for (const irange& r : ranges) add(window.offset + r.begin, window.offset + r.end);
        });
    } else {
        const auto pattern_length = static_cast<int32_t>(text.size());
        scan::capped_list<int32_t> starts;
        windows([&](const search_window& window) {
            starts.reset(room_left());
            scan::find_literal(window.bytes, window.length, text.data(), pattern_length, starts);
            for (int32_t s : starts) add(window.offset + s, window.offset + s + pattern_length);
        });
    }
    return hits;
}

}  // namespace

bool run_term_chain(analyze& record, const window_source& windows) {
    const options& opts = record.row.opts;
    const bool ordinary = opts.text_type != 1;
    const int length = chain_length(opts);
    bool found[3] = {false, false, false};
    covered_bytes covered;

    for (int i = 0; i < length; ++i) {
        asynchronous();
        if (!condition_holds(opts, length, found, i)) return false;

        int64_t kept = 0;
        for (int k = 0; k < i; ++k) kept += static_cast<int64_t>(record.found[k].size());
        std::vector<hit> hits = find_term(opts, opts.terms[i].text, windows, record.place_room - kept);
        found[i] = !hits.empty();  // counted before any hit is dropped
        if (ordinary) {
            // A hit whose first or last byte lies in an earlier term's kept hit is dropped;
            // one that only touches or fully encloses it is kept.
            std::erase_if(hits, [&](const hit& h) {
                return covered.contains(h.first) || covered.contains(h.second - 1);
            });
            covered.add(hits);
            record.taken.insert(record.taken.end(), hits.begin(), hits.end());
        }
        record.found[i] = std::move(hits);
    }
    return condition_holds(opts, length, found, length);
}
