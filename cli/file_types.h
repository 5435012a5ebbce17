// Named types of files for -t/--type and -T/--type-not: a built-in table of common
// languages and formats, each a list of globs, to which --type-add adds.
#pragma once

#include <string>
#include <vector>

struct file_type {
    std::string name;
    std::vector<std::string> globs;  // file names of the type: "*.c", "Makefile"
};

class file_type_table {
public:
    file_type_table();  // the built-in types

    // --type-add NAME:GLOB: GLOB joins the type NAME (made when new). Returns an error text,
    // or "".
    std::string add(const std::string& definition);
    // The type called `name`, or nullptr.
    const file_type* find(const std::string& name) const;
    // --type-list: "name: glob, glob" per type, in name order, a line each.
    std::string listing() const;

private:
    std::vector<file_type> types_;
};
