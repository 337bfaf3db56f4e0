// The median the benches report: the middle one of the sorted times (the upper middle of an
// even count).
#pragma once

#include <QVector>
#include <algorithm>

inline double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
