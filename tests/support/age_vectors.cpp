/*
 * Loads age test vectors from the source tree. A vector is split at its first blank line into
 * "key: value" fields and a body, and the body is inflated when the compressed field says zlib. A
 * failed read returns false with a reason worded to follow the vector's name.
 */
#include "tests/support/age_vectors.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace krf::age::test {

namespace {

bool inflate_all(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  out.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  int st = Z_OK;
  // Output grows by 1 MiB a pass and is then trimmed to what was written: 1.5 MiB takes one full
  // pass and one half-used. Input that ends too early makes inflate return something other than
  // Z_OK, which ends the loop and fails the final test.
  while (st == Z_OK) {
    const size_t at = out.size();
    out.resize(at + (1 << 20));
    // Taken afresh on each pass, since resize may move the buffer.
    z.next_out = out.data() + at;
    z.avail_out = 1 << 20;
    st = inflate(&z, Z_NO_FLUSH);
    out.resize(at + (1 << 20) - z.avail_out);
  }
  inflateEnd(&z);
  return st == Z_STREAM_END;
}

}  // namespace

std::string Vector::field(const std::string& key) const {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

std::vector<std::string> Vector::all(const std::string& key) const {
  std::vector<std::string> v;
  // Equal keys keep their insertion order in a multimap, so repeated fields come back in file
  // order.
  for (auto [it, end] = fields.equal_range(key); it != end; ++it) v.push_back(it->second);
  return v;
}

std::string vector_dir() { return std::string(KRF_SOURCE_DIR) + "/tests/data/age-testkit"; }

std::vector<std::string> vector_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(vector_dir()))
    if (e.is_regular_file() && e.path().filename() != "README.md") names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; sorting makes the list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool read_vector(const std::string& name, Vector& v, std::string& why) {
  std::ifstream in(vector_dir() + "/" + name, std::ios::binary);
  if (!in) {
    why = "cannot be opened";
    return false;
  }
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This is the newline ending the last field line, so the loop finds an end for every line. For
  // "a: b\n\nX" blank is 4, pos ends at 5 and the body starts at 6.
  const size_t blank = all.find("\n\n");
  if (blank == std::string::npos) {
    why = "has no blank line after its fields";
    return false;
  }
  size_t pos = 0;
  while (pos < blank) {
    const size_t eol = all.find('\n', pos);
    const std::string line = all.substr(pos, eol - pos);
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) {
      why = "has a field line without ': '";
      return false;
    }
    // Adds to the fields already in v, so pass a fresh Vector for each file. Only the first ": "
    // splits the line; later ones stay in the value.
    v.fields.emplace(line.substr(0, colon), line.substr(colon + 2));
    pos = eol + 1;
  }
  v.file.assign(all.begin() + long(blank) + 2, all.end());
  if (v.field("compressed") == "zlib") {
    std::vector<uint8_t> inflated;
    if (!inflate_all(v.file, inflated)) {
      why = "is compressed and does not inflate";
      return false;
    }
    v.file.swap(inflated);
  }
  return true;
}

std::string sha256_hex(const uint8_t* data, size_t n) {
  uint8_t md[32];
  unsigned len = 0;
  EVP_Digest(data, n, md, &len, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < len; ++i) {
    // High four bits first: the byte A5h becomes "a5".
    s.push_back(hex[md[i] >> 4]);
    s.push_back(hex[md[i] & 15]);
  }
  return s;
}

}  // namespace krf::age::test
