#pragma once

namespace varnelo {

class SqliteConnection;

// Scale 1000 is 50,000 customers and two million movements, far beyond any shop.
inline constexpr int kMaxDemoScale = 1000;

struct DemoDataSize {
    int customers = 0;
    int movements = 0;
    int notebooks = 0;
    int pagesPerNotebook = 0;
};

// What seedDemoData writes at a scale: 50 customers, 2,000 movements and 5 notebooks of 20 pages
// per unit, so scale 100 is the benchmark data set (5,000 customers, 200,000 movements,
// 500 notebooks, about 200,000 notebook rows).
DemoDataSize demoDataSize(int scale);

// A StateError for a scale outside 1..kMaxDemoScale.
void checkDemoScale(int scale);

// Fills an open, empty database (a StateError when it holds data or the scale is outside
// 1..kMaxDemoScale) with a realistic Arabic data set: customers with Sudanese phones,
// movements in SDG and USD over the last two years, notebooks of grocery items, some of them
// linked to their customer. The same scale always gives the same data.
void seedDemoData(SqliteConnection &db, int scale);

} // namespace varnelo
