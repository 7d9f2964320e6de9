/*
 * Carries index rows from a study to an SQLite store and back, and prints them as text.
 * table_columns and table_cells give the layout for writing, read_table selects the same columns
 * in the same order, and rows_to_add drops what the store already holds. show_table picks the last
 * round of each output and statistic, gathers its rows into a Block and lets show_block lay it
 * out.
 */
#include "app/sensitivity/table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "app/sensitivity/request.h"

namespace tarvo::app::sensitivity {

// The order here is shared by table_cells and by the SELECT and column numbers in read_table; a
// change to one needs the same change in the others.
const std::vector<std::string>& table_columns() {
  static const std::vector<std::string> columns = {"round",     "runs",       "output", "statistic", "parameter",
                                                   "index_name", "value",      "low",    "high",      "flag"};
  return columns;
}

std::vector<std::vector<engine::Experiment::Cell>> table_cells(const std::vector<IndexRow>& rows) {
  std::vector<std::vector<engine::Experiment::Cell>> cells;
  for (const IndexRow& row : rows) {
    cells.push_back({std::int64_t{row.round}, std::int64_t{row.runs}, row.output, row.statistic, row.parameter,
                     row.index_name, row.estimate.value, row.estimate.low, row.estimate.high, row.flag});
  }
  return cells;
}

namespace {

// A NULL column becomes an empty string, since a std::string cannot be built from a null pointer.
// The text is copied because SQLite's pointer lasts only until the statement moves on or is
// finalized.
std::string text_of(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// Closes the connection on every way out of read_table, exceptions included. SQLite usually hands
// back a handle even when opening fails, and closing a null one does nothing.
struct Database {
  sqlite3* handle = nullptr;
  ~Database() { sqlite3_close(handle); }
};

}  // namespace

std::vector<IndexRow> read_table(const std::string& path) {
  Database database;
  // Read-only mode makes a missing file an error instead of creating an empty store.
  if (sqlite3_open_v2(path.c_str(), &database.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw RequestError("cannot open " + path);
  // Rowid order normally is the order of writing, which show_table keeps for its blocks and for
  // parameters that tie.
  const std::string select =
      "SELECT round, runs, output, statistic, parameter, index_name, value, low, high, flag FROM " +
      std::string(table_name) + " ORDER BY rowid";
  sqlite3_stmt* statement = nullptr;
  // SQLite reads the file lazily, so a file that is no database can pass the opening and fail here
  // instead.
  if (sqlite3_prepare_v2(database.handle, select.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    // The message is copied into the exception before the destructor closes the handle that owns
    // it.
    throw RequestError(path + " holds no table of sensitivity indices (" + sqlite3_errmsg(database.handle) + ")");
  }
  std::vector<IndexRow> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    IndexRow row;
    // Result columns count from 0 in the order of the SELECT; a NULL number reads as 0.
    row.round = sqlite3_column_int(statement, 0);
    row.runs = sqlite3_column_int64(statement, 1);
    row.output = text_of(statement, 2);
    row.statistic = text_of(statement, 3);
    row.parameter = text_of(statement, 4);
    row.index_name = text_of(statement, 5);
    row.estimate = {sqlite3_column_double(statement, 6), sqlite3_column_double(statement, 7),
                    sqlite3_column_double(statement, 8)};
    row.flag = text_of(statement, 9);
    rows.push_back(std::move(row));
  }
  // Must come before the connection closes, because sqlite3_close refuses while a statement is
  // still open.
  sqlite3_finalize(statement);
  return rows;
}

// The key leaves out parameter and index name, so a single stored row holds back its whole round
// for that output and statistic. With rounds 1 and 2 stored and 1 to 3 computed, only the rows of
// round 3 are returned.
std::vector<IndexRow> rows_to_add(const std::vector<IndexRow>& stored, const std::vector<IndexRow>& computed) {
  std::set<std::tuple<int, std::string, std::string>> held;
  for (const IndexRow& row : stored) held.insert({row.round, row.output, row.statistic});
  std::vector<IndexRow> added;
  for (const IndexRow& row : computed)
    if (held.count({row.round, row.output, row.statistic}) == 0) added.push_back(row);
  return added;
}

namespace {

// Small negative values such as -0.0004 round to "-0.000", which is shown without its sign.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return std::string(text) == "-0.000" ? "0.000" : text;
}

std::string interval(const Estimate& e) { return "[" + number(e.low) + ", " + number(e.high) + "]"; }

// Longer text is never cut; it pushes the rest of its line to the right.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// One output's last round: a line per parameter.
struct Block {
  std::string output, statistic;
  int round = 0;
  long long runs = 0;
  std::vector<std::string> parameters;  // in the order of the table
  std::map<std::string, std::map<std::string, IndexRow>> by_parameter;  // parameter -> index name -> row
};

// Expects a block with a full set of indices for each parameter, since at() throws on a missing
// one; show_table checks this first.
std::string show_block(const Block& block) {
  // The first parameter decides the method for the whole block.
  const bool sobol = !block.by_parameter.empty() && block.by_parameter.begin()->second.count("ST") != 0;
  const std::string key = sobol ? "ST" : "mu_star";
  std::vector<std::string> order = block.parameters;
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    // Larger values come first; the stable sort leaves equal ones in the order of the table.
    return block.by_parameter.at(a).at(key).estimate.value > block.by_parameter.at(b).at(key).estimate.value;
  });
  // Starts at the length of the heading "parameter", so the heading fits even when all names are
  // shorter.
  std::size_t width = 9;
  for (const std::string& p : order) width = std::max(width, p.size());
  std::string text = block.output + " (" + block.statistic + "), round " + std::to_string(block.round) + ", " +
                     std::to_string(block.runs) + " runs\n";
  if (sobol) {
    text += "  " + padded("parameter", width) + "  " + padded("S1", 8) + padded("95 % interval", 20) +
            padded("ST", 8) + padded("95 % interval", 20) + "flag\n";
  } else {
    text += "  " + padded("parameter", width) + "  " + padded("mu*", 8) + padded("95 % interval", 20) +
            padded("mu", 10) + "sigma\n";
  }
  for (const std::string& p : order) {
    const auto& indices = block.by_parameter.at(p);
    text += "  " + padded(p, width) + "  ";
    if (sobol) {
      const IndexRow& s1 = indices.at("S1");
      const IndexRow& st = indices.at("ST");
      // The S1 row's flag is enough, as round_indices puts both kinds of flag there. When it is
      // empty, the padding left at the line's end is trimmed below.
      text += padded(number(s1.estimate.value), 8) + padded(interval(s1.estimate), 20) +
              padded(number(st.estimate.value), 8) + padded(interval(st.estimate), 20) + s1.flag;
    } else {
      text += padded(number(indices.at("mu_star").estimate.value), 8) +
              padded(interval(indices.at("mu_star").estimate), 20) + padded(number(indices.at("mu").estimate.value), 10) +
              number(indices.at("sigma").estimate.value);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "\n";
  }
  return text;
}

}  // namespace

std::string show_table(const std::vector<IndexRow>& rows) {
  std::vector<Block> blocks;
  std::map<std::pair<std::string, std::string>, int> last_round;
  // A first pass finds each last round, because rows may come in any order and outputs may end at
  // different rounds.
  for (const IndexRow& row : rows) {
    int& round = last_round[{row.output, row.statistic}];
    round = std::max(round, row.round);
  }
  for (const IndexRow& row : rows) {
    if (row.round != last_round[{row.output, row.statistic}]) continue;
    // A linear search over a vector keeps the blocks in order of first appearance, where a map
    // would sort them by name.
    auto block = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) {
      return b.output == row.output && b.statistic == row.statistic;
    });
    if (block == blocks.end()) {
      blocks.push_back({row.output, row.statistic, row.round, row.runs, {}, {}});
      // Adding to the vector may move its elements, so the iterator is taken anew.
      block = blocks.end() - 1;
    }
    // This test must precede the next statement, whose operator[] creates the parameter's entry.
    // If a row occurs twice, the later one replaces the earlier.
    if (block->by_parameter.count(row.parameter) == 0) block->parameters.push_back(row.parameter);
    block->by_parameter[row.parameter][row.index_name] = row;
  }
  std::string text;
  for (const Block& block : blocks) {
    // A table written by hand may lack an index; show only whole blocks.
    const bool whole = std::all_of(block.by_parameter.begin(), block.by_parameter.end(), [](const auto& entry) {
      const auto& indices = entry.second;
      return (indices.count("S1") != 0 && indices.count("ST") != 0) ||
             (indices.count("mu") != 0 && indices.count("mu_star") != 0 && indices.count("sigma") != 0);
    });
    if (!whole) continue;
    // Puts a blank line between blocks but none before the first one shown, even if blocks ahead
    // of it were skipped.
    text += (text.empty() ? "" : "\n") + show_block(block);
  }
  return text;
}

}  // namespace tarvo::app::sensitivity
