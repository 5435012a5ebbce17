// Where an installed Gravelkin keeps its settings: $XDG_CONFIG_HOME/gravelkin (by default
// ~/.config/gravelkin). The launcher starts the window there, so the settings file
// default.gks still lies in the folder the program starts in. Earlier versions were
// started in the data folder ~/.local/share/gravelkin instead.
#pragma once

#include <filesystem>

// $XDG_CONFIG_HOME/gravelkin, or $HOME/.config/gravelkin when the variable is unset,
// empty or not absolute.
std::filesystem::path SettingsFolder();

// When the program runs in SettingsFolder() and finds no default.gks there, moves the one
// an earlier version kept in the data folder into it. Moving (not copying) makes this
// happen once. A file that cannot be moved stays where it is; the program then starts
// with the default settings.
void MoveEarlierSettingsFile();
