// Switching found places off and on. The choice is kept in the shown file's result entry,
// the one finishing writes from, so a place switched off here stays as it is in the output.
#include <algorithm>

#include "Byte_view.h"
#include "Viewer.h"

namespace {

// The begins of the entry's ranges that begin inside `place`: a place of the view may join
// several overlapping ranges.
std::vector<file_offset> begins_in(const _pack& entry, byte_range place) {
    std::vector<file_offset> begins;
    for (int term = 0; term < 3; ++term)
        for (file_offset begin : entry.begins[term])
            if (begin >= place.begin && begin < place.end) begins.push_back(begin);
    std::sort(begins.begin(), begins.end());
    begins.erase(std::unique(begins.begin(), begins.end()), begins.end());
    return begins;
}

bool is_off(const _pack& entry, file_offset begin) {
    return std::binary_search(entry.switched_off.begin(), entry.switched_off.end(), begin);
}

}  // namespace

bool TFileViewer::PlaceIsOff(byte_range place) const {
    if (current_file_ < 0 || !files_[current_file_].entry) return false;
    const _pack& entry = *files_[current_file_].entry;
    if (entry.switched_off.empty()) return false;
    const std::vector<file_offset> begins = begins_in(entry, place);
    return !begins.empty() &&
           std::all_of(begins.begin(), begins.end(), [&](file_offset begin) { return is_off(entry, begin); });
}

void TFileViewer::SwitchPlaceClick() {
    const byte_range place = RichTextWindow->CurrentPlace();
    if (current_file_ < 0 || !files_[current_file_].entry || place.begin < 0)
        return ShowStatus("No place to switch: go to one with F3");
    _pack& entry = *files_[current_file_].entry;
    const bool was_off = PlaceIsOff(place);
    std::vector<file_offset>& off = entry.switched_off;
    for (file_offset begin : begins_in(entry, place)) {
        const auto at = std::lower_bound(off.begin(), off.end(), begin);
        if (was_off) off.erase(at);
        else if (at == off.end() || *at != begin) off.insert(at, begin);
    }
    ShowStatus(was_off ? "Place switched on" : "Place switched off");
}
