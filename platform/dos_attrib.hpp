// Inside the DOS layer: the DOS attribute byte of a host entry.
#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace krf {

// Directory or archive (a regular file), hidden when asked, read-only when
// the mode bits give the process no write permission.  The bits are read for
// the owner, group or others class the process falls in, so a file without
// write bits shows read-only also to root, who could write it anyway.
uint8_t dos_attrib_of(const struct stat& st, bool hidden);

}  // namespace krf
