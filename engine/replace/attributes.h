// Internal to the engine: copying the extended attributes and ACL that belong to a file.
#pragma once

// Copies the user extended attributes (user.*) and the access ACL of the file open at
// `from` to the file open at `to`, and in a run as root the security.* and trusted.*
// ones too (a binary's capabilities); false when one could not be copied.
bool copy_attributes(int from, int to);
