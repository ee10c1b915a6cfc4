// The age v1 format in the file run: the same request, face and result as
// krf's container (filerun/file_job.hpp), with the format's own header,
// keys and chunks (cipher/age_*).
//
// Encrypting writes NAME.age (armored on request); decrypting takes
// NAME.age back to NAME.  The format keeps no name, date or permissions:
// the output gets the source's permission bits (less the umask) and its
// modification time, both ways.  The header is read and its key checked
// before any output exists; a chunk's plaintext is written only once its tag
// has verified, and the output is put in place only when the final chunk
// has been opened and nothing follows it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "filerun/file_job.hpp"

namespace krf {

// The first bytes of an age file, binary or armored.
bool starts_like_age(const uint8_t* prefix, size_t n);

// The run, once the format is known.  prefix[0..n) holds bytes already read
// from a descriptor source (nothing for a host path).
JobResult run_age_file(const JobRequest& request, JobFace& face, const uint8_t* prefix, size_t n);

}  // namespace krf
