// Compiling and running PCRE2 patterns: the 8-bit library over raw bytes, the 16-bit one
// over the code units of UTF-16 files.
#define PCRE2_CODE_UNIT_WIDTH 0
#include "search/pattern_term.h"

#include <pcre2.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>
#include <mutex>
#include <unordered_map>

#include "file_row.h"

namespace {

// The PCRE2 calls of one code-unit width.
struct width_8 {
    using unit = PCRE2_UCHAR8;
    using code = pcre2_code_8;
    using match_data = pcre2_match_data_8;
    static constexpr auto compile = pcre2_compile_8;
    static constexpr auto jit_compile = pcre2_jit_compile_8;
    static constexpr auto code_free = pcre2_code_free_8;
    static constexpr auto data_create = pcre2_match_data_create_from_pattern_8;
    static constexpr auto data_free = pcre2_match_data_free_8;
    static constexpr auto match = pcre2_match_8;
    static constexpr auto ovector = pcre2_get_ovector_pointer_8;
    static constexpr auto ovector_count = pcre2_get_ovector_count_8;
    static constexpr auto number_from_name = pcre2_substring_number_from_name_8;
};

struct width_16 {
    using unit = PCRE2_UCHAR16;
    using code = pcre2_code_16;
    using match_data = pcre2_match_data_16;
    static constexpr auto compile = pcre2_compile_16;
    static constexpr auto jit_compile = pcre2_jit_compile_16;
    static constexpr auto code_free = pcre2_code_free_16;
    static constexpr auto data_create = pcre2_match_data_create_from_pattern_16;
    static constexpr auto data_free = pcre2_match_data_free_16;
    static constexpr auto match = pcre2_match_16;
    static constexpr auto ovector = pcre2_get_ovector_pointer_16;
    static constexpr auto ovector_count = pcre2_get_ovector_count_16;
    static constexpr auto number_from_name = pcre2_substring_number_from_name_16;
};

// The text PCRE2 compiles for a term: literal bytes or units spelled as \x{..} escapes so
// that no character is special, and whole word as look-arounds on both sides. The \E
// closes a \Q the pattern may have left open.
std::string pattern_source(const std::string& text, bool literal, bool whole_word, bool wide) {
    std::string body;
    if (literal) {
        char escape[16];
        if (wide) {
            for (char16_t unit : utf16_units(text)) {
                std::snprintf(escape, sizeof escape, "\\x{%x}", static_cast<unsigned>(unit));
                body += escape;
            }
        } else {
            for (unsigned char byte : text) {
                std::snprintf(escape, sizeof escape, "\\x{%x}", byte);
                body += escape;
            }
        }
    } else {
        body = text;
    }
    if (!whole_word) return body;
    return "(?<![A-Za-z0-9_])(?:" + body + "\\E)(?![A-Za-z0-9_])";
}

template <typename W>
class pcre2_term final : public compiled_term {
public:
    using text_units = std::basic_string<typename W::unit>;

    // `source` holds `count` code units of this width.
    pcre2_term(const void* source, size_t count, uint32_t flags, text_form form) : form_(form) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = W::compile(static_cast<const typename W::unit*>(source), count, flags, &error,
                           &offset, nullptr);
        if (!code_) throw pattern_failure{reason_invalid_pattern};
        // Without JIT support PCRE2 falls back to its interpreter by itself.
        W::jit_compile(code_, PCRE2_JIT_COMPLETE);
        utf_ = (flags & PCRE2_UTF) != 0;
    }
    ~pcre2_term() override { W::code_free(code_); }
    pcre2_term(const pcre2_term&) = delete;
    pcre2_term& operator=(const pcre2_term&) = delete;

    void each_match(const char* bytes, file_offset length,
                    const std::function<void(const std::vector<byte_span>&)>& found) const override {
        if (length <= 0) return;
        // The window's bytes are matched where they lie (a file's mapping, most often).
        // A UTF-16 window starts on a whole code unit (the caller sees to it): unit u is
        // bytes 2u and 2u + 1. Only units in the other byte order than this machine's, or
        // not aligned for it, are turned into a copy first.
        text_units subject;
        const typename W::unit* units = reinterpret_cast<const typename W::unit*>(bytes);
        size_t count = static_cast<size_t>(length);
        if constexpr (sizeof(typename W::unit) == 2) {
            count = static_cast<size_t>(length) / 2;
            const text_form native =
                std::endian::native == std::endian::little ? text_form::utf16_le : text_form::utf16_be;
            if (form_ != native || reinterpret_cast<uintptr_t>(bytes) % alignof(typename W::unit) != 0) {
                subject.resize(count);
                for (size_t u = 0; u < count; ++u) subject[u] = unit_at(bytes + 2 * u, form_);
                units = subject.data();
            }
        }
        constexpr file_offset unit_bytes = sizeof(typename W::unit);

        typename W::match_data* data = W::data_create(code_, nullptr);
        if (!data) throw std::bad_alloc();
        std::vector<byte_span> groups;
        size_t start = 0;
        while (start <= count) {
            int rc = W::match(code_, units, count, start, 0, data, nullptr);
            // The JIT's small stack is no limit of the pattern: the interpreter, which
            // keeps its backtracking on the heap, takes over for this match.
            if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
                rc = W::match(code_, units, count, start, PCRE2_NO_JIT, data, nullptr);
            if (rc == PCRE2_ERROR_NOMATCH) break;
            if (rc < 0) {
                W::data_free(data);
                throw pattern_failure{reason_pattern_limit};
            }
            const PCRE2_SIZE* ovector = W::ovector(data);
            if (ovector[1] <= ovector[0]) {
                start = next_character(units, count, std::max<size_t>(ovector[1], start));
                continue;
            }
            const uint32_t pairs = W::ovector_count(data);
            groups.assign(pairs, byte_span{-1, -1});
            for (uint32_t g = 0; g < pairs; ++g) {
                if (ovector[2 * g] == PCRE2_UNSET) continue;
                groups[g] = {static_cast<file_offset>(ovector[2 * g]) * unit_bytes,
                             static_cast<file_offset>(ovector[2 * g + 1]) * unit_bytes};
            }
            start = ovector[1];
            try {
                found(groups);
            } catch (...) {
                W::data_free(data);
                throw;
            }
        }
        W::data_free(data);
    }

    int group_number(const std::string& name) const override {
        text_units spelled;
        if constexpr (sizeof(typename W::unit) == 2) {
            const std::u16string units = utf16_units(name);
            spelled.assign(units.begin(), units.end());
        } else {
            spelled.assign(name.begin(), name.end());
        }
        const int number = W::number_from_name(code_, spelled.c_str());
        return number >= 0 ? number : -1;
    }

private:
    // The position one character after `at`: one unit, or two for a UTF-16 surrogate pair
    // in UTF mode, so that a search never starts inside a character.
    size_t next_character(const typename W::unit* units, size_t count, size_t at) const {
        if (utf_ && at + 1 < count && units[at] >= 0xD800 && units[at] <= 0xDBFF &&
            units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF)
            return at + 2;
        return at + 1;
    }

    typename W::code* code_ = nullptr;
    text_form form_;
    bool utf_ = false;
};

std::shared_ptr<const compiled_term> compile_uncached(const term_request& request) {
    const bool wide = is_utf16(request.form);
    const std::string source =
        pattern_source(request.text, request.literal, request.whole_word, wide);
    uint32_t flags = request.ignore_case ? PCRE2_CASELESS : 0;
    // Patterns are line-oriented, as in sed and rg: ^ and $ match at every line's start and
    // end ((?-m) brings back the window's ends alone); "." never takes a line end.
    if (!request.literal) flags |= PCRE2_MULTILINE;
    // Decoded text is UTF-8: patterns see its characters, and never what did not decode.
    if (!request.literal && request.form == text_form::decoded) flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (!wide)
        return std::make_shared<pcre2_term<width_8>>(source.data(), source.size(), flags,
                                                     request.form);
    // Patterns see UTF-16 characters (a surrogate pair is one); literal terms are matched
    // unit by unit, so ignore case folds ASCII letters only, as it does in byte files.
    if (!request.literal) flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    const std::u16string units = utf16_units(source);
    return std::make_shared<pcre2_term<width_16>>(units.data(), units.size(), flags, request.form);
}

}  // namespace

std::string pattern_error(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_8* code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern.data()),
                                         pattern.size(), 0, &error, &offset, nullptr);
    if (code) {
        pcre2_code_free_8(code);
        return "";
    }
    PCRE2_UCHAR8 message[256];
    if (pcre2_get_error_message_8(error, message, sizeof message) < 0) return "invalid pattern";
    return std::string(reinterpret_cast<const char*>(message)) + " at offset " + std::to_string(offset);
}

std::shared_ptr<const compiled_term> compile_term(const term_request& request) {
    // Every file of a job asks for the same few terms; compiled code is safe to share
    // between threads (each match gets its own match data).
    static std::mutex guard;
    static std::unordered_map<std::string, std::shared_ptr<const compiled_term>> cache;
    const std::string key =
        std::string{char('0' + request.literal), char('0' + request.ignore_case),
                    char('0' + request.whole_word), char('0' + static_cast<int>(request.form))} +
        request.text;
    {
        std::lock_guard<std::mutex> lock(guard);
        if (auto known = cache.find(key); known != cache.end()) return known->second;
    }
    std::shared_ptr<const compiled_term> compiled = compile_uncached(request);
    std::lock_guard<std::mutex> lock(guard);
    if (cache.size() >= 64) cache.clear();
    cache.emplace(key, compiled);
    return compiled;
}
