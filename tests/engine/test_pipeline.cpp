// The pipeline: grouping, the workflow counter, the thread helpers, and the prepare and
// search steps over whole tables, including files that must not be searched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "input/open_input.h"
#include "job/default_job.h"
#include "job/pipeline.h"
#include "job/search_budget.h"
#include "search_test_support.h"

namespace {

using namespace search_test;
using namespace std::chrono_literals;

// What the workers of one run_pipeline call saw.
struct pipeline_record {
    // Workers may report at the same time, so every field is read and written under guard.
    std::mutex guard;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    int32_t highest_workflow = 0;
};

// The record travels in range.table. Each position of the group counts as one item done, which
// makes get_items_done equal to the position count.
void record_group(const job_range& range) {
    auto& record = *static_cast<pipeline_record*>(range.table);
    std::lock_guard<std::mutex> lock(record.guard);
    record.ranges.emplace_back(range.first, range.last);
    record.highest_workflow = std::max(record.highest_workflow, get_workflow());
    for (int32_t i = range.first; i <= range.last; ++i) count_item_done();
}

TEST(Pipeline, CutsPositionsIntoGroupsOfTen) {
    // Positions are cut into groups of ten. A count of 0 still yields one group, {0,-1}, with no
    // positions, and 25 yields three groups, the last covering 20 to 24.
    const std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>> cases[] = {
        {0, {{0, -1}}},
        {1, {{0, 0}}},
        {10, {{0, 9}}},
        {11, {{0, 9}, {10, 10}}},
        {25, {{0, 9}, {10, 19}, {20, 24}}},
    };
    for (const auto& [count, groups] : cases) {
        for (unsigned workers : {0u, 1u}) {
            pipeline_record record;
            run_pipeline(count, &record, record_group, workers);
            // Only the single-worker run is compared in call order; the other is sorted first.
            if (workers != 1) std::sort(record.ranges.begin(), record.ranges.end());
            EXPECT_EQ(record.ranges, groups) << count;
            // Each group raises the workflow by one, so the highest value seen equals the group
            // count. It must be back to 0 once run_pipeline returns.
            EXPECT_EQ(record.highest_workflow, static_cast<int32_t>(groups.size())) << count;
            EXPECT_EQ(get_workflow(), 0);
            EXPECT_EQ(get_items_done(), count);
        }
    }
}

TEST(Pipeline, WorkflowCanBeSetAndRead) {
    EXPECT_EQ(set_workflow(7), 7);
    EXPECT_EQ(get_workflow(), 7);
    // The workflow is reset so later tests start from 0.
    set_workflow(0);
}

void counted_routine(void* arg) {
    // The pause means a start that did not wait would leave runs at 0 when it is checked.
    std::this_thread::sleep_for(20ms);
    *static_cast<std::atomic<int>*>(arg) += 1;
}

TEST(Threads, ThreadBeginWaitsForTheRoutine) {
    std::atomic<int> runs{0};
    ThreadBegin(counted_routine, &runs);
    EXPECT_EQ(runs, 1);
}

// Each start is followed by a 200 ms pause, and the call returns only after every run.
TEST(Threads, MThreadBeginStartsThreadsApartAndWaitsForAll) {
    std::atomic<int> runs{0};
    const auto start = std::chrono::steady_clock::now();
    // Three runs with a 200 ms pause after each start must take at least 600 ms.
    M_ThreadBegin(3, counted_routine, &runs);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);
    EXPECT_EQ(runs, 3);
}

options auto_format(options opts) {
    opts.file_format = file_format_choice::automatic;
    return opts;
}

class PipelineFiles : public ::testing::Test {
protected:
    // result_map outlives the fixture, so it is emptied after each test to keep entries from
    // leaking into the next.
    void TearDown() override { _clear_export(); }

    void prepare_and_search() {
        preparing(table);
        // Clearing between the steps leaves result_map holding only what this search found.
        // Afterwards every row's file must be closed and the workflow back at 0.
        _clear_export();
        searching(table);
        for (const _file_& row : table.files) EXPECT_EQ(row.fp, nullptr) << row.path;
        EXPECT_EQ(get_workflow(), 0);
    }

    temp_folder folder;
    do_file table;
};

TEST_F(PipelineFiles, EveryRowGetsItsResultAndReason) {
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const options find = terms("needle");
    // Rows in order: a match, a missing file, an empty file, a FIFO, a folder, a file with no
    // match, and /dev/null. Only regular files with content are searched, and the rest are
    // expected to fail with the reasons listed below.
    table.set_do_file({
        row_for(folder.write("plain", "hay needle hay"), find, 0),
        row_for(folder / "missing", find, 1),
        row_for(folder.write("empty", ""), find, 2),
        row_for(fifo, find, 3),
        row_for(folder.path(), find, 4),
        row_for(folder.write("other", "hay"), find, 5),
        row_for("/dev/null", auto_format(find), 6),
    });
    // Opening a FIFO for reading can block until a writer appears. The time limit turns such a
    // hang into a failure.
    ASSERT_TRUE(finishes_within(20s, [&] { prepare_and_search(); })) << "a special file blocked the search";

    const std::pair<int32_t, int32_t> expected[] = {
        {1, reason_none},         {-1, reason_cannot_open}, {-1, reason_empty},
        {-1, reason_cannot_open}, {-1, reason_cannot_open}, {-1, reason_no_match},
        {-1, reason_cannot_open},
    };
    for (size_t i = 0; i < table.files.size(); ++i) {
        EXPECT_EQ(table.files[i].result, expected[i].first) << table.files[i].path;
        EXPECT_EQ(table.files[i].reason, expected[i].second) << table.files[i].path;
    }
    // The measured length is 14 for the match, -1 for the missing file, and 0 for the empty one.
    EXPECT_EQ(table.files[0].length, 14);
    EXPECT_EQ(table.files[1].length, -1);
    EXPECT_EQ(table.files[2].length, 0);
    // Only the matching row gets an entry in result_map.
    ASSERT_EQ(result_map.size(), 1u);
    EXPECT_EQ(result_map.begin()->first, table.files[0].path);
}

// A length is too large only where the address space ends, not at 2 GiB or 4 GiB.
TEST(FileLength, OnlyWhatTheAddressSpaceCannotHoldIsTooLarge) {
    const struct {
        file_offset size;
        bool stored;
    } cases[] = {
        {INT32_MAX, true},           {file_offset{1} << 31, true},       {file_offset{1} << 32, true},
        {file_offset{5} << 30, true}, {largest_file_length, true}, {largest_file_length + 1, false},
    };
    // Every size up to largest_file_length is stored as it is. One byte more stores -1 with
    // reason_too_large.
    for (const auto& c : cases) {
        _file_ row;
        EXPECT_EQ(store_length(row, c.size), c.stored) << c.size;
        EXPECT_EQ(row.length, c.stored ? c.size : -1) << c.size;
        EXPECT_EQ(row.reason, c.stored ? reason_none : reason_too_large) << c.size;
    }
}

TEST_F(PipelineFiles, UnreadableFileIsNotSearched) {
    // root could still read a file with mode 0, so the test would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = folder.write("locked", "needle");
    ::chmod(path.c_str(), 0);
    table.set_do_file({row_for(path, terms("needle"))});
    prepare_and_search();
    EXPECT_EQ(table.files[0].result, -1);
    EXPECT_EQ(table.files[0].reason, reason_cannot_open);
}

// A process that changes its effective user between jobs is measured with the rights of the
// user it is now: a file only its old user may read is not measured for the new one.
TEST_F(PipelineFiles, ReadRightsFollowTheEffectiveUserOfTheMoment) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing the effective user needs root";
    constexpr uid_t nobody = 65534;
    // 0755 lets another user enter the folder, and 0400 leaves the file readable only by its
    // owner, root.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string path = folder.write("owners-only", "needle");
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    table.set_do_file({row_for(path, terms("needle"))});
    preparing(table);  // as root, the owner
    ASSERT_EQ(table.files[0].reason, reason_none);

    // The child process drops to the unprivileged user and measures again. Exit code 10 means the
    // switch failed, 0 means the expected refusal, and 1 means the file was still measured.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::seteuid(nobody) != 0) ::_exit(10);
        preparing(table);
        ::_exit(table.files[0].reason == reason_cannot_open ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the file was measured with the old user's rights";
}

TEST_F(PipelineFiles, FileThatVanishesOrChangesSizeAfterMeasuring) {
    const std::string vanishing = folder.write("vanishing", "needle");
    const std::string shrinking = folder.write("shrinking", std::string(100, 'x') + "needle");
    const std::string growing = folder.write("growing", "needle");
    table.set_do_file({row_for(vanishing, terms("needle"), 0), row_for(shrinking, terms("x"), 1),
                       row_for(growing, terms("needle"), 2)});
    preparing(table);
    ::unlink(vanishing.c_str());
    ASSERT_EQ(::truncate(shrinking.c_str(), 50), 0);
    std::ofstream(growing, std::ios::app) << "needle";
    searching(table);

    EXPECT_EQ(table.files[0].reason, reason_cannot_open);
    // A file that changed size is searched whole as it is now, never cut.
    ASSERT_EQ(table.files[1].result, 1);
    EXPECT_EQ(result_map.at(shrinking).buffer->length, 50);
    ASSERT_EQ(table.files[2].result, 1);
    const _pack& pack = result_map.at(growing);
    // The grown file is read at its new 12 bytes and holds two needles, at offsets 0 and 6.
    EXPECT_EQ(pack.buffer->length, 12);
    EXPECT_EQ(pack.begins[0], (std::vector<file_offset>{0, 6}));
    EXPECT_EQ(pack.buffer->disk_size, 12);  // what the writer checks before replacing it
}

TEST_F(PipelineFiles, AutoFormatIsResolvedFromTheBytes) {
    auto with_auto = [](const std::string& path) { return row_for(path, auto_format({})); };
    constexpr auto text = file_format_choice::text, binary_format = file_format_choice::binary;
    // Empty content counts as text, as do NUL, bytes above 0x7F, tab, newline, CR, VT and FF. DEL
    // and backspace make a file binary. So does an ESC placed after 200000 bytes, which means the
    // check looks at least that far into the file.
    const std::pair<std::string, file_format_choice> cases[] = {
        {"", text},
        {std::string("a\0b\x80\xff\t\n\r\x0b\x0c", 10), text},
        {"text\x7f", binary_format},
        {"text\x08 more", binary_format},
        {std::string(200000, 'a') + "\x1b", binary_format},
    };
    std::vector<_file_> rows;
    for (size_t k = 0; k < std::size(cases); ++k)
        rows.push_back(with_auto(folder.write("f" + std::to_string(k), cases[k].first)));
    options binary;
    binary.file_format = file_format_choice::binary;
    rows.push_back(row_for(folder.write("chosen", "plain text"), binary));
    rows.push_back(with_auto(folder / "missing"));
    table.set_do_file(rows);
    prepare_and_search();
    for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(table.files[k].opts.file_format, cases[k].second) << k;
    EXPECT_EQ(table.files[5].opts.file_format, file_format_choice::binary);  // a chosen format is kept
    EXPECT_EQ(table.files[6].opts.file_format, file_format_choice::automatic);  // unopened: still Auto
}

TEST_F(PipelineFiles, ManyGroupsMatchTheRightRows) {
    std::vector<_file_> rows;
    // Every third of the 57 rows holds a needle, giving 19 matches spread over six groups of ten.
    for (int i = 0; i < 57; ++i)
        rows.push_back(row_for(folder.write("f" + std::to_string(i), i % 3 == 0 ? "a needle" : "hay"),
                               terms("needle"), i));
    table.set_do_file(rows);
    prepare_and_search();
    EXPECT_EQ(get_items_done(), 57);
    EXPECT_EQ(result_map.size(), 19u);
    for (int i = 0; i < 57; ++i) EXPECT_EQ(table.files[i].result, i % 3 == 0 ? 1 : -1) << i;
}

// Files this large are mapped, not read onto the heap: the byte budget does not hold them,
// so each is searched whatever the others hold.
TEST_F(PipelineFiles, MappedFilesAreSearchedWhateverTheirSizesAddUpTo) {
    const options find = terms("needle");
    // The four sparse files hold only a needle as written content. Their sizes add up to far more
    // than SearchBudget admits, and the last one is one byte over what an empty budget admits.
    table.set_do_file({
        row_for(folder.sparse("a", 200000000, "needle"), find, 0),
        row_for(folder.sparse("b", 100000000, "needle"), find, 1),
        row_for(folder.sparse("c", 60000000, "needle"), find, 2),
        row_for(folder.sparse("d", 268435458, "needle"), find, 3),
    });
    prepare_and_search();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.files[i].result, 1) << i;
        EXPECT_EQ(table.files[i].reason, reason_none) << i;
    }
}

// The budget of bytes read onto the heap: what matched files hold plus the newcomer must fit.
TEST(SearchBudget, AdmitsWhatFitsBesideTheHeldBytes) {
    search_budget budget;
    // The second argument to admit is a callable returning false, passed as given.
    const auto admit = [&](int64_t bytes) { return budget.admit(bytes, [] { return false; }); };
    using admission = search_budget::admission;
    ASSERT_EQ(admit(200000000), admission::admitted);
    // Once 200000000 bytes are kept, another 100000000 no longer fits but 60000000 does. The limit
    // beside those held bytes lies between 260000000 and 300000000.
    budget.keep(200000000, 0);
    EXPECT_EQ(admit(100000000), admission::over_budget);
    ASSERT_EQ(admit(60000000), admission::admitted);
    budget.give_back(60000000);

    budget.reset();
    // With nothing held, 268435457 bytes is the most admitted.
    EXPECT_EQ(admit(268435458), admission::over_budget);
    EXPECT_EQ(admit(268435457), admission::admitted);
}

TEST_F(PipelineFiles, FilesThatDoNotMatchGiveTheirBytesBack) {
    const options find = terms("needle");
    // Together the two files exceed what the budget admits in SearchBudget. b is still searched
    // because a, finding nothing, gives its bytes back.
    table.set_do_file({
        row_for(folder.sparse("a", 140000000), find, 0),
        row_for(folder.sparse("b", 140000000, "needle"), find, 1),
    });
    prepare_and_search();
    EXPECT_EQ(table.files[0].reason, reason_no_match);
    EXPECT_EQ(table.files[1].result, 1);
}

TEST_F(PipelineFiles, SearchingAgainKeepsEarlierEntriesUntilCleared) {
    const std::string path = folder.write("f", "needle");
    table.set_do_file({row_for(path, terms("needle"))});
    preparing(table);
    searching(table);
    table.files[0].opts = terms("absent");
    // The second search finds nothing, yet the entry from the first one stays until _clear_export
    // removes it. Clearing twice is expected to do no harm.
    searching(table);
    EXPECT_EQ(table.files[0].result, -1);
    EXPECT_EQ(result_map.count(path), 1u);
    _clear_export();
    _clear_export();
    EXPECT_TRUE(result_map.empty());
}

// Atomic because the pump may be called from worker threads.
std::atomic<int> pump_calls{0};
void count_pump() { ++pump_calls; }

// The host pump runs once per row and about once per MiB, not once per line or byte.
TEST_F(PipelineFiles, HostPumpRunsPerRowAndPerMebibyte) {
    std::string many_lines;
    // 1<<20 lines of "ab\n" make 3 MiB, with one match per line.
    for (int k = 0; k < 1 << 20; ++k) many_lines += "ab\n";  // 3 MiB, a million lines
    options each_line = terms("ab");
    each_line.position = position_choice::line;
    each_line.begin_position = 0;
    each_line.end_position = 0;
    std::vector<_file_> rows{row_for(folder.write("lines", many_lines), each_line, 0)};
    for (int i = 1; i <= 30; ++i) rows.push_back(row_for(folder.write("f" + std::to_string(i), "ab"), terms("ab"), i));
    table.set_do_file(rows);
    set_asynchronous_pump(count_pump);
    prepare_and_search();
    set_asynchronous_pump(nullptr);
    EXPECT_EQ(table.files[0].result, 1);
    EXPECT_EQ(result_map.at(table.files[0].path).begins[0].size(), size_t{1} << 20);
    // For 31 rows, at least two calls per row and at most six per row plus 20 are allowed, far
    // below one per line.
    EXPECT_GE(pump_calls, 31 * 2);
    EXPECT_LE(pump_calls, 31 * 6 + 20);
}

TEST(DoFile, TableOperations) {
    do_file table;
    options first = terms("one"), second = terms("two");
    table.set_do_file({row_for("/x", first), row_for("/x", second)});
    // Setting the table from its own rows keeps both of them.
    table.set_do_file(table.files);
    ASSERT_EQ(table.files.size(), 2u);
    // With duplicate paths, a lookup by path returns the first row's options. An unknown path or
    // an index past the end returns default options, and file_open past the end gives nullptr.
    EXPECT_EQ(table.get_option("/x"), first);
    EXPECT_EQ(table.get_option(1), second);
    EXPECT_EQ(table.get_option("/none"), options{});
    EXPECT_EQ(table.get_option(5), options{});
    EXPECT_EQ(table.file_open(9), nullptr);

    // A length of 0 already counts as measured, so get_filelength returns it without touching the
    // file.
    table.files[0].length = 0;  // already measured: returned without touching a file
    EXPECT_EQ(table.get_filelength(0), 0);
    table.set_do_file({});
    EXPECT_TRUE(table.files.empty());
}

}  // namespace
