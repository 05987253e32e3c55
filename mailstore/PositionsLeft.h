#pragma once

#include <cstddef>
#include <vector>

// Positions 0 to size - 1 of a list whose entries are taken out one by one,
// numbered as the entries left: the first left is number 1. Finding a number
// and taking one out cost the logarithm of the size, so a message of many
// attachments never pays again for the ones removed before.
class PositionsLeft {
public:
    explicit PositionsLeft(int size);

    int Count() const { return m_count; }
    bool IsLeft(int position) const { return m_left[static_cast<std::size_t>(position)]; }
    // The position of entry number `number`, 1 to Count().
    int PositionOf(int number) const;
    // position must still be left.
    void TakeOut(int position);

private:
    // A Fenwick tree over the entries left: node i counts those of the
    // positions (i - lowest bit of i, i], numbered from 1.
    std::vector<int> m_tree;
    std::vector<bool> m_left;
    int m_count;
};
