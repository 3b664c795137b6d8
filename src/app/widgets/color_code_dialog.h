#pragma once
#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
class QWidget;
namespace varnelo {
struct Theme;
QCoro::Task<std::optional<QColor>> showColorCodeDialog(QWidget *parent, const Theme &theme, QString title);
} // namespace varnelo
