// What every benchmark prints: "bench" lines on standard output, notes on standard error only when
// asked for (--verbose 1), errors always.
#pragma once

#include <string>
#include <vector>

// Prints "bench <name> ours=.. peer=.. ratio=ours/peer" on standard output. A peer of zero is a
// reference of "none at all": the ratio is then 1 when ours is zero too, else inf.
void PrintFigure(const std::string& name, double ours, double peer);

// The median of values (0 when empty).
double Median(std::vector<double> values);

// Notes (what each run did) go to standard error once this is set; off by default.
void SetVerbose(bool verbose);
// printf-style note on standard error, when verbose
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
