// The streamed search: files added from another thread while the workers run come back
// in the order added, each with the outcome a search call gives it; two names of one file
// are searched once; a stop ends the stream with only searched files handed back; a file
// handed over with its walked folder is the file the walk listed, whatever happens to the
// folder's name; a match's bytes stay its own while the worker reads other files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Search_stream.h"
#include "Walk.h"
#include "search_test_support.h"

namespace {

using namespace search_test;

struct expected_file {
    std::string name;
    int32_t result;
    int32_t reason;
    size_t places;  // of a match
};

class SearchStream : public ::testing::Test {
protected:
    // Adds every file on a thread of its own, as a folder walk does.
    std::thread add_all(search_stream& stream, const std::vector<std::string>& names) {
        return std::thread([&stream, &names, this] {
            for (size_t k = 0; k < names.size(); ++k)
                stream.add(folder / names[k], names[k]);
            stream.close();
        });
    }

    temp_folder folder;
    scan_job job;
};

TEST_F(SearchStream, FilesComeBackInTheOrderAddedWithTheirOutcomes) {
    std::vector<expected_file> expected{
        {"a", 1, reason_none, 2},
        {"missing", -1, reason_cannot_open, 0},
        {"empty", -1, reason_empty, 0},
        {"a-hard", -1, reason_same_file, 0},  // a second name of "a"
        {"hay", -1, reason_no_match, 0},
    };
    folder.write("a", "needle, needle");
    folder.write("empty", "");
    ASSERT_EQ(::link((folder / "a").c_str(), (folder / "a-hard").c_str()), 0);
    folder.write("hay", "nothing");
    // Enough files of every size that workers finish them out of order.
    for (int k = 0; k < 600; ++k) {
        const std::string name = "f" + std::to_string(k);
        const bool match = k % 3 == 0;
        folder.write(name, std::string(static_cast<size_t>(k % 50) * 997, 'x') + (match ? "needle" : "hay"));
        expected.push_back({name, match ? 1 : -1, match ? reason_none : reason_no_match, match ? 1u : 0u});
    }
    std::vector<std::string> names;
    for (const expected_file& file : expected) names.push_back(file.name);

    search_stream stream(job, terms("needle"));
    std::thread adder = add_all(stream, names);
    size_t position = 0;
    while (std::optional<streamed_file> file = stream.next()) {
        ASSERT_LT(position, expected.size());
        const expected_file& want = expected[position];
        EXPECT_EQ(file->shown, want.name);
        EXPECT_EQ(file->row.index, static_cast<int32_t>(position));
        EXPECT_EQ(file->row.result, want.result) << want.name;
        EXPECT_EQ(file->row.reason, want.reason) << want.name;
        EXPECT_EQ(file->entry.has_value(), want.result == 1) << want.name;
        if (file->entry) {
            EXPECT_EQ(file->entry->begins[0].size(), want.places) << want.name;
        }
        if (want.reason == reason_same_file) {
            EXPECT_EQ(file->row.same_file, folder / "a");
        }
        stream.done_with(*file);
        EXPECT_FALSE(file->entry.has_value());
        ++position;
    }
    adder.join();
    EXPECT_EQ(position, expected.size());
}

// Far more files than may wait to be taken up: the adding thread waits for the workers
// now and then, and every file still comes back once, in order.
TEST_F(SearchStream, AnAddingThreadFarAheadWaitsAndLosesNothing) {
    constexpr int files = 6000;
    std::vector<std::string> names;
    for (int k = 0; k < files; ++k) names.push_back("f" + std::to_string(k));
    for (int k = 0; k < files; k += 7) folder.write(names[static_cast<size_t>(k)], "needle");
    search_stream stream(job, terms("needle"));
    std::thread adder = add_all(stream, names);
    int32_t position = 0;
    while (std::optional<streamed_file> file = stream.next()) {
        EXPECT_EQ(file->row.index, position);
        EXPECT_EQ(file->row.result, position % 7 == 0 ? 1 : -1) << file->shown;
        stream.done_with(*file);
        ++position;
    }
    adder.join();
    EXPECT_EQ(position, files);
}

TEST_F(SearchStream, StopEndsTheStreamWithOnlySearchedFilesHandedBack) {
    constexpr int32_t before_stop = 100, files = 1000;
    for (int k = 0; k < files; ++k) folder.write("f" + std::to_string(k), "a needle");

    search_stream stream(job, terms("needle"));
    // The stop comes while files are still being added: none added after it is searched.
    std::thread adder([&] {
        for (int32_t k = 0; k < files; ++k) {
            if (k == before_stop) job.request_stop();
            stream.add(folder / ("f" + std::to_string(k)));
        }
        stream.close();
    });
    int32_t last = -1;
    while (std::optional<streamed_file> file = stream.next()) {
        EXPECT_GT(file->row.index, last);
        EXPECT_LT(file->row.index, before_stop);
        last = file->row.index;
        EXPECT_EQ(file->row.result, 1) << file->row.path;
        stream.done_with(*file);
    }
    adder.join();
}

// Workers take up runs of files at a time. A stop that comes while they hold runs ends
// the stream soon: every file that comes back was searched, each once, in the order
// added, and the files before the stop all came back.
TEST_F(SearchStream, StopWhileWorkersHoldRunsOfFilesLosesAndDoublesNothing) {
    constexpr int32_t files = 3000, stop_after = 500;
    std::vector<std::string> names;
    for (int32_t k = 0; k < files; ++k) {
        names.push_back("f" + std::to_string(k));
        folder.write(names.back(), std::string(static_cast<size_t>(k % 40) * 100, 'x') + "needle");
    }
    search_stream stream(job, terms("needle"));
    std::thread adder = add_all(stream, names);
    int32_t last = -1, count = 0;
    while (std::optional<streamed_file> file = stream.next()) {
        if (count < stop_after) {
            EXPECT_EQ(file->row.index, last + 1);  // nothing lost before the stop
        }
        EXPECT_GT(file->row.index, last);  // nor doubled or reordered after it
        EXPECT_EQ(file->row.result, 1) << file->row.path;
        last = file->row.index;
        if (++count == stop_after) job.request_stop();
        stream.done_with(*file);
    }
    adder.join();
    EXPECT_GE(count, stop_after);
    EXPECT_LT(count, files);
}

// What becomes of a walked folder between the walk and the search of its files.
struct folder_change {
    const char* name;
    std::function<void(const std::string& folder, const std::string& elsewhere)> change;
    bool listed_files_searched;  // else they cannot be opened any more
};

class WalkedFolderChanged : public ::testing::TestWithParam<folder_change> {};

// The walk lists "sub"'s files, then "sub" is changed before the search opens them; a
// folder "elsewhere" holds files of the same names with another text. The search must
// read the files the walk listed or none, never those found under the name now.
TEST_P(WalkedFolderChanged, SearchReadsTheListedFilesOrNone) {
    temp_folder folder;
    namespace fs = std::filesystem;
    const std::string sub = folder / "sub", elsewhere = folder / "elsewhere";
    fs::create_directory(sub);
    fs::create_directory(elsewhere);
    constexpr int files = 20;
    for (int k = 0; k < files; ++k) {
        folder.write("sub/f" + std::to_string(k), "listed needle");
        folder.write("elsewhere/f" + std::to_string(k), "another text");
    }
    std::vector<walked_file> walked;
    walk_hooks hooks;
    hooks.take = [&](walked_file&& file) { walked.push_back(std::move(file)); };
    walk_options options;
    walk_paths({sub}, options, hooks);
    ASSERT_EQ(walked.size(), static_cast<size_t>(files));
    ASSERT_NE(walked.front().folder, nullptr);

    GetParam().change(sub, elsewhere);

    scan_job job;
    search_stream stream(job, terms("needle"));
    std::thread adder([&] {
        for (walked_file& file : walked) stream.add(file.full, file.shown, false, std::move(file.folder));
        stream.close();
    });
    int count = 0;
    while (std::optional<streamed_file> file = stream.next()) {
        ++count;
        if (GetParam().listed_files_searched) {
            EXPECT_EQ(file->row.result, 1) << file->row.path;
            ASSERT_TRUE(file->entry.has_value());
            EXPECT_EQ(std::string(file->entry->buffer->data, 13), "listed needle");
        } else {
            EXPECT_EQ(file->row.result, -1) << file->row.path;
            EXPECT_EQ(file->row.reason, reason_cannot_open) << file->row.path;
        }
        stream.done_with(*file);
    }
    adder.join();
    EXPECT_EQ(count, files);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WalkedFolderChanged,
    ::testing::Values(
        folder_change{"RenamedAndReplaced",
                      [](const std::string& folder, const std::string& elsewhere) {
                          std::filesystem::rename(folder, folder + "-moved");
                          std::filesystem::rename(elsewhere, folder);
                      },
                      true},
        folder_change{"ReplacedByALinkToAnother",
                      [](const std::string& folder, const std::string& elsewhere) {
                          std::filesystem::rename(folder, folder + "-moved");
                          std::filesystem::create_directory_symlink(elsewhere, folder);
                      },
                      true},
        folder_change{"Removed",
                      [](const std::string& folder, const std::string&) { std::filesystem::remove_all(folder); },
                      false}),
    [](const ::testing::TestParamInfo<folder_change>& info) { return std::string(info.param.name); });

// Sizes around the worker's read block: a small match is copied out of it, a larger one
// takes the block; files that do not match are read into the same block after them and
// must not change what a match holds.
TEST_F(SearchStream, MatchesKeepTheirOwnBytesWhileLaterFilesAreRead) {
    const size_t sizes[] = {1, 100, 30000, 40000, 70000, 200000, 1 << 20};
    std::vector<std::string> names, contents;
    int k = 0;
    for (size_t size : sizes) {
        for (int round = 0; round < 3; ++round, ++k) {
            std::string content(size, static_cast<char>('a' + k % 20));
            content.replace(0, std::min<size_t>(1, size), "N");
            names.push_back("match" + std::to_string(k));
            contents.push_back(content);
            folder.write(names.back(), content);
            // A file that does not match, at least as large, read right after it.
            names.push_back("other" + std::to_string(k));
            contents.push_back(std::string(size + 5000, 'z'));
            folder.write(names.back(), contents.back());
        }
    }
    search_stream stream(job, terms("N"));
    std::thread adder = add_all(stream, names);
    // Every file is held until all have come back, so that workers go on reading meanwhile.
    std::vector<streamed_file> held;
    while (std::optional<streamed_file> file = stream.next()) held.push_back(std::move(*file));
    adder.join();
    ASSERT_EQ(held.size(), names.size());
    for (size_t n = 0; n < held.size(); ++n) {
        const bool match = names[n].starts_with("match");
        ASSERT_EQ(held[n].entry.has_value(), match) << names[n];
        if (match) {
            const f_buffer& buffer = *held[n].entry->buffer;
            ASSERT_EQ(static_cast<size_t>(buffer.length), contents[n].size()) << names[n];
            EXPECT_TRUE(std::string_view(buffer.data, contents[n].size()) == contents[n]) << names[n];
        }
        stream.done_with(held[n]);
    }
}

// Auto format of a streamed match is settled from every byte, read or mapped: a binary
// byte at the very end makes it binary.
TEST_F(SearchStream, AutoFormatOfAMatchIsSettledFromAllItsBytes) {
    struct format_case {
        std::string name;
        int64_t size;
        bool binary_at_end;
    };
    const std::vector<format_case> cases{{"small-text", 1000, false},
                                         {"small-binary", 1000, true},
                                         {"read-binary", int64_t{2} << 20, true},
                                         {"mapped-text", int64_t{5} << 20, false},
                                         {"mapped-binary", int64_t{5} << 20, true}};
    std::vector<std::string> names;
    for (const format_case& one : cases) {
        const std::string path = folder.sparse(one.name, one.size, "needle");
        if (one.binary_at_end) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(one.size - 1);
            file.put('\x01');
        }
        names.push_back(one.name);
    }
    options opts = terms("needle");
    opts.file_format = file_format_choice::automatic;
    search_stream stream(job, opts);
    std::thread adder = add_all(stream, names);
    size_t n = 0;
    while (std::optional<streamed_file> file = stream.next()) {
        ASSERT_LT(n, cases.size());
        ASSERT_TRUE(file->entry.has_value()) << cases[n].name;
        const file_format_choice want =
            cases[n].binary_at_end ? file_format_choice::binary : file_format_choice::text;
        EXPECT_EQ(file->entry->opts.file_format, want) << cases[n].name;
        EXPECT_EQ(file->row.opts.file_format, want) << cases[n].name;
        stream.done_with(*file);
        ++n;
    }
    adder.join();
    EXPECT_EQ(n, cases.size());
}

}  // namespace

namespace {

// A file of `size` 'x' bytes with texts written at given offsets.
struct block_edge_case {
    const char* name;
    size_t size;
    std::vector<std::pair<size_t, std::string>> texts;
    std::string term;
};

// Every place of `term` in `content` that one pass left to right finds, resuming after each.
std::vector<file_offset> one_pass_places(const std::string& content, const std::string& term) {
    std::vector<file_offset> places;
    for (size_t at = content.find(term); at != std::string::npos; at = content.find(term, at + term.size()))
        places.push_back(static_cast<file_offset>(at));
    return places;
}

class PlacesOnlyStream : public ::testing::TestWithParam<block_edge_case> {};

// The read block is 256 KiB; a block after the first starts where the search of the one
// before could go on: after its last place, or the term's length less one before its end.
constexpr size_t block = 256 << 10;

// A dry run's stream keeps only the places of a match. A file larger than the worker's
// read block is then searched a block at a time: a term across a block's edge, on either
// side of it, or in a run of repeats must be found where one pass over the whole file
// finds it, as the stream that keeps the bytes (and reads the file whole) finds it.
TEST_P(PlacesOnlyStream, FindsThePlacesOnePassFinds) {
    const block_edge_case& param = GetParam();
    std::string content(param.size, 'x');
    for (const auto& [at, text] : param.texts) content.replace(at, text.size(), text);
    const std::vector<file_offset> want = one_pass_places(content, param.term);

    for (const stream_entries entries :
         {stream_entries::places_only, stream_entries::with_bytes, stream_entries::places_and_read_bytes}) {
        // Read bytes are kept for a file read whole; a larger one is mapped and let go.
        const bool places_only = entries == stream_entries::places_only ||
                                 (entries == stream_entries::places_and_read_bytes && content.size() > block);
        SCOPED_TRACE(entries == stream_entries::places_only  ? "places only"
                     : entries == stream_entries::with_bytes ? "with bytes"
                                                             : "places and read bytes");
        temp_folder folder;
        scan_job job;
        const std::string path = folder.write("input", content);
    ASSERT_EQ(::link(path.c_str(), (folder / "input-link").c_str()), 0);
        search_stream stream(job, terms(param.term), 0, entries);
        std::thread adder([&] {
            stream.add(path);
            stream.close();
        });
        std::optional<streamed_file> file = stream.next();
        adder.join();
        ASSERT_TRUE(file.has_value());
        ASSERT_EQ(file->entry.has_value(), !want.empty());
        EXPECT_EQ(file->row.reason, want.empty() ? reason_no_match : reason_none);
        if (file->entry) {
            EXPECT_EQ(file->entry->begins[0], want);
            for (size_t k = 0; k < want.size(); ++k)
                EXPECT_EQ(file->entry->ends[0][k] - file->entry->begins[0][k], static_cast<file_offset>(param.term.size()));
            const f_buffer& buffer = *file->entry->buffer;
            EXPECT_EQ(buffer.released, places_only);
            if (!places_only) {
                EXPECT_TRUE(std::string_view(buffer.data, content.size()) == content);
            }
        }
        stream.done_with(*file);
        EXPECT_FALSE(stream.next().has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    BlockEdges, PlacesOnlyStream,
    ::testing::Values(
        block_edge_case{"SmallFileReadWhole", 1000, {{10, "needle"}}, "needle"},
        block_edge_case{"SmallestFileReadInBlocks", block + 1, {{block - 5, "needle"}}, "needle"},
        block_edge_case{"OneByteAcrossFirstEdge", 3 * block, {{block - 1, "needle"}}, "needle"},
        block_edge_case{"HalfAcrossFirstEdge", 3 * block, {{block - 3, "needle"}}, "needle"},
        block_edge_case{"AllButOneByteAcrossFirstEdge", 3 * block, {{block - 5, "needle"}}, "needle"},
        block_edge_case{"EndsAtFirstEdge", 3 * block, {{block - 6, "needle"}}, "needle"},
        block_edge_case{"StartsAtFirstEdge", 3 * block, {{block, "needle"}}, "needle"},
        block_edge_case{"AcrossSecondEdge", 3 * block, {{2 * block - 5 - 3, "needle"}}, "needle"},
        block_edge_case{"RepeatsAcrossFirstEdge", 3 * block, {{block - 7, std::string(20, 'a')}}, "aaa"},
        block_edge_case{"PlaceBeforeEdgeMovesTheNextBlock", 3 * block, {{block - 5, "ababababab"}}, "abab"},
        block_edge_case{"LastBytesOfTheFile", 2 * block + 100, {{2 * block + 94, "needle"}}, "needle"},
        block_edge_case{"NowhereInALargeFile", 3 * block, {}, "needle"}),
    [](const ::testing::TestParamInfo<block_edge_case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A walked file of a dry run: its size, where its needle stands (none: npos), and whether
// its first bytes hold a binary one.
struct walked_case {
    const char* name;
    size_t size;
    size_t needle_at;
    bool binary;
};

class WalkedPlacesOnly : public ::testing::TestWithParam<walked_case> {};

// What a streamed file came back with.
struct outcome {
    int32_t result;
    int32_t reason;
    file_offset length;
    std::string path;
    std::vector<file_offset> places;
};

constexpr size_t read_block = 256 << 10;
constexpr size_t nowhere = std::string::npos;

// A dry run reads a walked file before measuring it, and takes a read that stops short of
// the worker's block as the whole file. Whatever the file's size next to that block, its
// outcome, length and places must be those of a search that measures the file first. A
// second name of the file (a hard link) is left out by the walk, on the identity the
// stream then searches it by.
TEST_P(WalkedPlacesOnly, OutcomeIsThatOfAMeasuredSearch) {
    const walked_case& param = GetParam();
    std::string content(param.size, 'x');
    if (param.binary) content[0] = '\x01';
    if (param.needle_at != std::string::npos) content.replace(param.needle_at, 6, "needle");
    temp_folder folder;
    const std::string path = folder.write("input", content);

    auto search_once = [&](stream_entries entries, bool walked) {
        std::vector<walked_file> files;
        walk_hooks hooks;
        hooks.take = [&](walked_file&& file) { files.push_back(std::move(file)); };
        walk_options options;
        options.skip_binary = false;  // left to the search, as gravelkin does
        walk_paths({folder.path()}, options, hooks);
        EXPECT_EQ(files.size(), 1u);
        EXPECT_NE(files.front().inode, 0u);
        scan_job job;
        search_stream stream(job, terms("needle"), 0, entries);
        std::thread adder([&] {
            if (walked) {
                stream.add(std::move(files.front()), true);
            } else {
                stream.add(path, path, true);
            }
            stream.close();
        });
        std::vector<outcome> out;
        while (std::optional<streamed_file> file = stream.next()) {
            const _file_& row = file->row;
            out.push_back({row.result, row.reason, row.length, row.path,
                           file->entry ? file->entry->begins[0] : std::vector<file_offset>{}});
            stream.done_with(*file);
        }
        adder.join();
        return out;
    };
    const std::vector<outcome> measured = search_once(stream_entries::with_bytes, false);
    const std::vector<outcome> read_first = search_once(stream_entries::places_only, true);
    ASSERT_EQ(measured.size(), 1u);
    ASSERT_EQ(read_first.size(), 1u);
    const outcome &want = measured[0], &got = read_first[0];
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.reason, want.reason);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.length, static_cast<file_offset>(param.size));
    EXPECT_EQ(got.places, want.places);
    EXPECT_EQ(want.places.empty(), param.binary || param.needle_at == nowhere);
    EXPECT_EQ(got.path, path);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WalkedPlacesOnly,
    ::testing::Values(walked_case{"Empty", 0, nowhere, false},
                      walked_case{"SmallMatch", 100, 10, false},
                      walked_case{"SmallNoMatch", 100, nowhere, false},
                      walked_case{"SmallBinary", 100, 10, true},
                      walked_case{"OneShortOfTheBlockMatchAtItsEnd", read_block - 1, read_block - 7, false},
                      walked_case{"FillsTheBlockMatchAtItsEnd", read_block, read_block - 6, false},
                      walked_case{"OneOverTheBlockMatchAtItsEnd", read_block + 1, read_block - 5, false},
                      walked_case{"LargeBinary", 3 * read_block, 2 * read_block, true},
                      walked_case{"LargeMatchFarIn", 3 * read_block, 2 * read_block + 3, false}),
    [](const ::testing::TestParamInfo<walked_case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Files of /proc claim no size and are read a page or a line at a time: a short read there
// is no end of file, so a dry run measures them as it measures every file and finds them
// empty, as a search that measures first does.
TEST(WalkedPlacesOnlyPseudoFiles, AreMeasuredLikeAnyFile) {
    const std::string folder = "/proc/sys/kernel";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
    std::vector<walked_file> files;
    walk_hooks hooks;
    hooks.take = [&](walked_file&& file) { files.push_back(std::move(file)); };
    walk_options options;
    options.skip_binary = false;
    walk_paths({folder}, options, hooks);
    ASSERT_FALSE(files.empty());
    scan_job job;
    search_stream stream(job, terms("1"), 0, stream_entries::places_only);
    std::thread adder([&] {
        for (walked_file& file : files) stream.add(std::move(file), false);
        stream.close();
    });
    size_t count = 0;
    while (std::optional<streamed_file> file = stream.next()) {
        ++count;
        EXPECT_NE(file->row.reason, reason_none) << file->row.path;
        EXPECT_FALSE(file->entry.has_value()) << file->row.path;
        stream.done_with(*file);
    }
    adder.join();
    EXPECT_GT(count, 0u);
}

}  // namespace
