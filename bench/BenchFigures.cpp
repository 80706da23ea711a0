/*
 * Formats benchmark results on standard output and optional notes on standard error, where one
 * flag, off at start, decides whether notes appear.
 */
#include "bench/BenchFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {
bool verboseNotes = false;  // set once by main before any run
}  // namespace

void PrintFigure(const std::string& name, double ours, double peer) {
  // Keeps a zero peer from dividing: 0 against 0 gives 1, 3 against 0 gives inf.
  const double ratio = peer != 0 ? ours / peer : (ours == 0 ? 1.0 : INFINITY);
  std::printf("bench %s ours=%.4f peer=%.4f ratio=%.3f\n", name.c_str(), ours, peer, ratio);
  std::fflush(stdout);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  // An even count averages the middle two: 1, 2, 4, 9 gives 3.
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void SetVerbose(bool verbose) { verboseNotes = verbose; }

void Note(const char* format, ...) {
  if (!verboseNotes) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}
