// Gathers every file below a folder for the file list.
#pragma once

#include <atomic>
#include <string>
#include <vector>

// Appends to `out` the path of every regular file, or symbolic link to one, below
// `folder`, depth first: a sub-folder's files come at the place where the sub-folder
// stands among its siblings, and siblings are taken in byte order of their names.
// Hidden entries are included. Links to folders are not followed (a link to an ancestor
// would never end); FIFOs, sockets and devices are skipped (opening one can block
// forever). A folder that cannot be read contributes nothing.
// Returns false as soon as `stop` is seen set, checked once per entry; `out` then holds
// what was gathered so far.
bool WalkFolder(const std::string& folder, std::vector<std::string>& out,
                const std::atomic<bool>& stop);
