// The statistics screen of one file: a 16 x 16 table of how often each byte
// value occurs, the mode, median, mean, standard deviation and range of the
// counts, and on request a histogram over blocks of 16 values.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "stats/byte_counts.hpp"

#include "platform/dos_chosen.hpp"

namespace krf {

inline constexpr uint16_t kHelpStatistics[] = {300, 301, 302};
inline constexpr uint16_t kHelpHistogram = 310;

// The statistics of join_path(statistics_dir, statistics_name).
void show_file_statistics();
// The same for a DOS path already joined.
void show_file_statistics_at(const char* path);
// The same for a file chosen in the listing: the host file it was bound to,
// and only while its name still leads there.
void show_file_statistics_of(const ChosenFile& chosen);

// Every line of figures fits the window's inside (78 columns) with a column
// to spare, so that it never wraps and pushes the screen up.
inline constexpr size_t kFigureLineFits = 77;
// The longest histogram bar when the row leaves room for it.
inline constexpr size_t kHistogramBarMax = 49;

// The three lines under the table: the total and the path; mode, median and
// mean; standard deviation, range, min and max.  Laid out as the screen
// always shows them while they fit; a line that does not gives up blanks,
// then the path's start (for figures of very long files).
std::array<std::string, 3> figure_lines(const ByteCounts& c, const StatsFigures& f, const char* path);

// The histogram's sixteen rows from the block sums, and the bar divisor
// they use (the smallest that keeps every bar under 50 characters, larger
// when the sums are so wide that such a bar would not fit).
std::array<std::string, 16> histogram_rows(const uint64_t (&sums)[16], uint64_t& scale);

}  // namespace krf
