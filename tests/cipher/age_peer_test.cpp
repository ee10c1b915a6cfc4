// Buffers round-tripped through the age tool (Debian's package age): files
// written here open in age, files age writes open here, binary and armored;
// and the identity files of either side's keygen are taken by the other.
// (age asks for a passphrase only on a terminal, so the scrypt stanza is
// checked against the community vectors instead.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cipher/age_armor.hpp"
#include "cipher/age_keys.hpp"
#include "cipher/age_payload.hpp"
#include "cipher/age_wrap.hpp"
#include "tests/support/age_read_all.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf::age {
namespace {

using Bytes = std::vector<uint8_t>;

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// Runs a program; its exit status (standard output to out_path when given).
int run(const std::string& exe, const std::vector<std::string>& argv, const std::string& out_path = "") {
  krf::test::ChildSetup s;
  s.alarm = 120;
  s.fds.push_back(krf::test::ChildFd::file(0, "/dev/null"));
  s.fds.push_back(krf::test::ChildFd::file(2, "/dev/null", O_WRONLY));
  if (!out_path.empty()) s.fds.push_back(krf::test::ChildFd::write_to(1, out_path));
  return krf::test::wait_child(krf::test::spawn_program(s, exe, argv)).status;
}

// A whole age file for one recipient, as a file run would write it.
Bytes encrypt_here(const Bytes& plain, const X25519Recipient& to, bool armored) {
  FileKey file_key;
  std::string header;
  uint8_t nonce[kPayloadNonceSize];
  PayloadKey key;
  EXPECT_TRUE(new_file_key(file_key) && recipients_header(file_key, {to}, header) && new_payload_nonce(nonce) &&
              derive_payload_key(file_key, nonce, key));
  Bytes file(header.begin(), header.end());
  file.insert(file.end(), nonce, nonce + sizeof nonce);
  PayloadWriter w(key);
  const ByteSink sink = [&](const uint8_t* p, size_t n) {
    file.insert(file.end(), p, p + n);
    return true;
  };
  EXPECT_TRUE(w.write(plain.data(), plain.size(), sink) && w.finish(sink));
  if (!armored) return file;
  const std::string text = armor(file.data(), file.size());
  return Bytes(text.begin(), text.end());
}

class AgePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    age_ = find_program("age");
    keygen_ = find_program("age-keygen");
    if (age_.empty() || keygen_.empty()) GTEST_SKIP() << "the age tool is not installed (Debian package age)";
  }
  std::string age_, keygen_;
  krf::test::TempDir dir_{"krf_age_peer"};
};

TEST_F(AgePeer, FilesRoundTripBothWaysBinaryAndArmored) {
  X25519Identity id;
  ASSERT_TRUE(generate_identity(id));
  X25519Recipient rcp;
  ASSERT_TRUE(recipient_of(id, rcp));
  const std::string key_text = keygen_file_text(id, 1714557600, 0);
  ASSERT_TRUE(dir_.write("key.txt", key_text));
  Identities ids;
  ids.x25519 = {id};

  std::mt19937 rng(1);
  for (size_t n : {size_t(0), size_t(1), kPlainChunkSize, 2 * kPlainChunkSize + 7}) {
    Bytes plain(n);
    for (auto& b : plain) b = uint8_t(rng());
    ASSERT_TRUE(dir_.write("plain", plain.data(), plain.size()));
    for (bool armored : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (armored ? " bytes, armored" : " bytes"));
      // Written here, read by age.
      const Bytes ours = encrypt_here(plain, rcp, armored);
      ASSERT_TRUE(dir_.write("ours.age", ours.data(), ours.size()));
      ASSERT_EQ(run(age_, {"age", "-d", "-i", dir_.host("key.txt"), "-o", dir_.host("out"), dir_.host("ours.age")}),
                0);
      const std::string out = dir_.read("out");
      EXPECT_TRUE(Bytes(out.begin(), out.end()) == plain);

      // Written by age, read here.
      std::vector<std::string> argv{"age", "-r", format_recipient(rcp), "-o", dir_.host("theirs.age")};
      if (armored) argv.push_back("-a");
      argv.push_back(dir_.host("plain"));
      ASSERT_EQ(run(age_, argv), 0);
      const std::string theirs = dir_.read("theirs.age");
      const auto* p = reinterpret_cast<const uint8_t*>(theirs.data());
      EXPECT_EQ(looks_armored(p, theirs.size()), armored);
      EXPECT_EQ(looks_like_age(p, theirs.size()), !armored);
      const test::ReadResult r = test::age_read_all(p, theirs.size(), ids);
      EXPECT_EQ(r.outcome, test::Outcome::success);
      EXPECT_TRUE(r.plaintext == plain);
    }
  }
}

TEST_F(AgePeer, EitherKeygensIdentityFileIsTakenByTheOther) {
  // age-keygen's file read here.
  ASSERT_EQ(run(keygen_, {"age-keygen", "-o", dir_.host("theirs.txt")}), 0);
  std::vector<X25519Identity> ids;
  const std::string theirs = dir_.read("theirs.txt");
  ASSERT_EQ(parse_identity_file(theirs, ids).status, KeyFileStatus::ok);
  ASSERT_EQ(ids.size(), 1u);
  X25519Recipient r;
  ASSERT_TRUE(recipient_of(ids[0], r));
  EXPECT_NE(theirs.find("# public key: " + format_recipient(r) + "\n"), std::string::npos);
  EXPECT_EQ(theirs.rfind("# created: ", 0), 0u);

  // Ours read by age-keygen -y, which prints the recipient.
  X25519Identity id;
  ASSERT_TRUE(generate_identity(id));
  ASSERT_TRUE(recipient_of(id, r));
  ASSERT_TRUE(dir_.write("ours.txt", keygen_file_text(id, 1714557600, 3600)));
  ASSERT_EQ(run(keygen_, {"age-keygen", "-y", dir_.host("ours.txt")}, dir_.host("recipient")), 0);
  EXPECT_EQ(dir_.read("recipient"), format_recipient(r) + "\n");
}

}  // namespace
}  // namespace krf::age
