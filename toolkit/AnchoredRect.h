// Where a control designed for a fixed window stands once the window is
// resized: an anchored edge keeps its distance to that window edge.
#pragma once

#include <QRect>

// `design` after the content area has grown by `delta` (or shrunk, when
// negative). A control anchored on neither edge of an axis keeps its place
// relative to the centre.
QRect anchoredRect(const QRect &design, QSize delta, Qt::Edges anchors);
