/*
 * Turns a list of values into the statistics a row reports, builds entries that hold a value with
 * or without a budget verdict, and prints the rows as a table. print_table measures every cell
 * through text before it writes any line, so the header and the rule line are as wide as the data
 * below them. Heading rows, those with no entries, are left out of the measure and printed bare.
 * budgets_kept reads only the verdicts, so plain entries never fail it.
 */
#include "table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {
namespace {

// A value with a verdict shows its budget and pass or MISS after two spaces, such as "40  <= 44
// pass".
std::string text(const Entry& entry) {
  if (!entry.verdict) {
    return entry.value;
  }
  return entry.value + "  " + entry.verdict->budget + " " + (entry.verdict->pass ? "pass" : "MISS");
}

std::string padded(std::string s, std::size_t width) {
  // Short text is padded with spaces up to width and longer text is left whole, so a cell is never
  // cut.
  s.resize(std::max(s.size(), width), ' ');
  return s;
}

double nearest_rank(const std::vector<double>& sorted, double share) {
  // The rank is the ceiling of share times the count, clamped to 1..n and read 1-based: for 10
  // values and 0.99 it is 10, the largest, and for one value it is that value.
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

Summary summarize(std::vector<double> values) {
  // No values give the all-zero Summary, which also keeps the median and rank reads below from
  // indexing an empty vector.
  if (values.empty()) {
    return {};
  }
  std::sort(values.begin(), values.end());
  const double total = std::accumulate(values.begin(), values.end(), 0.0);
  const std::size_t n = values.size();
  // Odd n takes the middle value; even n averages the two middle ones, so {1, 2, 3, 4} gives 2.5.
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  return {n, total / static_cast<double>(n), median, nearest_rank(values, 0.99), values.back()};
}

Entry plain(std::string value) {
  return {std::move(value), std::nullopt};
}

Entry at_most(double value, double budget, const char* format) {
  return {fmt::format(fmt::runtime(format), value),
          Verdict{fmt::format("<= {:g}", budget), value <= budget}};
}

Entry below(double value, double budget, const char* format) {
  return {fmt::format(fmt::runtime(format), value),
          Verdict{fmt::format("< {:g}", budget), value < budget}};
}

void print_table(std::ostream& out, const std::vector<std::string>& columns,
                 const std::vector<Row>& rows) {
  std::size_t figure_width = 0;
  std::vector<std::size_t> widths;
  for (const std::string& column : columns) {
    widths.push_back(column.size());
  }
  for (const Row& row : rows) {
    if (row.entries.empty()) {
      continue;
    }
    figure_width = std::max(figure_width, row.figure.size());
    // Entries past the last column are not measured, and a row with fewer entries leaves the later
    // widths as the others set them.
    for (std::size_t i = 0; i < row.entries.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], text(row.entries[i]).size());
    }
  }
  const auto line = [&](const std::string& first, const std::vector<std::string>& cells) {
    std::string s = padded(first, figure_width);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      s += " | " + padded(cells[i], widths[i]);
    }
    // Trailing spaces are cut from each line, so the last column is not padded out.
    out << s.substr(0, s.find_last_not_of(' ') + 1) << '\n';
  };
  line("figure", columns);
  std::vector<std::string> rules;
  for (const std::size_t width : widths) {
    rules.emplace_back(width, '-');
  }
  // The rule line puts dashes under the figure column and under each column at its full width.
  line(std::string(figure_width, '-'), rules);
  for (const Row& row : rows) {
    if (row.entries.empty()) {
      out << row.figure << '\n';
      continue;
    }
    std::vector<std::string> cells;
    for (const Entry& entry : row.entries) {
      cells.push_back(text(entry));
    }
    line(row.figure, cells);
  }
}

bool budgets_kept(const std::vector<Row>& rows) {
  return std::ranges::all_of(rows, [](const Row& row) {
    return std::ranges::all_of(
        row.entries, [](const Entry& entry) { return !entry.verdict || entry.verdict->pass; });
  });
}

}  // namespace bench
