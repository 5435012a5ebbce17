// Taking the digest of an output while it is written.
#include <algorithm>

#include "write/digesting_sink.h"

void digesting_sink::put(const char* bytes, size_t count) {
    digest_.add(bytes, count);
    out_.put(bytes, count);
}

void digesting_sink::put_zeros(size_t count) {
    static constexpr char zeros[4096] = {};
    for (size_t left = count; left > 0;) {
        const size_t piece = std::min(left, sizeof zeros);
        digest_.add(zeros, piece);
        left -= piece;
    }
    out_.put_zeros(count);
}
