// The statistics screen of one file: a 16 x 16 table of how often each byte
// value occurs, the mode, median, mean, standard deviation and range of the
// counts, and on request a histogram over blocks of 16 values.
#pragma once
#include <cstdint>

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

}  // namespace krf
