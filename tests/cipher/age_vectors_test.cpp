// Every X25519 and scrypt file of the community age test vectors
// (tests/data/age-testkit), read the way a file run reads: the outcome, its
// kind, and the SHA-256 of what was released before any failure.  Each file
// is read twice, with the chunks cut at their fixed offsets and through the
// streaming reader fed in uneven pieces; both must say the same.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cipher/age_keys.hpp"
#include "tests/support/age_read_all.hpp"

namespace krf::age::test {
namespace {

const std::string kDir = std::string(KRF_SOURCE_DIR) + "/tests/data/age-testkit";

struct Vector {
  std::multimap<std::string, std::string> fields;
  std::vector<uint8_t> file;
  std::string field(const std::string& k) const {
    const auto it = fields.find(k);
    return it == fields.end() ? std::string() : it->second;
  }
};

std::vector<uint8_t> inflate_all(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  int st = Z_OK;
  while (st == Z_OK) {
    const size_t at = out.size();
    out.resize(at + (1 << 20));
    z.next_out = out.data() + at;
    z.avail_out = 1 << 20;
    st = inflate(&z, Z_NO_FLUSH);
    out.resize(at + (1 << 20) - z.avail_out);
  }
  inflateEnd(&z);
  EXPECT_EQ(st, Z_STREAM_END) << "a compressed vector that does not inflate";
  return out;
}

bool read_vector(const std::string& name, Vector& v) {
  std::ifstream in(kDir + "/" + name, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t blank = all.find("\n\n");
  if (!in.good() && !in.eof()) return false;
  if (blank == std::string::npos) return false;
  size_t pos = 0;
  while (pos < blank) {
    const size_t eol = all.find('\n', pos);
    const std::string line = all.substr(pos, eol - pos);
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) return false;
    v.fields.emplace(line.substr(0, colon), line.substr(colon + 2));
    pos = eol + 1;
  }
  v.file.assign(all.begin() + long(blank) + 2, all.end());
  if (v.field("compressed") == "zlib") v.file = inflate_all(v.file);
  return true;
}

std::string sha256_hex(const std::vector<uint8_t>& data) {
  uint8_t md[32];
  unsigned len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < len; ++i) {
    s.push_back(hex[md[i] >> 4]);
    s.push_back(hex[md[i] & 15]);
  }
  return s;
}

std::vector<std::string> vector_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kDir))
    if (e.is_regular_file() && e.path().filename() != "README.md") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class AgeVector : public ::testing::TestWithParam<std::string> {};

TEST_P(AgeVector, ReadsAsExpected) {
  const std::string name = GetParam();
  if (name.find("hybrid") != std::string::npos)
    GTEST_SKIP() << "post-quantum hybrid recipients (mlkem768x25519) are not supported";
  Vector v;
  ASSERT_TRUE(read_vector(name, v)) << name << " is not a test vector";

  Identities ids;
  for (auto [it, end] = v.fields.equal_range("identity"); it != end; ++it) {
    X25519Identity id;
    ASSERT_EQ(parse_identity(it->second, id), KeyStringStatus::ok) << it->second;
    ids.x25519.push_back(id);
  }
  for (auto [it, end] = v.fields.equal_range("passphrase"); it != end; ++it)
    ids.passphrases.emplace_back(it->second);

  ReadOptions opt;
  opt.armor = v.field("armored") == "yes" ? ArmorMode::armored : ArmorMode::binary;
  const ReadResult at_offsets = age_read_all(v.file.data(), v.file.size(), ids, opt);
  EXPECT_STREQ(outcome_name(at_offsets.outcome), v.field("expect").c_str()) << v.field("comment");
  if (!v.field("payload").empty()) {
    EXPECT_EQ(sha256_hex(at_offsets.plaintext), v.field("payload"));
  }

  for (size_t step : {size_t(4093), kSealedChunkSize + 7}) {
    opt.feed_step = step;
    const ReadResult streamed = age_read_all(v.file.data(), v.file.size(), ids, opt);
    EXPECT_EQ(streamed.outcome, at_offsets.outcome) << "fed " << step << " bytes at a time";
    EXPECT_TRUE(streamed.plaintext == at_offsets.plaintext) << "fed " << step << " bytes at a time";
    EXPECT_EQ(streamed.payload.fault, at_offsets.payload.fault);
    EXPECT_EQ(streamed.payload.chunk, at_offsets.payload.chunk);
  }
}

INSTANTIATE_TEST_SUITE_P(Testkit, AgeVector, ::testing::ValuesIn(vector_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace krf::age::test
