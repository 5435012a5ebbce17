#include "file_report.h"

#include <cstdio>
#include <string_view>

namespace {

// Length of the valid UTF-8 sequence starting at `at`, or 0 when the bytes there are not one.
size_t utf8_sequence_length(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
    return length;
}

// A JSON string literal. Bytes that are not UTF-8 become \u00XX, so that every path can be
// told apart and read back byte for byte.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            if (const size_t length = utf8_sequence_length(text, at)) {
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
            if (byte < 0x20 || byte >= 0x80) {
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

}  // namespace

std::string format_text(const file_report& report) {
    std::string text = report.status + "\t" + report.path;
    if (!report.detail.empty()) text += "\t" + report.detail;
    text += "\n";
    for (const auto& range : report.ranges)
        text += std::string("\t") + range.term + "\t" + std::to_string(range.begin) + "\t" +
                std::to_string(range.end) + "\n";
    return text;
}

std::string format_json(const file_report& report) {
    std::string json = "{\"status\":" + json_string(report.status) + ",\"path\":" + json_string(report.path);
    if (report.status == "Done") json += ",\"output\":" + json_string(report.detail);
    if (report.status == "FAIL") json += ",\"reason\":" + json_string(report.detail);
    if (report.status == "OK") {
        json += ",\"ranges\":[";
        for (size_t k = 0; k < report.ranges.size(); ++k) {
            const auto& range = report.ranges[k];
            if (k) json += ",";
            json += std::string("{\"term\":\"") + range.term + "\",\"begin\":" + std::to_string(range.begin) +
                    ",\"end\":" + std::to_string(range.end) + "}";
        }
        json += "]";
    }
    return json + "}\n";
}
