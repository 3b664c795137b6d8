#pragma once

#include <QRectF>

// Where things stand on the printed notebook page, in points on an A4 page (595.28 × 841.89) from
// its top-left corner. The artwork (tools/notebook_artwork) is drawn from the same numbers as the
// text placed over it, so its ruled grid and the printed rows cannot drift apart.
namespace varnelo::notebook_geometry {

inline constexpr double kPageWidth = 595.28;
inline constexpr double kPageHeight = 841.89;

// The template page: 22 ruled rows under a title row.
inline constexpr int kTemplateRows = 22;
inline constexpr double kFirstRowTop = 138.9;
inline constexpr double kTemplatePitch = 29.445;
inline constexpr double kGridLeft = 15.94;
inline constexpr double kGridTop = 95.71;
inline constexpr double kGridWidth = 563.4;
inline constexpr double kColumnRules[] = {414.95, 297.66, 181.24}; // item | quantity | price | total

// Column boxes (x, width), from the right.
struct Column {
    double x, width;
};
inline constexpr Column kItemColumn{417, 159};
inline constexpr Column kQuantityColumn{300, 112};
inline constexpr Column kPriceColumn{184, 110};
inline constexpr Column kTotalColumn{20, 157};

// The artwork's placeholders, covered in white before the store's own data is drawn.
inline constexpr QRectF kLogoSpot{32, 22, 68, 58};
inline constexpr QRectF kContactSpot{484, 26.5, 67.5, 45};
inline constexpr QRectF kTitleBand{113.5, 18.5, 363, 27.5};
inline constexpr QRectF kTotalLabelSpot{401, 792, 162, 31};
inline constexpr QRectF kTotalBand{kGridLeft, 789, kGridWidth, 31};

// The plates for the notebook's name and the print date.
inline constexpr QRectF kDatePlate{121.7, 47.34, 168, 29.87};
inline constexpr QRectF kNamePlate{305.8, 47.34, 168, 29.87};

} // namespace varnelo::notebook_geometry
