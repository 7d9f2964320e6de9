#include "app/sensitivity/design.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/sobol.hpp>
#include <boost/random/uniform_01.hpp>
#include <boost/random/uniform_int_distribution.hpp>

namespace tarvo::app::sensitivity {

namespace {

// A generator of its own for each use and trajectory, so that what one draws
// never moves what another draws.
boost::random::mt19937_64 generator(std::uint64_t seed, std::uint64_t stream) {
  boost::random::mt19937_64 engine(seed * 0x9E3779B97F4A7C15ULL + stream);
  engine.discard(16);
  return engine;
}

constexpr std::uint64_t shift_stream = 1;
constexpr std::uint64_t trajectory_streams = 1000;

}  // namespace

bool is_power_of_two(long long n) { return n > 0 && (n & (n - 1)) == 0; }

std::vector<Point> shifted_sobol(int dimensions, std::uint64_t first, int count, std::uint64_t seed) {
  if (dimensions < 1) throw std::invalid_argument("a Sobol sequence needs at least one dimension");
  // Boost's generator begins after the sequence's first row, the origin;
  // taking the origin as row 0 makes every 2^m rows from 0 a whole net.
  boost::random::sobol sequence(static_cast<std::size_t>(dimensions));
  if (first > 0) sequence.discard((first - 1) * static_cast<std::uint64_t>(dimensions));
  auto engine = generator(seed, shift_stream);
  boost::random::uniform_01<double> uniform;
  Point shift(static_cast<std::size_t>(dimensions));
  for (double& s : shift) s = uniform(engine);
  std::vector<Point> rows(static_cast<std::size_t>(count), Point(static_cast<std::size_t>(dimensions)));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Point& row = rows[r];
    const bool origin = first + r == 0;
    for (std::size_t d = 0; d < row.size(); ++d) {
      // The sequence's 64-bit integers as fractions of 2^64.
      const double u = (origin ? 0.0 : std::ldexp(static_cast<double>(sequence()), -64)) + shift[d];
      row[d] = u >= 1 ? u - 1 : u;
      if (row[d] >= 1) row[d] = std::nextafter(1.0, 0.0);
    }
  }
  return rows;
}

std::vector<Point> saltelli_groups(int k, std::uint64_t first, int count, std::uint64_t seed) {
  const auto rows = shifted_sobol(2 * k, first, count, seed);
  std::vector<Point> points;
  points.reserve(rows.size() * static_cast<std::size_t>(k + 2));
  for (const Point& row : rows) {
    const Point a(row.begin(), row.begin() + k);
    const Point b(row.begin() + k, row.end());
    points.push_back(a);
    points.push_back(b);
    for (int j = 0; j < k; ++j) {
      Point mixed = a;
      mixed[static_cast<std::size_t>(j)] = b[static_cast<std::size_t>(j)];
      points.push_back(std::move(mixed));
    }
  }
  return points;
}

double morris_step(int levels) { return levels / (2.0 * (levels - 1)); }

std::vector<Point> morris_trajectory(int k, int levels, std::uint64_t seed, int t) {
  if (levels < 2 || levels % 2 != 0) throw std::invalid_argument("Morris levels must be an even number of 2 or more");
  auto engine = generator(seed, trajectory_streams + static_cast<std::uint64_t>(t));
  const double step = morris_step(levels);
  // Each parameter takes a lower value from the levels 0 .. 1 - step and its
  // upper value one step above; it starts at either and moves to the other.
  boost::random::uniform_int_distribution<int> lower_level(0, levels / 2 - 1);
  boost::random::uniform_int_distribution<int> coin(0, 1);
  Point point(static_cast<std::size_t>(k));
  std::vector<bool> up(static_cast<std::size_t>(k));
  for (std::size_t j = 0; j < point.size(); ++j) {
    const double lower = lower_level(engine) / static_cast<double>(levels - 1);
    up[j] = coin(engine) == 1;
    point[j] = up[j] ? lower : lower + step;
  }
  std::vector<int> order(static_cast<std::size_t>(k));
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t i = order.size(); i > 1; --i) {
    boost::random::uniform_int_distribution<std::size_t> pick(0, i - 1);
    std::swap(order[i - 1], order[pick(engine)]);
  }
  std::vector<Point> trajectory{point};
  for (int j : order) {
    const auto at = static_cast<std::size_t>(j);
    point[at] += up[at] ? step : -step;
    // The levels are fractions of p - 1: snap to the grid, away from rounding.
    point[at] = std::round(point[at] * (levels - 1)) / (levels - 1);
    trajectory.push_back(point);
  }
  return trajectory;
}

}  // namespace tarvo::app::sensitivity
