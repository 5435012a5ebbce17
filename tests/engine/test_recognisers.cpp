// The recognisers: literal search, digit runs, web and IP addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "scanlib.h"

namespace {

// b_search returns an array whose element 0 is the hit count, followed by that many start offsets.
// The helper copies the offsets out and then releases the array with free_result. The result is
// expected to be non-null even when nothing is found.
std::vector<file_offset> literal_hits(const std::string& buffer, const std::string& pattern) {
    file_offset* result = b_search(buffer.data(), static_cast<file_offset>(buffer.size()), pattern.data(),
                               static_cast<int32_t>(pattern.size()));
    EXPECT_NE(result, nullptr);
    std::vector<file_offset> starts(result + 1, result + 1 + result[0]);
    free_result(result);
    return starts;
}

using range_list = std::vector<std::pair<file_offset, file_offset>>;

// A recogniser's ranges are half-open [begin, end) pairs ending in a terminator whose end is -1.
// count_b_number gives the number of entries before that terminator, and the array is released
// with free_irange once copied.
range_list to_list(irange* ranges) {
    range_list list;
    EXPECT_NE(ranges, nullptr);
    const file_offset count = count_b_number(ranges);
    for (file_offset k = 0; k < count; ++k) list.emplace_back(ranges[k].begin, ranges[k].end);
    EXPECT_EQ(ranges[count].end, -1);
    free_irange(ranges);
    return list;
}

// run adapts any recogniser taking (buffer, length) to a comparable list of pairs.
range_list run(irange* (*recogniser)(const char*, file_offset), const std::string& buffer) {
    return to_list(recogniser(buffer.data(), static_cast<file_offset>(buffer.size())));
}

// Non-overlapping occurrences, left to right, resuming after each one.
std::vector<file_offset> reference_hits(const std::string& buffer, const std::string& pattern) {
    std::vector<file_offset> starts;
    // Resuming at p + pattern.size() skips overlapping occurrences, so "aaaa" with "aa" gives 0
    // and 2, not 0, 1 and 2.
    for (size_t p = buffer.find(pattern); p != std::string::npos; p = buffer.find(pattern, p + pattern.size()))
        starts.push_back(static_cast<file_offset>(p));
    return starts;
}

// The reference takes maximal runs of ASCII digits as half-open ranges. The cast to unsigned char
// keeps isdigit defined for bytes above 0x7f.
range_list reference_numbers(const std::string& buffer) {
    range_list runs;
    for (size_t i = 0; i < buffer.size();) {
        if (!isdigit(static_cast<unsigned char>(buffer[i]))) { ++i; continue; }
        size_t end = i;
        while (end < buffer.size() && isdigit(static_cast<unsigned char>(buffer[end]))) ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

range_list reference_ip(const std::string& buffer) {
    const range_list runs = reference_numbers(buffer);
    auto value = [&](const std::pair<file_offset, file_offset>& run) {
        const std::string digits = buffer.substr(run.first, run.second - run.first);
        // Runs longer than six digits become 100000, so std::stoi cannot overflow and the part
        // still fails the 255 test. Leading zeros parse normally: "001" counts as 1.
        return digits.size() > 6 ? 100000 : std::stoi(digits);
    };
    range_list found;
    for (size_t k = 0; k + 3 < runs.size();) {
        bool ok = value(runs[k]) >= 1;
        for (size_t j = k; j < k + 3 && ok; ++j)
            ok = runs[j + 1].first == runs[j].second + 1 && buffer[runs[j].second] == '.';
        for (size_t j = k; j < k + 4 && ok; ++j) ok = value(runs[j]) <= 255;
        if (ok) {
            found.emplace_back(runs[k].first, runs[k + 3].second);
            k += 4;
        } else {
            ++k;
        }
    }
    return found;
}

struct literal_case {
    std::string buffer, pattern;
    std::vector<file_offset> starts;
};

TEST(BSearch, ReportsEveryNonOverlappingOccurrence) {
    // After a hit, the scan resumes past it, so "abbbb" with "bbb" gives only 1. NUL bytes are
    // searched like any other byte, and a pattern longer than the buffer finds nothing.
    const literal_case cases[] = {
        {"abbb", "bbb", {1}},
        {"abbbb", "bbb", {1}},
        {"aaaa", "aa", {0, 2}},
        {"aaa", "a", {0, 1, 2}},
        {"aaaaa", "aa", {0, 2}},
        {"ab", "abc", {}},
        {"", "a", {}},
        {"abcabcab", "abc", {0, 3}},
        {std::string("a\0b\0a\0b", 7), std::string("\0b", 2), {1, 5}},
        {std::string(40, 'x') + "needle" + std::string(40, 'x') + "needle", "needle", {40, 86}},
    };
    for (const auto& c : cases) EXPECT_EQ(literal_hits(c.buffer, c.pattern), c.starts) << c.buffer << " / " << c.pattern;
}

// An empty pattern, a null pattern with a nonzero length, and a null buffer each still return an
// array, with a count of 0.
TEST(BSearch, EmptyOrMissingPatternFindsNothing) {
    const std::string buffer = "abc";
    file_offset* result = b_search(buffer.data(), 3, "", 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result[0], 0);
    free_result(result);
    result = b_search(buffer.data(), 3, nullptr, 2);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result[0], 0);
    free_result(result);
    result = b_search(nullptr, 0, "a", 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result[0], 0);
    free_result(result);
}

// The vectorised scan must agree with a plain one at every alignment and buffer end.
TEST(BSearch, AgreesWithPlainScanOnRandomBuffers) {
    // The fixed seed makes any failure repeat. Alphabets of two to four letters make repeated and
    // overlapping matches common, in buffers of 0 to 119 bytes with patterns of 1 to 6.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 2 + round % 3;
        std::string buffer(random() % 120, 'a');
        for (char& c : buffer) c = static_cast<char>('a' + random() % alphabet);
        std::string pattern(1 + random() % 6, 'a');
        for (char& c : pattern) c = static_cast<char>('a' + random() % alphabet);
        ASSERT_EQ(literal_hits(buffer, pattern), reference_hits(buffer, pattern)) << buffer << " / " << pattern;
    }
}

TEST(BNumber, FindsDigitRuns) {
    EXPECT_EQ(run(b_number, "ab12cd345"), (range_list{{2, 4}, {6, 9}}));
    EXPECT_EQ(run(b_number, "7"), (range_list{{0, 1}}));
    EXPECT_EQ(run(b_number, ""), range_list{});
    EXPECT_EQ(run(b_number, "/:"), range_list{});  // the bytes either side of the digits
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string buffer(random() % 100, ' ');
        // Digits are mixed with '.', '/', ':' and a letter, so runs start and end against many
        // different bytes.
        for (char& c : buffer) c = "0123456789./:a"[random() % 14];
        ASSERT_EQ(run(b_number, buffer), reference_numbers(buffer)) << buffer;
    }
}

TEST(CountBNumber, CountsUpToTheTerminator) {
    // The terminator is the {-1, -1} entry; a count that starts at it, or at a null pointer, is 0.
    irange ranges[] = {{0, 1}, {2, 3}, {-1, -1}};
    EXPECT_EQ(count_b_number(ranges), 2);
    EXPECT_EQ(count_b_number(ranges + 2), 0);
    EXPECT_EQ(count_b_number(nullptr), 0);
}

TEST(BWww, FindsHttpAndHttpsAddresses) {
    const std::pair<std::string, range_list> cases[] = {
        {"go http://ab/c d", {{3, 14}}},
        {"\"http://x\"", {{1, 9}}},
        {"http://ahttp://b", {{0, 8}, {8, 16}}},
        {"http://", {{0, 7}}},
        {"http:/", {}},
        {"at end http://z.org", {{7, 19}}},
        {"go https://ab/c d", {{3, 15}}},
        {"https://", {{0, 8}}},
        {"https:/", {}},
        {"'https://a'http://b", {{1, 10}, {11, 19}}},
        {"http://ahttps://b", {{0, 8}, {8, 17}}},
        {"httpx://a http://\xe9t", {{10, 17}}},
        {"http://a\tb https://c\nd", {{0, 8}, {11, 20}}},
    };
    for (const auto& [buffer, expected] : cases) EXPECT_EQ(run(b_www, buffer), expected) << buffer;
}

TEST(BIp, FindsFourPartAddressesWithPartsUpTo255) {
    const std::pair<std::string, range_list> cases[] = {
        {"1.2.3.4", {{0, 7}}},
        {"a10.0.0.1b", {{1, 9}}},
        {"12.1.2.3.4", {{0, 8}}},
        {"0.1.2.3", {}},
        {"257.1.1.1", {}},
        {"256.256.256.256", {}},
        {"255.255.255.255", {{0, 15}}},
        {"1.2.3.256", {}},
        {"1.2.3", {}},
        {"1..2.3.4", {}},
        {"001.2.3.4", {{0, 9}}},
        {"0.1.2.3.4", {{2, 9}}},
        {"99999999999999999999.1.2.3.4", {{21, 28}}},
        {"", {}},
    };
    for (const auto& [buffer, expected] : cases) EXPECT_EQ(run(b_ip, buffer), expected) << buffer;
    std::mt19937 random(13);
    for (int round = 0; round < 3000; ++round) {
        std::string buffer(random() % 60, ' ');
        // '.' appears four times and '5' twice in this alphabet, so empty parts, chains of dots
        // and parts near 255 come up often.
        for (char& c : buffer) c = "0125.5.9..a"[random() % 11];
        ASSERT_EQ(run(b_ip, buffer), reference_ip(buffer)) << buffer;
    }
}

// The host pump runs about once per MiB scanned, never once per byte or per hit.
std::atomic<int> pump_calls{0};
void count_pump() { ++pump_calls; }

TEST(Recognisers, CallTheHostPumpAboutOncePerMebibyte) {
    // Every byte is a hit for the literal search, which gives over eight million hits. The bounds
    // of 8 to 20 calls therefore show that the pump follows bytes scanned, not hits.
    const std::string buffer(8 << 20, '7');
    set_asynchronous_pump(count_pump);
    auto calls_during = [&](auto&& scan) {
        pump_calls = 0;
        scan();
        return pump_calls.load();
    };
    // Each scan's result is freed inside its lambda, so only the call count leaves it.
    const int literal = calls_during([&] { free_result(b_search(buffer.data(), 8 << 20, "7", 1)); });
    const int numbers = calls_during([&] { free_irange(b_number(buffer.data(), 8 << 20)); });
    const int addresses = calls_during([&] { free_irange(b_ip(buffer.data(), 8 << 20)); });
    // Passing nullptr removes the pump. The asynchronous() call at the end checks that count_pump
    // is no longer reached.
    set_asynchronous_pump(nullptr);
    for (int calls : {literal, numbers, addresses}) {
        EXPECT_GE(calls, 8);
        EXPECT_LE(calls, 20);
    }
    pump_calls = 0;
    asynchronous();
    EXPECT_EQ(pump_calls, 0);  // removed again
}

}  // namespace
