// A sweep's results as one CSV table: every result row with its run's
// planned values, status and message joined in; failed runs, which have no
// result rows, as one line each with the result columns empty. A sweep of
// summaries gives one line per run and series instead: its minimum, maximum,
// mean and last value.
#pragma once

#include <cstdio>
#include <string>

namespace tarvo::app::engine {

// Writes the table of the store at path to out (CRLF line ends, like every
// table `tarvo export` writes). Throws StoreError.
void write_sweep_table(const std::string& path, std::FILE* out);

// Writes one table of the store at path (a method's own, such as
// sensitivity) to out as CSV, its columns in their order, its rows in the
// order they were written. Throws StoreError naming the tables there when it
// has no such table.
void write_store_table(const std::string& path, const std::string& table, std::FILE* out);

}  // namespace tarvo::app::engine
