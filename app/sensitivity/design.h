// The designs of a sensitivity analysis, as points of the unit cube: the
// Saltelli design of Sobol indices on a randomly shifted Sobol sequence, and
// Morris trajectories. They know nothing of models or runs: a point becomes
// input values through the parameters' ranges (scale.h).
#pragma once

#include <cstdint>
#include <vector>

namespace tarvo::app::sensitivity {

using Point = std::vector<double>;  // one coordinate per parameter, each in [0, 1]

bool is_power_of_two(long long n);

// The rows first .. first + count - 1 of the Sobol sequence in `dimensions`
// dimensions (Boost.Random's direction numbers), each moved by the same random
// vector, drawn from seed, modulo 1 (a Cranley-Patterson rotation): another
// seed gives another design of the same uniformity, the same seed the same one.
std::vector<Point> shifted_sobol(int dimensions, std::uint64_t first, int count, std::uint64_t seed);

// The groups first .. first + count - 1 of a Saltelli design for k
// parameters, k + 2 points a group, in this order: A_i, B_i, then for each
// parameter j the point A_i with its coordinate j taken from B_i. A and B are
// the two halves of row i of the shifted 2k-dimensional Sobol sequence, so a
// design of 2N groups begins with the design of N.
std::vector<Point> saltelli_groups(int k, std::uint64_t first, int count, std::uint64_t seed);

// Morris' step on the grid of p levels {0, 1/(p-1), ..., 1}: p / (2 (p - 1)).
double morris_step(int levels);

// Trajectory t (from 0) of a Morris design for k parameters over p levels:
// k + 1 points, from a random grid point one parameter at a time by plus or
// minus the step, in a random order. Each trajectory is drawn from the seed
// and its number alone, so r trajectories begin a design of 2r.
std::vector<Point> morris_trajectory(int k, int levels, std::uint64_t seed, int t);

}  // namespace tarvo::app::sensitivity
