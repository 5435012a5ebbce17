/*
 * Writes and checks a journal's size record. record_text builds the header, the manifest's size
 * and mtime, the byte total and a SHA-256 line over all of these. write_size_record creates the
 * file once. recorded_journal_bytes reads it in a single read and pulls out the numbers with
 * numbers_of. It rebuilds the text from those numbers and requires an exact match. It then
 * requires the manifest's current size and mtime to equal the recorded ones.
 */
#include "undo/size_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "replace/replaced_input.h"
#include "base/sha256.h"
#include "undo/undo_folder.h"
#include "Undo_manifest.h"

namespace {

constexpr std::string_view record_header = "gravelkin-undo-size 1\n";
// Far longer than any record: a longer file is not one.
constexpr size_t record_limit = 512;

std::string record_text(int64_t manifest_size, int64_t manifest_mtime, int64_t bytes) {
    const std::string body = std::string(record_header) + "manifest " + std::to_string(manifest_size) + " " +
                             std::to_string(manifest_mtime) + "\nbytes " + std::to_string(bytes) + "\n";
    // The check covers every line before it, so changing the header or any number changes the
    // expected hash.
    return body + "check " + sha256_hex(body) + "\n";
}

// Reads the number at `at` in `text` up to `end_char`, moving `at` past that character.
std::optional<int64_t> number_at(std::string_view text, size_t& at, char end_char) {
    int64_t value = 0;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The end character must follow the digits directly; digits running to the end of the text
    // fail, so a record without its final newline is refused.
    if (error != std::errc() || end == text.data() + text.size() || *end != end_char) return std::nullopt;
    at = static_cast<size_t>(end - text.data()) + 1;
    return value;
}

// The three numbers of a record, found where the record puts them; the caller checks that
// the whole text is exactly the record of these numbers.
struct record_numbers {
    int64_t manifest_size, manifest_mtime, bytes;
};
std::optional<record_numbers> numbers_of(std::string_view text) {
    const std::string_view manifest_key = "manifest ", bytes_key = "bytes ";
    size_t at = record_header.size();
    if (!text.starts_with(record_header) || text.substr(at, manifest_key.size()) != manifest_key)
        return std::nullopt;
    at += manifest_key.size();
    const auto size = number_at(text, at, ' ');
    // The mtime is read only when the size parsed, leaving `at` where the size ended.
    const auto mtime = size ? number_at(text, at, '\n') : std::nullopt;
    if (!mtime || text.substr(at, bytes_key.size()) != bytes_key) return std::nullopt;
    at += bytes_key.size();
    const auto bytes = number_at(text, at, '\n');
    if (!bytes) return std::nullopt;
    return record_numbers{*size, *mtime, *bytes};
}

}  // namespace

bool write_size_record(int folder_fd, const struct stat& manifest, int64_t copies) {
    // The stored total includes the manifest: copies 4096 with a 300-byte manifest records 4396.
    // The record's own size is added only when reading.
    const std::string text = record_text(manifest.st_size, mtime_ns(manifest), copies + manifest.st_size);
    // With O_EXCL an existing record is never overwritten; the open fails, and so does the call.
    const int fd = ::openat(folder_fd, size_record_name, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // A failed close counts as a failed write too.
    return ::close(fd) == 0 && written;
}

std::optional<int64_t> recorded_journal_bytes(int journal_fd) {
    const owned_fd fd = open_journal_file(journal_fd, size_record_name, O_RDONLY);
    if (!fd.valid()) return std::nullopt;
    char text[record_limit];
    ssize_t got;
    do {
        got = ::read(fd.get(), text, sizeof text);
    } while (got < 0 && errno == EINTR);
    // A read filling all 512 bytes is taken as a file too long to be a record, so a record must be
    // shorter than the buffer.
    if (got <= 0 || static_cast<size_t>(got) == sizeof text) return std::nullopt;
    const std::string_view record(text, static_cast<size_t>(got));
    const auto numbers = numbers_of(record);
    // Rebuilding from the parsed numbers refuses any text they do not reproduce exactly: extra
    // lines, leading zeros or a wrong check line.
    if (!numbers || record_text(numbers->manifest_size, numbers->manifest_mtime, numbers->bytes) != record)
        return std::nullopt;
    struct stat manifest {};
    // Anything written to the manifest since, such as an undo's lines, changes its size or mtime,
    // and the record is then not believed.
    if (::fstatat(journal_fd, manifest_name, &manifest, AT_SYMLINK_NOFOLLOW) != 0 ||
        manifest.st_size != numbers->manifest_size || mtime_ns(manifest) != numbers->manifest_mtime)
        return std::nullopt;
    // A total of 4396 and a 120-byte record give 4516.
    return numbers->bytes + static_cast<int64_t>(record.size());
}

std::optional<int64_t> recorded_journal_bytes(const std::string& folder) {
    // O_NOFOLLOW makes a link given as the folder fail to open, so no record is read through it.
    const owned_fd journal(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return journal.valid() ? recorded_journal_bytes(journal.get()) : std::nullopt;
}
