// Standard input as the one file of a job (filter mode): read whole into a private
// temporary file, which the job searches, writing its result to a second, unnamed one
// beside it, which is then copied to standard output.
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
    // The unnamed file for the job's result, made on the first call; null (errno set) when
    // it cannot be made. It is never flushed to disk: it lives only until it is copied out.
    std::FILE* output();
    // Copies the job's result, when `transformed`, else the input as it is, to `out`,
    // removing the temporary folder first (the open files stay readable). Returns an
    // error text, or "".
    std::string copy_to(std::FILE* out, bool transformed);

    const std::string& path() const { return path_; }
    uint64_t size() const { return size_; }

private:
    void remove_folder();

    std::string folder_, path_;
    uint64_t size_ = 0;
    std::FILE* output_ = nullptr;
};
