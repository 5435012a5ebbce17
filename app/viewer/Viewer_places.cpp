// Switching found places off and on. The choice is kept in the shown file's result entry,
// the one finishing writes from, so a place switched off here stays as it is in the output.
#include <QCheckBox>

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

// Whether each of `places` (sorted, disjoint) is off: every range beginning in it is.
std::vector<bool> places_off(const _pack& entry, const std::vector<byte_range>& places) {
    std::vector<bool> off(places.size(), false);
    if (entry.switched_off.empty()) return off;
    std::vector<int32_t> begins;
    for (int term = 0; term < 3; ++term)
        begins.insert(begins.end(), entry.begins[term].begin(), entry.begins[term].end());
    std::sort(begins.begin(), begins.end());
    auto begin = begins.begin();
    for (size_t k = 0; k < places.size(); ++k) {
        begin = std::lower_bound(begin, begins.end(), places[k].begin);
        bool any = false, all = true;
        for (; begin != begins.end() && *begin < places[k].end; ++begin) {
            any = true;
            all = all && is_off(entry, *begin);
        }
        off[k] = any && all;
    }
    return off;
}

}  // namespace

void TFileViewer::MarkSwitchedOff() {
    if (!shown_entry_) return;
    RichTextWindow->SetPlacesOff(places_off(*shown_entry_, RichTextWindow->Marks().Places()));
}

bool TFileViewer::PlaceIsOff(byte_range place) const {
    if (current_file_ < 0 || !files_[current_file_].entry) return false;
    const _pack& entry = *files_[current_file_].entry;
    if (entry.switched_off.empty()) return false;
    const std::vector<file_offset> begins = begins_in(entry, place);
    return !begins.empty() &&
           std::all_of(begins.begin(), begins.end(), [&](file_offset begin) { return is_off(entry, begin); });
}

int TFileViewer::PlaceAtCaret() const {
    const std::vector<byte_range>& places = RichTextWindow->Marks().Places();
    const file_offset caret = RichTextWindow->CaretOffset();
    const auto at = std::upper_bound(places.begin(), places.end(), caret,
                                     [](file_offset offset, const byte_range& p) { return offset < p.end; });
    if (caret < 0 || at == places.end() || at->begin > caret) return -1;
    return int(at - places.begin());
}

void TFileViewer::SwitchPlaceClick() {
    const int index = PlaceAtCaret();
    if (current_file_ < 0 || !files_[current_file_].entry || index < 0)
        return ShowStatus("No place to switch: click into one, or go to one with F3");
    _pack& entry = *files_[current_file_].entry;
    const byte_range place = RichTextWindow->Marks().Places()[index];
    const bool was_off = PlaceIsOff(place);
    std::vector<file_offset>& off = entry.switched_off;
    for (file_offset begin : begins_in(entry, place)) {
        const auto at = std::lower_bound(off.begin(), off.end(), begin);
        if (was_off) off.erase(at);
        else if (at == off.end() || *at != begin) off.insert(at, begin);
    }
    MarkSwitchedOff();
    if (ChangesBox->isChecked()) ShowChanges();
    ShowStatus(was_off ? "Place switched on" : "Place switched off");
}
