#pragma once

#include "ui/theme.h"

#include <QStyledItemDelegate>

#include <optional>

namespace varnelo {

// A customer tile: book icon in a tinted pill, name, phone (left to right) or "لا يوجد رقم هاتف";
// at the end, before the chevron, the net in the trader's colours ("لنا" / "علينا") with a "+1"
// for balances in further currencies. The selected customer's tile is tinted.
class CustomerTileDelegate : public QStyledItemDelegate {
public:
    static constexpr int kTileHeight = 76;
    static constexpr int kTileGap = 8;

    using QStyledItemDelegate::QStyledItemDelegate;
    void setTheme(const Theme &theme) { m_theme = theme; }
    std::optional<qint64> selected;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Paints the net at the trailing end of `area` and gives the width it took (0 without one).
    double paintNet(QPainter &painter, const QModelIndex &index, const QRectF &area) const;

    Theme m_theme = Theme::startup();
};

} // namespace varnelo
