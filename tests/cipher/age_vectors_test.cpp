// Every X25519 and scrypt file of the community age test vectors
// (tests/data/age-testkit), read in memory by the format's own parts
// (tests/support/age_read_all): the outcome, its kind, and the SHA-256 of
// what was released before any failure.  Each file is read with the chunks
// cut at their fixed offsets and through the streaming reader fed in uneven
// pieces; both must say the same.  The file run reads the same table in
// tests/filerun/age_job_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/age_keys.hpp"
#include "tests/support/age_read_all.hpp"
#include "tests/support/age_vectors.hpp"

namespace krf::age::test {
namespace {

class AgeVector : public ::testing::TestWithParam<std::string> {};

TEST_P(AgeVector, ReadsAsExpected) {
  const std::string name = GetParam();
  if (name.find("hybrid") != std::string::npos)
    GTEST_SKIP() << "post-quantum hybrid recipients (mlkem768x25519) are not supported";
  Vector v;
  std::string why;
  ASSERT_TRUE(read_vector(name, v, why)) << name << " " << why;

  Identities ids;
  for (const std::string& text : v.all("identity")) {
    X25519Identity id;
    ASSERT_EQ(parse_identity(text, id), KeyStringStatus::ok) << text;
    ids.x25519.push_back(id);
  }
  for (const std::string& pass : v.all("passphrase")) ids.passphrases.emplace_back(pass);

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
