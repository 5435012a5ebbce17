// Streaming an entry's output to a reader in pieces, so a large file is never held twice.
#include "Output_preview.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "write/apply_operation.h"
#include "write/buffered_output.h"
#include "write/byte_sink.h"
#include "write/found_places.h"
#include "write/hit_ranges.h"

namespace {

constexpr size_t piece_size = 1u << 20;

// Gathers the output in one piece and hands each full piece to the reader.
class piece_sink : public byte_sink {
public:
    explicit piece_sink(const std::function<bool(const char*, size_t)>& consume)
        : consume_(consume), piece_(std::make_unique_for_overwrite<char[]>(piece_size)) {}

    void put(const char* bytes, size_t count) override {
        while (count > 0 && !stopped_) {
            const size_t part = std::min(count, room());
            std::memcpy(piece_.get() + used_, bytes, part);
            advance(part);
            bytes += part;
            count -= part;
        }
    }
    void put_zeros(size_t count) override {
        while (count > 0 && !stopped_) {
            const size_t part = std::min(count, room());
            std::memset(piece_.get() + used_, 0, part);
            advance(part);
            count -= part;
        }
    }
    bool failed() const override { return stopped_; }

    bool finish() {
        hand_over();
        return !stopped_;
    }

private:
    size_t room() const { return piece_size - used_; }
    void advance(size_t count) {
        used_ += count;
        if (used_ == piece_size) hand_over();
    }
    void hand_over() {
        if (used_ > 0 && !stopped_ && !consume_(piece_.get(), used_)) stopped_ = true;
        used_ = 0;
    }

    const std::function<bool(const char*, size_t)>& consume_;
    std::unique_ptr<char[]> piece_;
    size_t used_ = 0;
    bool stopped_ = false;
};

// Counts the output bytes, notes where each place's bytes begin and end and keeps the
// bytes written for places.
class change_sink : public byte_sink {
public:
    void put(const char* bytes, size_t count) override {
        if (in_place_) changes.written.append(bytes, count);
        written_ += int64_t(count);
    }
    void put_zeros(size_t count) override {
        if (in_place_) changes.written.append(count, '\0');
        written_ += int64_t(count);
    }
    bool failed() const override { return false; }
    void place_begins(file_offset begin) override {
        changes.spans.push_back({begin, begin, written_, written_});
        in_place_ = true;
    }
    void place_ends(file_offset end) override {
        changes.spans.back().old_end = end;
        changes.spans.back().new_end = written_;
        in_place_ = false;
    }

    output_changes changes;

private:
    int64_t written_ = 0;
    bool in_place_ = false;
};

bool has_output(const _pack& pack) {
    const f_buffer* buffer = pack.buffer.get();
    const bool content = buffer && !buffer->released && buffer->length >= 0 &&
                         (buffer->length == 0 || buffer->data);
    return content && is_named(pack.opts.operates);
}

// The entry's output, as finishing writes it, to `sink`. A mapped entry whose places are
// found again is read in blocks from its file, opened afresh only while it is still the
// file the buffer maps.
bool write_output(const _pack& pack, byte_sink& sink) {
    const f_buffer& buffer = *pack.buffer;
    std::optional<copy_source> source;
    if (pack.places_found_by_writer && buffer.name) source.emplace(buffer, buffer.name, nullptr);
    return write_entry(pack, sorted_hits(pack, buffer.length), source ? source->fd() : -1, sink);
}

}  // namespace

bool preview_output(const _pack& pack,
                    const std::function<bool(const char* bytes, size_t count)>& consume) {
    if (!has_output(pack)) return false;
    piece_sink sink(consume);
    const bool written = write_output(pack, sink);
    return sink.finish() && written;
}

std::optional<std::string> preview_bytes(const _pack& pack) {
    std::string bytes;
    const bool complete = preview_output(pack, [&](const char* piece, size_t count) {
        bytes.append(piece, count);
        return true;
    });
    if (!complete) return std::nullopt;
    return bytes;
}

std::optional<output_changes> preview_changes(const _pack& pack) {
    if (!has_output(pack)) return std::nullopt;
    change_sink sink;
    if (!write_output(pack, sink)) return std::nullopt;
    return std::move(sink.changes);
}
