#pragma once

#include <QList>

// The middle of the values (the mean of the two middle ones for an even
// count); values must not be empty.
double Median(QList<double> values);

// Other work on the machine shows in every figure; the load says how much.
void PrintLoad();
