// The long literal search: Knuth-Morris-Pratt over code units, so that each unit of the
// window is compared a bounded number of times, whatever the term's length.
#include "search/long_literal.h"

#include "Asearch.h"
#include "search/byte_scanners.h"

namespace {

// Only ASCII letters, digits and '_' count as word units, so any unit above 0x7F, in bytes or
// UTF-16, stands as a boundary.
bool is_word_unit(char16_t unit) {
    return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z') || (unit >= '0' && unit <= '9') ||
           unit == '_';
}

}  // namespace

std::u16string literal_units(const std::string& text, text_form form) {
    if (is_utf16(form)) return utf16_units(text);
    std::u16string units(text.size(), u'\0');
    // Going through unsigned char keeps bytes 0x80 to 0xFF from sign-extending, so each byte
    // becomes the unit the scan reads for it in the window.
    for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<unsigned char>(text[i]);
    return units;
}

long_literal::long_literal(std::u16string units, bool ignore_case, bool whole_word, text_form form)
    : needle_(std::move(units)), ignore_case_(ignore_case), whole_word_(whole_word), form_(form) {
    // Folding the needle once here leaves scan to fold only the window's units.
    for (char16_t& unit : needle_) unit = folded(unit);
    border_.assign(needle_.size(), 0);
    size_t k = 0;
    // Builds the failure table; for "abab" border_ is 0, 0, 1, 2, so after a mismatch at k = 4 the
    // scan resumes with 2 units already matched.
    for (size_t i = 1; i < needle_.size(); ++i) {
        while (k > 0 && needle_[i] != needle_[k]) k = border_[k - 1];
        if (needle_[i] == needle_[k]) ++k;
        border_[i] = k;
    }
}

char16_t long_literal::folded(char16_t unit) const {
    return ignore_case_ && unit >= 'A' && unit <= 'Z' ? static_cast<char16_t>(unit + ('a' - 'A')) : unit;
}

template <class Unit>
void long_literal::scan(size_t count, const Unit& unit,
                        const std::function<void(file_offset, file_offset)>& found) const {
    const size_t m = needle_.size();
    const file_offset width = is_utf16(form_) ? 2 : 1;
    size_t k = 0;  // units of the needle matched so far
    size_t next_pump = scan::pump_stride;
    // Every scan::pump_stride units the scan yields through asynchronous(), whatever the window's
    // length.
    for (size_t i = 0; i < count; ++i) {
        if (i == next_pump) {
            asynchronous();
            next_pump += scan::pump_stride;
        }
        const char16_t c = folded(unit(i));
        while (k > 0 && needle_[k] != c) k = border_[k - 1];
        if (needle_[k] == c) ++k;
        if (k < m) continue;
        const size_t start = i + 1 - m;
        // The neighbours are read unfolded and only inside the window, so a place at either end of
        // the window counts as bounded there.
        const bool bounded = !whole_word_ || ((start == 0 || !is_word_unit(unit(start - 1))) &&
                                              (i + 1 == count || !is_word_unit(unit(i + 1))));
        if (!bounded) {
            k = border_[k - 1];  // a later place may overlap this one
            continue;
        }
        // Unit positions become byte offsets: in UTF-16 units 3 to 7 give bytes 6 to 14.
        found(static_cast<file_offset>(start) * width, static_cast<file_offset>(i + 1) * width);
        k = 0;  // the next place starts after this one
    }
}

void long_literal::each_place(const char* bytes, file_offset length,
                              const std::function<void(file_offset, file_offset)>& found) const {
    // An empty needle or an empty window yields no places.
    if (needle_.empty() || length <= 0) return;
    if (!is_utf16(form_)) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes);
        scan(static_cast<size_t>(length), [data](size_t i) { return static_cast<char16_t>(data[i]); }, found);
        return;
    }
    const text_form form = form_;
    // A UTF-16 window is read as length / 2 units, each through unit_at in the file's byte order,
    // so an odd last byte is never searched.
    scan(static_cast<size_t>(length / 2), [bytes, form](size_t i) { return unit_at(bytes + 2 * i, form); }, found);
}
