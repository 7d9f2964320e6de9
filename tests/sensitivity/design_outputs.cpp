// Writes a Saltelli design on the Ishigami function or the G-function, the
// function's values and this library's first-order and total indices, for
// openturns_check.py to compare with another implementation:
//   design_outputs ishigami|g N SEED DIR
// DIR/design.csv: one point per line, the blocks A, B, then the mixed
// matrix of each parameter (N lines each); DIR/outputs.csv: one value per
// line in the same order; DIR/indices.csv: parameter,S1,ST.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "app/sensitivity/design.h"
#include "app/sensitivity/indices.h"

namespace {

using namespace tarvo::app::sensitivity;

double ishigami(const Point& u) {
  const double pi = std::numbers::pi;
  const double x1 = -pi + 2 * pi * u[0], x2 = -pi + 2 * pi * u[1], x3 = -pi + 2 * pi * u[2];
  return std::sin(x1) + 7 * std::sin(x2) * std::sin(x2) + 0.1 * std::pow(x3, 4) * std::sin(x1);
}

double g_function(const Point& u) {
  const double a[] = {0, 1, 4.5, 9, 99, 99};
  double product = 1;
  for (std::size_t j = 0; j < u.size(); ++j) product *= (std::fabs(4 * u[j] - 2) + a[j]) / (1 + a[j]);
  return product;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: design_outputs ishigami|g N SEED DIR\n", stderr);
    return 2;
  }
  const std::string function = argv[1];
  const int n = std::atoi(argv[2]);
  const auto seed = static_cast<std::uint64_t>(std::strtoull(argv[3], nullptr, 10));
  const std::string dir = argv[4];
  const int k = function == "ishigami" ? 3 : 6;
  const auto points = saltelli_groups(k, 0, n, seed);
  const auto per_group = static_cast<std::size_t>(k + 2);
  std::vector<Group> groups;
  for (std::size_t g = 0; g < static_cast<std::size_t>(n); ++g) {
    Group group;
    for (std::size_t i = 0; i < per_group; ++i) {
      const Point& p = points[g * per_group + i];
      group.push_back(function == "ishigami" ? ishigami(p) : g_function(p));
    }
    groups.push_back(group);
  }
  std::FILE* design = std::fopen((dir + "/design.csv").c_str(), "w");
  std::FILE* outputs = std::fopen((dir + "/outputs.csv").c_str(), "w");
  std::FILE* indices = std::fopen((dir + "/indices.csv").c_str(), "w");
  if (design == nullptr || outputs == nullptr || indices == nullptr) {
    std::fprintf(stderr, "cannot write in %s\n", dir.c_str());
    return 1;
  }
  for (std::size_t block = 0; block < per_group; ++block) {
    for (std::size_t g = 0; g < static_cast<std::size_t>(n); ++g) {
      const Point& p = points[g * per_group + block];
      for (std::size_t j = 0; j < p.size(); ++j) std::fprintf(design, "%s%.17g", j == 0 ? "" : ",", p[j]);
      std::fprintf(design, "\n");
      std::fprintf(outputs, "%.17g\n", groups[g][block]);
    }
  }
  const SobolIndices result = sobol_indices(k, groups, 0, 1);
  for (int j = 0; j < k; ++j)
    std::fprintf(indices, "%d,%.17g,%.17g\n", j + 1, result.first[static_cast<std::size_t>(j)].value,
                 result.total[static_cast<std::size_t>(j)].value);
  const bool written = std::fclose(design) == 0 && std::fclose(outputs) == 0 && std::fclose(indices) == 0;
  return written ? 0 : 1;
}
