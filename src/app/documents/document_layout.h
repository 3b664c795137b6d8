#pragma once

// A small layout engine for printed documents: blocks stacked down A4 pages, laid out first
// (pagination, page count) and painted second. Lengths are in points; text is shaped by Qt
// (Arabic letter forms, the bidirectional algorithm) with a right-to-left base direction.
// Nothing here knows a widget.
//
// The blocks and their arrangement (layout_blocks.h), text (layout_text.h), tables
// (layout_table.h) and the pages with their header and footer, written as PDF (layout_pages.h).

#include "documents/layout_blocks.h"
#include "documents/layout_pages.h"
#include "documents/layout_table.h"
#include "documents/layout_text.h"
