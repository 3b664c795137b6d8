#pragma once

struct sqlite3;

namespace varnelo {

// Registers varnelo_search_match(text, needle) on a connection: 1 when the needle occurs in the
// text, both folded by foldedForSearch, else 0 (NULL when either is NULL). A search in the store
// thereby compares exactly as the lists in memory do. Deterministic, without side effects.
void registerSearchFunction(sqlite3 *db);

} // namespace varnelo
