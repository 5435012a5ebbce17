// The library's main file: the log export for hosts.
#include "scanlib.h"

#include <cstdio>

void Log(const std::string& name, const std::string& text) {
    std::FILE* file = std::fopen((name + ".log").c_str(), "ab");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}
