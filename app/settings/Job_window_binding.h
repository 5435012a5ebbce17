// The one mapping between a settings entry's fields and the settings dialog's controls,
// walked both to show an entry and to store the dialog's input into one.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "options.h"

class QComboBox;
class TJobWindow;

// What an empty "End Position" / "Block Finish" is filled in with; stored as 0.
inline const QString end_of_line = QStringLiteral("End of Line");
inline const QString end_of_file = QStringLiteral("End of File");

// The position the text's leading digits spell, 0 when there are none; a number too
// large for a file offset gives the largest one.
file_offset leading_number(const QString& text);

// The "Encoding" list's names, "Auto" first; the list's item for `encoding` ("" is Auto;
// a name not in the list is added to it); the encoding its chosen item names ("" for Auto).
const QStringList& encoding_choices();
void show_encoding(QComboBox* list, const std::string& encoding);
std::string chosen_encoding(const QComboBox* list);

// Shows the entry's position, operation, their values, the switches and the formats.
void load_bound_fields(TJobWindow& w, const options& entry);

// Stores the same fields from the dialog; disabled controls leave their fields as they were.
void store_bound_fields(TJobWindow& w, options& entry);
