/*
 * Works out each axis alone with one shared rule: both edges anchored stretch the control, the far
 * edge alone shifts it, neither shifts it by half the growth.
 */
#include "AnchoredRect.h"

#include <algorithm>
#include <utility>

QRect anchoredRect(const QRect &design, QSize delta, Qt::Edges anchors)
{
    auto axis = [](int pos, int size, int grow, bool nearEdge, bool farEdge) {
        if (nearEdge && farEdge)
            size += grow;
        else if (farEdge)
            pos += grow;
        else if (!nearEdge)
            pos += grow / 2;
        // Shrinking a 50 wide control by 80 gives 0, not -30.
        return std::pair{pos, std::max(size, 0)};
    };
    const auto [x, w] = axis(design.x(), design.width(), delta.width(),
                             anchors.testFlag(Qt::LeftEdge), anchors.testFlag(Qt::RightEdge));
    const auto [y, h] = axis(design.y(), design.height(), delta.height(),
                             anchors.testFlag(Qt::TopEdge), anchors.testFlag(Qt::BottomEdge));
    return {x, y, w, h};
}
