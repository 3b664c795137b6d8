#pragma once

#include "data/sqlite_connection.h"

#include <string>

namespace varnelo::fuzz {

// Every row of every table, for "nothing changed" comparisons.
std::string tablesText(SqliteConnection &db);

// Stops the run when the file is damaged or a row refers to a parent that does not exist.
void requireSoundDatabase(SqliteConnection &db);

} // namespace varnelo::fuzz
