// The one mapping between a settings entry's fields and the settings dialog's controls,
// walked both to show an entry and to store the dialog's input into one.
#pragma once

#include <QString>

#include "options.h"

class TJobWindow;

// What an empty "End Position" / "Block Finish" is filled in with; stored as 0.
inline const QString end_of_line = QStringLiteral("End of Line");
inline const QString end_of_file = QStringLiteral("End of File");

// The position the text's leading digits spell, 0 when there are none; a number too
// large for a file offset gives the largest one.
file_offset leading_number(const QString& text);

// Shows the entry's position, operation, their values, the switches and the formats.
void load_bound_fields(TJobWindow& w, const options& entry);

// Stores the same fields from the dialog; disabled controls leave their fields as they were.
void store_bound_fields(TJobWindow& w, options& entry);
