// A unified diff coloured for a terminal: headers bold, hunk lines cyan, removed lines red,
// added lines green; context lines as they are.
#pragma once

#include <string>
#include <string_view>

std::string coloured_diff(std::string_view diff);
