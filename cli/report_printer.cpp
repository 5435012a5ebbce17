/*
 * Writes file reports to a stream in one of three forms chosen by the style: tab-separated text,
 * one JSON object per file, or bare paths. Every form writes straight to the stream through put.
 * Colour codes enter only through put_coloured, so with colour off the output is plain.
 */
#include "report_printer.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "Places.h"
#include "Text_encoding.h"
#include "colour.h"
#include "diff_colour.h"
#include "path_text.h"

namespace {

// A JSON string literal. Text that is not UTF-8 (which paths never reach here) keeps each
// such byte as \u00XX rather than breaking the object.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            if (const size_t length = utf8_length_at(text, at)) {
                out.append(text.substr(at, length));
                at += length;
                continue;
            }
        }
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += static_cast<char>(byte);
            }
        }
        ++at;
    }
    return out + "\"";
}

// A path as JSON: {"text":"..."} when it is UTF-8, else {"bytes":"<base64>"}, so that
// every name can be read back byte for byte.
std::string json_path(std::string_view path) {
    if (is_utf8(path)) return "{\"text\":" + json_string(path) + "}";
    return "{\"bytes\":\"" + base64(path) + "\"}";
}

// Term 0 prints as A, term 1 as B, and so on.
char term_letter(const place_triple& place) { return static_cast<char>('A' + place.term); }

const char* status_colour(const std::string& status) {
    if (status == "OK") return colour_code::ok;
    if (status == "Done" || status == "Renamed") return colour_code::done;
    // Every other status, FAIL included, takes the failure colour.
    return colour_code::fail;
}

}  // namespace

void report_printer::print(const file_report& report) {
    if (style_.paths_only) {
        // With -l, only a matched file's path is written and nothing is written for the rest, even
        // in verbose mode.
        if (report.matched) print_path(report);
        return;
    }
    if (report.is_no_match() && !style_.verbose) return;
    if (style_.json) print_json(report);
    else print_text(report);
}

void report_printer::put_coloured(const char* code, std::string_view text) {
    if (style_.colour) put(code);
    put(text);
    if (style_.colour) put(colour_code::reset);
}

void report_printer::print_path(const file_report& report) {
    if (style_.null_after_path) {
        // With -0, the path goes out raw, neither escaped nor coloured, and ends with a NUL
        // instead of a newline, so every byte of a name reaches the reader unchanged.
        put(report.path);
        std::fputc('\0', out_);
        return;
    }
    put_coloured(colour_code::path, escaped_text(report.path));
    put("\n");
}

void report_printer::print_text(const file_report& report) {
    // A diff alone, so the output is a patch as it stands.
    if (!report.changes.empty()) {
        put(style_.colour ? coloured_diff(report.changes) : report.changes);
        return;
    }
    put_coloured(status_colour(report.status), report.status);
    put("\t");
    put_coloured(colour_code::path, escaped_text(report.path));
    if (!report.detail.empty()) {
        put("\t");
        put(escaped_text(report.detail));
    }
    // The encoding is added only in verbose mode, and only when text_encoding_decodes accepts it.
    if (style_.verbose && text_encoding_decodes(report.encoding)) put("\t" + report.encoding);
    put("\n");
    if (!report.places) return;
    each_place_of(*report.places, [&](const place_triple& place) {
        std::fprintf(out_, "\t%c\t%" PRId64 "\t%" PRId64 "\n", term_letter(place), place.begin, place.end);
    });
}

void report_printer::print_json(const file_report& report) {
    put("{\"status\":" + json_string(report.status) + ",\"path\":" + json_path(report.path));
    // The status decides the detail's key: the output path for Done, the new path for Renamed and
    // the reason for FAIL. Any other status leaves the detail out.
    if (report.status == "Done") put(",\"output\":" + json_path(report.detail));
    if (report.status == "Renamed") put(",\"to\":" + json_path(report.detail));
    if (report.status == "FAIL") put(",\"reason\":" + json_string(report.detail));
    if (text_encoding_decodes(report.encoding)) put(",\"encoding\":" + json_string(report.encoding));
    if (!report.changes.empty()) put(",\"diff\":" + json_string(report.changes));
    if (report.places) {
        put(",\"ranges\":[");
        const char* separator = "";
        // Each place's line (1 for the first) where the file's bytes are at hand: line
        // ends are counted from one place to the next.
        const f_buffer* bytes = report.places->buffer.get();
        const bool numbered = bytes && bytes->data;
        int64_t line = 1, counted_to = 0;
        each_place_of(*report.places, [&](const place_triple& place) {
            std::fprintf(out_, "%s{\"term\":\"%c\",\"begin\":%" PRId64 ",\"end\":%" PRId64, separator,
                         term_letter(place), place.begin, place.end);
            if (numbered) {
                line += std::count(bytes->data + counted_to, bytes->data + place.begin, '\n');
                counted_to = place.begin;
                std::fprintf(out_, ",\"line\":%" PRId64, line);
            }
            put("}");
            // The first object has no comma before it; every later one does.
            separator = ",";
        });
        put("]");
    }
    put("}\n");
}
