/*
 * Keeps a Fenwick tree of counts beside one flag per position, so PositionOf and TakeOut each walk
 * only logarithmically many nodes.
 */
#include "PositionsLeft.h"

#include <bit>

PositionsLeft::PositionsLeft(int size)
    : m_tree(static_cast<std::size_t>(size) + 1), m_left(static_cast<std::size_t>(size), true),
      m_count(size) {
    // With every entry left, node i counts its whole span, which is its lowest bit.
    for (int node = 1; node <= size; ++node)
        m_tree[static_cast<std::size_t>(node)] = node & -node;
}

int PositionsLeft::PositionOf(int number) const {
    const int size = static_cast<int>(m_left.size());
    int node = 0;
    // Node ends at the longest prefix holding fewer than number entries left, which is the 0-based
    // answer; with size 4 and number 3, node 4 (count 4) is skipped, node 2 taken, and 2 returned.
    for (int step = std::bit_floor(static_cast<unsigned>(size)); step > 0; step /= 2) {
        const int next = node + step;
        if (next <= size && m_tree[static_cast<std::size_t>(next)] < number) {
            node = next;
            number -= m_tree[static_cast<std::size_t>(next)];
        }
    }
    return node;
}

void PositionsLeft::TakeOut(int position) {
    m_left[static_cast<std::size_t>(position)] = false;
    --m_count;
    // Tree nodes are numbered from 1, hence position + 1.
    for (int node = position + 1; node < static_cast<int>(m_tree.size()); node += node & -node)
        --m_tree[static_cast<std::size_t>(node)];
}
