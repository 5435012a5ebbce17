// Everything the engine library exports.
#pragma once

#include <string>

#include "Asearch.h"
#include "Dir_get.h"
#include "File_aux.h"
#include "File_dispose.h"
#include "Output_preview.h"

// Appends `text` and a line feed to the file `name` + ".log".
void Log(const std::string& name, const std::string& text);
