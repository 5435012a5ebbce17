// A job object of its own: stopping between files, the sink, and the search's data-safety
// rules (files that change after measuring, two names of one file, places within the
// budget, admission while other files are searched).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "File_dispose.h"
#include "base/fault_hooks.h"
#include "input/mapped_buffer.h"
#include "job/default_job.h"
#include "job/search_budget.h"
#include "search_test_support.h"

namespace {

using namespace search_test;

class ScanJob : public ::testing::Test {
protected:
    void TearDown() override { job.clear_export(); }

    // `count` small files, every third one holding "needle".
    void many_files(int count) {
        std::vector<_file_> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(row_for(folder.write("f" + std::to_string(i), i % 3 == 0 ? "a needle" : "hay"),
                                   terms("needle"), i));
        table.set_do_file(rows);
    }

    // The row positions the sink heard about at `step`.
    std::set<int32_t> heard(row_event::step step) {
        std::lock_guard<std::mutex> lock(events_guard);
        std::set<int32_t> rows;
        for (const row_event& event : events)
            if (event.what == step) rows.insert(event.row);
        return rows;
    }

    // Records every event; stops the job once `stop_after` events of `stop_step` came.
    void listen(row_event::step stop_step = row_event::step::prepared, int stop_after = -1) {
        job.set_sink([this, stop_step, stop_after](const row_event& event) {
            std::lock_guard<std::mutex> lock(events_guard);
            events.push_back(event);
            if (event.what == stop_step && ++seen_of_step == stop_after) job.request_stop();
        });
    }

    temp_folder folder;
    do_file table;
    scan_job job;
    std::mutex events_guard;
    std::vector<row_event> events;
    int seen_of_step = 0;
};

TEST_F(ScanJob, SinkHearsEveryRowWithItsOutcome) {
    many_files(25);
    listen();
    job.preparing(table);
    job.searching(table);
    EXPECT_FALSE(job.stopped());
    EXPECT_EQ(heard(row_event::step::prepared).size(), 25u);
    EXPECT_EQ(heard(row_event::step::searched).size(), 25u);
    for (const row_event& event : events) {
        if (event.what != row_event::step::searched) continue;
        EXPECT_EQ(event.result, event.row % 3 == 0 ? 1 : -1) << event.row;
        EXPECT_EQ(event.failure, event.row % 3 == 0 ? "" : "no match") << event.row;
    }
    EXPECT_EQ(job.results().size(), 9u);
    EXPECT_TRUE(result_map.empty()) << "a job of its own leaves the default job alone";
}

TEST_F(ScanJob, StopEndsSearchingAtTheNextFile) {
    many_files(300);
    listen(row_event::step::searched, 5);
    job.preparing(table);
    job.searching(table);
    EXPECT_TRUE(job.stopped());
    const std::set<int32_t> searched = heard(row_event::step::searched);
    // Each worker ends the file it has in hand.
    EXPECT_GE(searched.size(), 5u);
    EXPECT_LE(searched.size(), 5u + std::thread::hardware_concurrency());
    for (int32_t i = 0; i < 300; ++i) {
        const _file_& row = table.files[i];
        if (searched.count(i)) {
            EXPECT_EQ(row.result, i % 3 == 0 ? 1 : -1) << i;
        } else {  // not reached: still as preparing left it
            EXPECT_EQ(row.result, -1) << i;
            EXPECT_EQ(row.reason, reason_none) << i;
            EXPECT_GT(row.length, 0) << i;
        }
    }
    // A later call stops at once until the request is cleared.
    job.searching(table);
    EXPECT_EQ(job.items_done(), 0);
    job.clear_stop();
    job.searching(table);
    EXPECT_FALSE(job.stopped());
    EXPECT_EQ(job.items_done(), 300);
}

TEST_F(ScanJob, StopEndsPreparingAtTheNextFile) {
    many_files(300);
    listen(row_event::step::prepared, 3);
    job.preparing(table);
    EXPECT_TRUE(job.stopped());
    const std::set<int32_t> prepared = heard(row_event::step::prepared);
    EXPECT_LT(prepared.size(), 300u);
    for (int32_t i = 0; i < 300; ++i)
        if (!prepared.count(i)) {
            EXPECT_EQ(table.files[i].length, -1) << i;
        }
}

TEST_F(ScanJob, DefaultJobExportsStopToo) {
    many_files(100);
    preparing(table);
    stop_and_jmp(true);
    searching(table);
    EXPECT_EQ(get_items_done(), 0);
    EXPECT_TRUE(result_map.empty());
    clone_jmp(nullptr);  // clears the request
    searching(table);
    EXPECT_EQ(get_items_done(), 100);
    _clear_export();
}

// What an overwrite may give up is each job's own: allowing the default job to force a
// read-only file leaves another job refusing it, until that job is allowed too.
TEST_F(ScanJob, WriteAllowancesAreEachJobsOwn) {
    const std::string locked = folder.write("locked", "a needle");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const auto overwrite = [&] {
        table.set_do_file({row_for(locked, [] { options o = terms("needle"); o.replace_text = "pin"; return o; }())});
        job.preparing(table);
        job.searching(table);
        job.finishing(job.results(), "Overwrite", "");
        return job.finish_outcomes().at(locked);
    };
    set_write_allowances({.force = true, .break_links = false});
    const finish_outcome refused = overwrite();
    set_write_allowances({});
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.reason, "read-only");
    EXPECT_FALSE(job.allowances().force);

    job.set_write_allowances({.force = true, .break_links = false});
    const finish_outcome forced = overwrite();
    EXPECT_TRUE(forced.written) << forced.reason;
    EXPECT_FALSE(get_write_allowances().force) << "the default job is not allowed by another job";
    std::ifstream written(locked);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "a pin");
}

// A file that grows or shrinks between measuring and searching is searched as it is now,
// whole, and what the search records is what it read.
TEST_F(ScanJob, FileThatChangesAfterMeasuringIsSearchedWhole) {
    const std::string growing = folder.write("growing", "needle");
    const std::string shrinking = folder.write("shrinking", "needle" + std::string(100, 'x'));
    const std::string beyond_budget = folder.write("beyond-budget", "needle");
    const std::string beyond = folder.write("beyond", "needle");
    table.set_do_file({row_for(growing, terms("needle"), 0), row_for(shrinking, terms("needle"), 1),
                       row_for(beyond, terms("needle"), 2), row_for(beyond_budget, terms("needle"), 3)});
    job.preparing(table);
    std::ofstream(growing, std::ios::app) << " and needle";
    ASSERT_EQ(::truncate(shrinking.c_str(), 10), 0);
    ASSERT_EQ(::truncate(beyond.c_str(), int64_t{3} << 30), 0);
    ASSERT_EQ(::truncate(beyond_budget.c_str(), search_budget::limit + 1), 0);
    job.searching(table);

    ASSERT_EQ(table.files[0].result, 1);
    const _pack& grown = job.results().at(growing);
    EXPECT_EQ(grown.buffer->length, 17);
    EXPECT_EQ(grown.buffer->disk_size, 17);
    EXPECT_EQ(grown.begins[0], (std::vector<file_offset>{0, 11}));
    EXPECT_EQ(table.files[0].length, 17);
    struct stat info {};
    ASSERT_EQ(::stat(growing.c_str(), &info), 0);
    EXPECT_EQ(grown.buffer->disk_inode, static_cast<int64_t>(info.st_ino));
    EXPECT_EQ(grown.buffer->disk_device, static_cast<int64_t>(info.st_dev));
    EXPECT_EQ(grown.buffer->disk_ctime_ns, info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec);

    ASSERT_EQ(table.files[1].result, 1);
    EXPECT_EQ(job.results().at(shrinking).buffer->length, 10);
    // Grown past 2 GiB: offsets are 64-bit, so it is taken whole like the others.
    ASSERT_EQ(table.files[2].result, 1) << row_failure_text(table.files[2]);
    EXPECT_EQ(job.results().at(beyond).buffer->length, int64_t{3} << 30);
    EXPECT_EQ(table.files[2].length, int64_t{3} << 30);
    // Grown past the memory budget: mapped, so searched whole all the same.
    ASSERT_EQ(table.files[3].result, 1) << row_failure_text(table.files[3]);
    EXPECT_EQ(job.results().at(beyond_budget).buffer->length, search_budget::limit + 1);
}

TEST_F(ScanJob, TwoNamesOfOneFileAreSearchedOnce) {
    const std::string target = folder.write("target", "needle");
    const std::string link = folder / "link";
    const std::string hard = folder / "hard";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(target.c_str(), hard.c_str()), 0);
    table.set_do_file({row_for(target, terms("needle"), 0), row_for(link, terms("needle"), 1),
                       row_for(hard, terms("needle"), 2)});
    listen();
    job.preparing(table);
    job.searching(table);
    EXPECT_EQ(table.files[0].result, 1);
    EXPECT_EQ(job.results().size(), 1u);
    for (int i : {1, 2}) {
        EXPECT_EQ(table.files[i].result, -1);
        EXPECT_EQ(row_failure_text(table.files[i]), "same file as " + target);
    }
    for (const row_event& event : events) {
        if (event.what == row_event::step::searched && event.row > 0) {
            EXPECT_EQ(event.failure, "same file as " + target);
        }
    }

    // A later call starts afresh, unless the job remembers the files of earlier calls.
    table.set_do_file({row_for(link, terms("needle"), 0)});
    job.preparing(table);
    EXPECT_EQ(table.files[0].reason, reason_none);
    job.remember_files(true);
    job.preparing(table);
    table.set_do_file({row_for(hard, terms("needle"), 0)});
    job.preparing(table);
    EXPECT_EQ(row_failure_text(table.files[0]), "same file as " + link);
    job.remember_files(false);
}

// Every byte a place: far more places than the budget holds beside the file.
TEST_F(ScanJob, FileWithTooManyPlacesFailsAlone) {
    const int32_t size = 20 << 20;
    table.set_do_file({row_for(folder.write("places", std::string(size, 'a')), terms("a"), 0),
                       row_for(folder.write("few", "a needle"), terms("needle"), 1)});
    job.preparing(table);
    job.searching(table);
    EXPECT_EQ(table.files[0].reason, reason_too_many_places);
    EXPECT_EQ(table.files[1].result, 1);
    EXPECT_EQ(job.results().size(), 1u);
}

// A large file that does not match, searched on one worker, must not crowd out a large
// file that matches on another: the second waits for the first one's bytes.
TEST_F(ScanJob, ParallelSearchWaitsForBytesInsteadOfFailing) {
    std::vector<_file_> rows;
    for (int i = 0; i < 20; ++i) rows.push_back(row_for(folder.write("s" + std::to_string(i), "hay"), terms("needle"), i));
    rows[0] = row_for(folder.sparse("big-miss", 140000000), terms("needle"), 0);
    rows[10] = row_for(folder.sparse("big-match", 140000000, "needle"), terms("needle"), 10);
    table.set_do_file(rows);
    job.preparing(table);
    job.searching(table);
    EXPECT_EQ(table.files[0].reason, reason_no_match);
    EXPECT_EQ(table.files[10].result, 1) << skip_reason_text(table.files[10].reason);
}

TEST_F(ScanJob, UnreadableOrOversizedFilesAreNeverRead) {
    const std::string locked = folder.write("locked", "needle");
    ::chmod(locked.c_str(), 0);
    options text = terms("needle"), autodetect = terms("needle");
    autodetect.file_format = file_format_choice::automatic;
    const std::string big = folder.sparse("big", search_budget::limit + 1, "\x01");
    table.set_do_file({row_for(locked, text, 0), row_for(locked, autodetect, 1), row_for(big, autodetect, 2)});
    job.preparing(table);
    if (::geteuid() != 0) {
        for (int i : {0, 1}) {
            EXPECT_EQ(table.files[i].length, -1) << i;
            EXPECT_EQ(table.files[i].reason, reason_cannot_open) << i;
        }
    }
    // Larger than the search could ever take: measured, but its bytes are not classified.
    EXPECT_EQ(table.files[2].length, search_budget::limit + 1);
    EXPECT_EQ(table.files[2].opts.file_format, file_format_choice::automatic);
}

// The writer is stopped from the sink after its third output: each output is whole or
// absent, and the outcomes say which.
TEST_F(ScanJob, StopDuringFinishingLeavesOutputsWholeOrAbsent) {
    temp_folder out;
    std::vector<_file_> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(row_for(folder.write("f" + std::to_string(i), std::string(50000, 'x') + "needle"),
                               [] { options o = terms("needle"); o.replace_text = "pin"; return o; }(), i));
    table.set_do_file(rows);
    job.preparing(table);
    job.searching(table);
    ASSERT_EQ(job.results().size(), 40u);
    listen(row_event::step::finished, 3);
    job.finishing(job.results(), "Customize", out.path());
    EXPECT_TRUE(job.stopped());

    const auto outcomes = job.finish_outcomes();
    EXPECT_GE(outcomes.size(), 3u);
    EXPECT_LT(outcomes.size(), 40u);
    int written = 0;
    for (const _file_& row : table.files) {
        const std::string output = out.path() + row.path;
        const auto outcome = outcomes.find(row.path);
        if (outcome != outcomes.end() && outcome->second.written) {
            ++written;
            EXPECT_EQ(outcome->second.output_path, output);
            std::ifstream file(output, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), {});
            EXPECT_EQ(bytes, std::string(50000, 'x') + "pin") << output;
        } else {
            EXPECT_FALSE(std::filesystem::exists(output)) << output;
        }
    }
    EXPECT_GE(written, 3);
    // Nothing else (no temporary file) was left in the output tree.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, written);
}

}  // namespace

// ---- Mapped files --------------------------------------------------------------------

namespace {

// The file the load hook acts on, and what it does to it.
std::string hooked_path;
std::function<void(const std::string&)> on_loaded;
void run_on_loaded(const std::string& path) {
    if (path == hooked_path && on_loaded) on_loaded(path);
}

class MappedFiles : public ScanJob {
protected:
    void SetUp() override { hooks->file_loaded = run_on_loaded; }
    void TearDown() override {
        on_loaded = nullptr;
        ScanJob::TearDown();
    }
    scoped_fault_hooks hooks;

    // Writes `content` to the file `name` and searches it for "needle", to be replaced by
    // "pin"; returns its path.
    std::string searched_for_needle(const std::string& name, const std::string& content) {
        const std::string path = folder.write(name, content);
        options opts = terms("needle");
        opts.replace_text = "pin";
        table.set_do_file({row_for(path, opts, 0)});
        job.preparing(table);
        job.searching(table);
        return path;
    }
};

// Files large enough to be mapped, with the term at their end.
std::string large_content() { return std::string(map_threshold, 'x') + "needle"; }

}  // namespace

// A file larger than the whole memory budget is mapped and searched; the budget holds only
// its places.
TEST_F(MappedFiles, FileLargerThanTheBudgetIsSearched) {
    const std::string huge = folder.sparse("huge", search_budget::limit + 4096, "hay");
    {
        std::fstream file(huge, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(search_budget::limit);
        file << "needle";
    }
    table.set_do_file({row_for(huge, terms("needle"), 0), row_for(folder.write("small", "a needle"), terms("needle"), 1)});
    job.preparing(table);
    job.searching(table);
    ASSERT_EQ(table.files[0].result, 1) << row_failure_text(table.files[0]);
    EXPECT_EQ(job.results().at(huge).begins[0], std::vector<file_offset>{search_budget::limit});
    EXPECT_EQ(table.files[1].result, 1);
}

// Keeps the program's heap (and any other private writable memory) within `headroom`
// bytes of what it uses now, for the life of the object: a search that copied a file
// larger than that would run out of memory.
class heap_headroom {
public:
    explicit heap_headroom(rlim_t headroom) {
        ::getrlimit(RLIMIT_DATA, &old_);
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmData:")) used_ = std::stoull(line.substr(7)) * 1024;
        rlimit limit = old_;
        limit.rlim_cur = std::min<rlim_t>(used_ + headroom, old_.rlim_max);
        ::setrlimit(RLIMIT_DATA, &limit);
    }
    ~heap_headroom() { ::setrlimit(RLIMIT_DATA, &old_); }
    heap_headroom(const heap_headroom&) = delete;
    heap_headroom& operator=(const heap_headroom&) = delete;
    bool known() const { return used_ > 0; }

private:
    rlimit old_{};
    rlim_t used_ = 0;
};

struct in_place_case {
    const char* name;
    position_choice position;
    text_type_choice text_type;
    const char* text;
    std::vector<file_offset> begins;
};
void PrintTo(const in_place_case& row, std::ostream* out) { *out << row.name; }

class MappedFileSearchedInPlace : public MappedFiles, public ::testing::WithParamInterface<in_place_case> {};

constexpr file_offset first_needle = file_offset{100} << 20;

// A mapped file larger than the budget is searched where it lies in every mode, with a
// pattern as with literal text: with less heap to spare than the file's size, it is still
// searched and its places found ("^" is a line's start in the Each Line mode).
TEST_P(MappedFileSearchedInPlace, WithLessHeapThanItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own memory does not fit a heap limit";
#endif
    const in_place_case& row = GetParam();
    const std::string huge = folder.sparse("huge", search_budget::limit + 4096, "hay\n");
    {
        std::fstream file(huge, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(first_needle - 1);
        file << "\nneedle 17\n";
        file.seekp(search_budget::limit);
        file << "needle 42\n";
    }
    options opts = terms(row.text);
    opts.position = row.position;
    opts.text_type = row.text_type;
    opts.line_format = line_format_choice::automatic;  // finds Unix
    opts.begin_position = 0;
    opts.end_position = 0;
    table.set_do_file({row_for(huge, opts, 0)});
    job.preparing(table);
    {
        const heap_headroom limited(rlim_t{128} << 20);
        ASSERT_TRUE(limited.known());
        job.searching(table);
    }
    ASSERT_EQ(table.files[0].result, 1) << row_failure_text(table.files[0]);
    EXPECT_EQ(job.results().at(huge).begins[0], row.begins);
}

INSTANTIATE_TEST_SUITE_P(
    rows, MappedFileSearchedInPlace,
    ::testing::Values(
        in_place_case{"each_line_literal", position_choice::line, text_type_choice::ordinary, "needle", {first_needle, search_budget::limit}},
        in_place_case{"each_line_pattern", position_choice::line, text_type_choice::pattern, "^needle \\d+", {first_needle}},
        in_place_case{"entire_pattern", position_choice::entire, text_type_choice::pattern, "needle \\d+", {first_needle, search_budget::limit}}),
    [](const auto& info) { return std::string(info.param.name); });

// A mapped file's literal places where the search's read blocks meet: found as one pass
// from left to right over the whole file finds them, without overlap.
class MappedFileReadInBlocks : public MappedFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(MappedFileReadInBlocks, FindsWhatOnePassFinds) {
    constexpr size_t mib = size_t{1} << 20;
    std::string content(6 * mib + 5, '.');
    content.replace(0, 6, "needle");
    content.replace(mib - 3, 6, "needle");            // across the first block's end
    // A run that "aaa" overlaps, its first place ending where a block for "aaa" ends
    // (each block after the first starts n - 1 bytes before the last one's end).
    content.replace(2 * mib - 6, 5, "aaaaa");
    content.replace(3 * mib - 6, 12, "needleneedle");  // two in a row, the second across
    content.replace(4 * mib - 1, 3, "aaa");
    content.replace(content.size() - 6, 6, "needle");
    const std::string text = GetParam();
    std::vector<file_offset> expected;
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + text.size()))
        expected.push_back(static_cast<file_offset>(at));

    const std::string path = folder.write("blocks", content);
    table.set_do_file({row_for(path, terms(text), 0)});
    job.preparing(table);
    job.searching(table);
    ASSERT_EQ(table.files[0].result, 1) << row_failure_text(table.files[0]);
    EXPECT_NE(job.results().at(path).buffer->mapping, nullptr);
    EXPECT_EQ(job.results().at(path).begins[0], expected);
}

INSTANTIATE_TEST_SUITE_P(rows, MappedFileReadInBlocks, ::testing::Values("needle", "aaa", "eneed", "e"),
                         [](const auto& info) { return std::string(info.param); });

// Small files whose bytes together exceed the budget: once it is full, the rest are mapped
// instead of read, so every one of them is searched and kept.
TEST_F(MappedFiles, SmallFilesBeyondTheBudgetAreMappedInstead) {
    const int count = static_cast<int>(search_budget::limit / (1 << 20)) + 16;
    std::vector<_file_> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(row_for(folder.sparse("f" + std::to_string(i), 1 << 20, "needle"), terms("needle"), i));
    table.set_do_file(rows);
    job.preparing(table);
    job.searching(table);
    for (int i = 0; i < count; ++i) EXPECT_EQ(table.files[i].result, 1) << i << " " << row_failure_text(table.files[i]);
    size_t mapped = 0;
    for (const auto& [path, entry] : job.results()) mapped += entry.buffer->mapping != nullptr;
    EXPECT_GE(mapped, 16u);
}

// A mapped file that shrinks while it is searched: reading its lost pages does not end the
// program; the row fails with a reason and leaves no result, and the other rows go on.
TEST_F(MappedFiles, FileThatShrinksWhileSearchedFailsWithAReason) {
    hooked_path = folder.write("shrinks", large_content());
    on_loaded = [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 4096), 0); };
    const std::string kept = folder.write("kept", large_content());
    table.set_do_file({row_for(hooked_path, terms("needle"), 0), row_for(kept, terms("needle"), 1)});
    job.preparing(table);
    job.searching(table);
    EXPECT_EQ(table.files[0].result, -1);
    EXPECT_EQ(row_failure_text(table.files[0]), "changed while searching");
    EXPECT_FALSE(job.results().contains(hooked_path));
    EXPECT_EQ(table.files[1].result, 1);
}

struct later_change {
    const char* name;
    std::function<void(const std::string& path)> change;
};
void PrintTo(const later_change& change, std::ostream* out) { *out << change.name; }

class MappedFileChangedAfterSearch : public MappedFiles, public ::testing::WithParamInterface<later_change> {};

// The writer copies a mapped file from the file itself, so one changed after the search is
// not written, wherever the output goes; what a viewer reads of it is still safe to read.
TEST_P(MappedFileChangedAfterSearch, IsNotWritten) {
    temp_folder out;
    const std::string path = searched_for_needle("big", large_content());
    ASSERT_EQ(table.files[0].result, 1);
    GetParam().change(path);

    const f_buffer& buffer = *job.results().at(path).buffer;
    volatile char last = buffer.data[buffer.length - 1];  // the viewer's way: a plain read
    (void)last;
    for (const char* save_folder : {"Customize", "Overwrite"}) {
        job.finishing(job.results(), save_folder, out.path());
        const finish_outcome outcome = job.finish_outcomes().at(path);
        EXPECT_FALSE(outcome.written) << save_folder;
        EXPECT_EQ(outcome.reason, "changed since search") << save_folder;
        EXPECT_EQ(outcome.code, write_failure::changed_since_search) << save_folder;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    rows, MappedFileChangedAfterSearch,
    ::testing::Values(later_change{"truncated", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
                      later_change{"edited_in_place",
                                   [](const std::string& path) {
                                       std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << "edit";
                                       // An edit in the same clock tick as the search shows no new time; move it.
                                       const timeval earlier[2] = {{1000, 0}, {1000, 0}};
                                       ASSERT_EQ(::utimes(path.c_str(), earlier), 0);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file deleted after the search says so, not "changed": read by the search or mapped,
// and a mapped one wherever its output goes.
TEST_F(MappedFiles, FileDeletedAfterSearchIsReportedDeleted) {
    temp_folder out;
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> save_folders;
    } cases[] = {
        {"read", "a needle", {"Overwrite"}},
        {"mapped", large_content(), {"Customize", "Overwrite"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = searched_for_needle(c.name, c.content);
        ASSERT_EQ(table.files[0].result, 1);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        for (const std::string& save_folder : c.save_folders) {
            job.finishing(job.results(), save_folder, out.path());
            const finish_outcome outcome = job.finish_outcomes().at(path);
            EXPECT_FALSE(outcome.written) << save_folder;
            EXPECT_EQ(outcome.reason, "deleted since search") << save_folder;
            EXPECT_EQ(outcome.code, write_failure::deleted_since_search) << save_folder;
        }
        job.clear_export();
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// The folder walk's binary skip, done by the search: a row that asks for it leaves a file
// whose first 64 KiB hold a binary byte out unsearched; a binary byte further on, or a row
// that does not ask, is searched as before.
TEST_F(ScanJob, RowsThatSkipBinaryFilesLeaveThemOutUnsearched) {
    const std::string binary = folder.write("binary", std::string("needle\x01", 7));
    const std::string late = folder.write("late", std::string(70000, 'x') + "\x01needle");
    const std::string named = folder.write("named", std::string("needle\x01", 7));
    std::vector<_file_> rows = {row_for(binary, terms("needle"), 0), row_for(late, terms("needle"), 1),
                                row_for(named, terms("needle"), 2)};
    rows[0].skip_binary = rows[1].skip_binary = true;
    table.set_do_file(rows);
    job.preparing(table);
    job.searching(table);
    EXPECT_EQ(table.files[0].result, -1);
    EXPECT_EQ(row_failure_text(table.files[0]), "binary");
    EXPECT_EQ(table.files[1].result, 1);
    EXPECT_EQ(table.files[2].result, 1);
}
