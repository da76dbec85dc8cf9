// The tables the benchmarks print: a row per figure and a column per run (a
// console size, a number of players), each value beside its budget where it
// has one and whether it keeps to it; and the statistics the rows are made of.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct Summary {
  std::size_t count = 0;
  double mean = 0.0;
  double median = 0.0;
  double p99 = 0.0;  // nearest rank: 99 percent of the values are at most this
  double worst = 0.0;
};

// All zero for no values.
Summary summarize(std::vector<double> values);

struct Verdict {
  std::string budget;  // "<= 44", say
  bool pass = false;
};

struct Entry {
  std::string value;
  std::optional<Verdict> verdict;
};

// A figure with no budget; one held to `budget` at most, or below it.
// `format` formats the value.
Entry plain(std::string value);
Entry at_most(double value, double budget, const char* format);
Entry below(double value, double budget, const char* format);

// A row with no entries is the heading of the rows below it.
struct Row {
  std::string figure;
  std::vector<Entry> entries;  // one per column
};

void print_table(std::ostream& out, const std::vector<std::string>& columns,
                 const std::vector<Row>& rows);

// True when every budget in `rows` is kept.
bool budgets_kept(const std::vector<Row>& rows);

}  // namespace bench
