// Standard input as the one file of a job (filter mode): read whole into a private
// temporary file, which the job searches and rewrites in place, and which is then copied
// to standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class stdin_spool {
public:
    stdin_spool() = default;
    ~stdin_spool();  // removes the temporary folder and everything in it
    stdin_spool(const stdin_spool&) = delete;
    stdin_spool& operator=(const stdin_spool&) = delete;

    // Reads standard input to its end into a new file in a folder of its own (mode 0700,
    // below TMPDIR or /tmp). Returns an error text, or "".
    std::string fill();
    // Copies the file as it is now to `out`, removing the temporary folder first (the
    // open file stays readable). Returns an error text, or "".
    std::string copy_to(std::FILE* out);

    const std::string& path() const { return path_; }
    uint64_t size() const { return size_; }

private:
    void remove_folder();

    std::string folder_, path_;
    uint64_t size_ = 0;
};
