/*
 * Sorts its own copy of the runs: 4, 1, 3, 2 gives 2.5, none gives NAN.
 */
#include "Figure.h"

#include <algorithm>

double Figure::median(std::vector<double> values)
{
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
