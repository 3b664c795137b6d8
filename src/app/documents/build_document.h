#pragma once

#include <QByteArray>
#include <QCoroTask>

#include <functional>

namespace varnelo {

// Builds a document (layout and PDF writing take seconds for long statements) on a worker thread,
// so the window keeps answering: a QPdfWriter, QPainter and text layout are safe off the GUI thread.
// The builder's own exceptions reach the caller.
QCoro::Task<QByteArray> buildDocument(std::function<QByteArray()> build);

} // namespace varnelo
