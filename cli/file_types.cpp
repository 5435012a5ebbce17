/*
 * Holds the file types as a vector of names with their globs, seeded from a built-in array written
 * in name order and kept in that order, so listing prints them as stored. add splits NAME:GLOB,
 * then appends the glob to an existing type or inserts a new type before the first greater name.
 * find compares exact names in a linear pass.
 */
#include "file_types.h"

#include <algorithm>

namespace {

struct built_in_type {
    const char* name;
    std::initializer_list<const char*> globs;
};

// Common names and their files, alike to what other search tools call them.
const built_in_type built_in_types[] = {
    {"c", {"*.c", "*.h"}},
    {"cmake", {"*.cmake", "CMakeLists.txt"}},
    {"cpp", {"*.C", "*.cc", "*.cpp", "*.cxx", "*.c++", "*.h", "*.H", "*.hh", "*.hpp", "*.hxx", "*.h++", "*.inl"}},
    {"cs", {"*.cs"}},
    {"css", {"*.css", "*.scss", "*.sass", "*.less"}},
    {"go", {"*.go"}},
    {"html", {"*.htm", "*.html", "*.xhtml"}},
    {"java", {"*.java"}},
    {"js", {"*.js", "*.jsx", "*.mjs", "*.cjs"}},
    {"json", {"*.json"}},
    {"kotlin", {"*.kt", "*.kts"}},
    {"lua", {"*.lua"}},
    {"make", {"Makefile", "makefile", "GNUmakefile", "*.mk", "*.mak"}},
    {"md", {"*.md", "*.markdown"}},
    {"perl", {"*.pl", "*.pm", "*.t"}},
    {"php", {"*.php"}},
    {"py", {"*.py", "*.pyi"}},
    {"ruby", {"*.rb", "Gemfile", "Rakefile"}},
    {"rust", {"*.rs"}},
    {"sh", {"*.sh", "*.bash", "*.zsh", ".bashrc", ".profile"}},
    {"sql", {"*.sql"}},
    {"swift", {"*.swift"}},
    {"toml", {"*.toml"}},
    {"ts", {"*.ts", "*.tsx", "*.mts", "*.cts"}},
    {"txt", {"*.txt"}},
    {"xml", {"*.xml", "*.xsd", "*.xsl", "*.svg"}},
    {"yaml", {"*.yaml", "*.yml"}},
};

}  // namespace

file_type_table::file_type_table() {
    for (const built_in_type& type : built_in_types)
        types_.push_back({type.name, std::vector<std::string>(type.globs.begin(), type.globs.end())});
}

std::string file_type_table::add(const std::string& definition) {
    const size_t colon = definition.find(':');
    // Rejects an empty name (":*.x"), a missing colon and an empty glob ("x:"). Only the first
    // colon splits, so "a:b:c" gives type a the glob "b:c".
    if (colon == 0 || colon == std::string::npos || colon + 1 == definition.size())
        return "--type-add: expected NAME:GLOB, got '" + definition + "'";
    const std::string name = definition.substr(0, colon);
    const std::string glob = definition.substr(colon + 1);
    const auto type = std::find_if(types_.begin(), types_.end(), [&](const file_type& t) { return t.name == name; });
    if (type != types_.end()) {
        type->globs.push_back(glob);
    } else {
        // Names compare as std::string, byte by byte and case-sensitively. A new name goes before
        // the first greater one; with none greater, find_if returns end and it is appended.
        const auto place = std::find_if(types_.begin(), types_.end(), [&](const file_type& t) { return t.name > name; });
        types_.insert(place, {name, {glob}});
    }
    return "";
}

const file_type* file_type_table::find(const std::string& name) const {
    for (const file_type& type : types_)
        if (type.name == name) return &type;
    return nullptr;
}

std::string file_type_table::listing() const {
    std::string text;
    for (const file_type& type : types_) {
        text += type.name + ":";
        // The first glob follows the colon after a space, later ones after a comma, giving "c:
        // *.c, *.h".
        const char* separator = " ";
        for (const std::string& glob : type.globs) {
            text += separator + glob;
            separator = ", ";
        }
        text += "\n";
    }
    return text;
}
