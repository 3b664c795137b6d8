#pragma once

#include "models/records.h"

namespace varnelo {

class SqliteStatement;

// The list records read by column position, with the checks of their fromMap: a long list then
// builds no map per row.
// id, name, phone, notes, created_at
CustomerRecord customerAt(const SqliteStatement &row);
// id, title, phone, notes, customer_id, created_at, customer_name, page_count
NotebookRecord notebookAt(const SqliteStatement &row);

} // namespace varnelo
