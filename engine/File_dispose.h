// The writer of one output file and the rules for where it goes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "pack.h"

struct dispose {
    _pack pack;
    std::string file_name;
    std::string out_folder;
    // Left empty by apply, which walks the ranges as one sorted list instead of looking
    // every position up here.
    std::unordered_map<int32_t, int32_t> hit_map;
    std::string base_folder;
    std::string base_name, extension;
    std::string rel_folder;
    std::string save_folder;
    std::string customize_folder;

    // Why the last apply wrote nothing ("" when it wrote its file).
    // One of "buffer released", "no file name", "output folder missing" (Customize),
    // "cannot create folder", "unknown operation", "changed since search" (Overwrite),
    // "output would overwrite input" (Default, Customize) or "cannot write".
    std::string failure;
    // The file the last apply wrote.
    std::string written_path;

    // 1 when the output was written completely, -1 otherwise (see `failure`).
    int32_t apply();
};

void default_paths(dispose& writer, const std::string& path);
void overwrite_paths(dispose& writer, const std::string& path);
void customize_paths(dispose& writer, const std::string& path);
void make_folders(dispose& writer);
