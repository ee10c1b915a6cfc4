// The community age test vectors (tests/data/age-testkit): each file's
// "key: value" lines and the age file after them, inflated when the vector
// says it is compressed.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace krf::age::test {

struct Vector {
  std::multimap<std::string, std::string> fields;
  std::vector<uint8_t> file;  // the age file itself
  // The first value of a field, "" when it has none.
  std::string field(const std::string& key) const;
  // Every value of a field (identity and passphrase may repeat).
  std::vector<std::string> all(const std::string& key) const;
};

// The directory of the vectors, and their names (README.md left out), sorted.
std::string vector_dir();
std::vector<std::string> vector_names();

// Reads one vector; false (and a reason) when it is not one or does not
// inflate.
bool read_vector(const std::string& name, Vector& out, std::string& why);

// Lower-case hex of the SHA-256 of the bytes, as the vectors' payload field.
std::string sha256_hex(const uint8_t* data, size_t n);
inline std::string sha256_hex(const std::vector<uint8_t>& data) { return sha256_hex(data.data(), data.size()); }

}  // namespace krf::age::test
