// Which values the keys of the settings file take.
#pragma once

#include <string>

// Whether `value` is one the program understands for `key`. An empty value counts as
// understood (it stands for the default), and so does any value of a key the program
// does not check (the quoted CustomizeFolder, keys it does not use).
bool config_value_known(const std::string& key, const std::string& value);
