// The age format through the file run: real files in a temporary directory,
// a scripted face, and the format's own reader (tests/support) as a second
// opinion on what the run writes.
#include "filerun/age_job.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cipher/age_wrap.hpp"
#include "common/pending_file.hpp"
#include "filerun/file_job.hpp"
#include "tests/support/age_read_all.hpp"
#include "tests/support/age_vectors.hpp"
#include "tests/support/random_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf {
namespace {

constexpr unsigned kQuickWork = 10;  // scrypt work factor: quick, and age reads it
constexpr size_t kSealedChunk = age::kSealedChunkSize;
const std::string kPass = "correct horse battery staple";

struct Face : JobFace {
  std::vector<JobFailure> failures;
  int derivations = 0, overwrite_asked = 0;
  int abandon_after = -1, blocks = 0;  // blocks before abandon() says yes (-1: never)
  uint64_t last_done = 0;
  void progress(const JobProgress& p) override { last_done = p.done; }
  bool abandon() override { return abandon_after >= 0 && ++blocks > abandon_after; }
  OverwriteReply reply = OverwriteReply::stop;
  JobPlan plan;
  void body_begins(const JobPlan& p) override { plan = p; }
  void deriving_key() override { ++derivations; }
  bool go_on(Damage, const JobProgress&) override {
    ADD_FAILURE() << "an age run asks no damage question";
    return false;
  }
  OverwriteReply output_exists(JobOutput&) override {
    ++overwrite_asked;
    return reply;
  }
  void failed(JobFailure why, const std::string&, int) override { failures.push_back(why); }
};

// Random bytes, differently each run.
std::string fresh_bytes(size_t n) {
  std::random_device rd;
  return random_text(n, rd());
}

struct Keys {
  std::string passphrase;  // empty: the identities
  std::vector<age::X25519Identity> ids;
  std::vector<age::X25519Recipient> recipients;
};

Keys identities(size_t n) {
  Keys k;
  for (size_t i = 0; i < n; ++i) {
    age::X25519Identity id;
    age::X25519Recipient r;
    EXPECT_TRUE(age::generate_identity(id) && age::recipient_of(id, r));
    k.ids.push_back(id);
    k.recipients.push_back(r);
  }
  return k;
}
Keys passphrase(const std::string& p) {
  Keys k;
  k.passphrase = p;
  return k;
}

class AgeJobTest : public ::testing::Test {
 protected:
  void SetUp() override { tmp.make_dir("out"); }

  std::string path(const std::string& n) const { return tmp.host(n); }
  unsigned mode(const std::string& n) const {
    struct stat st {};
    return ::stat(path(n).c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
  }

  static void keys_into(JobRequest& rq, const Keys& k, bool encrypting) {
    if (!k.passphrase.empty()) rq.set_passphrase(k.passphrase.data(), k.passphrase.size());
    if (encrypting) rq.recipients = k.recipients;
    else rq.identities.assign(k.ids.begin(), k.ids.end());
    rq.work_factor = kQuickWork;
  }

  JobResult encrypt(const std::string& name, const Keys& k, Face& face, bool armor = false,
                    const std::string& out_dir = "") {
    JobRequest rq;
    rq.encrypting = true;
    rq.level = kLevelAge;
    rq.armor = armor;
    keys_into(rq, k, true);
    rq.source_path = path(name);
    rq.source_name = name;
    rq.out_dir = out_dir.empty() ? tmp.root() : path(out_dir);
    rq.exact_output_name = true;
    return run_file(rq, face);
  }
  JobResult decrypt(const std::string& name, const Keys& k, Face& face, bool keep = false, bool check = false) {
    JobRequest rq;
    rq.encrypting = false;
    keys_into(rq, k, false);
    rq.source_path = path(name);
    rq.out_dir = path("out");
    rq.exact_output_name = true;
    rq.keep_verified = keep;
    rq.check_only = check;
    return run_file(rq, face);
  }

  test::TempDir tmp{"krf_agejob"};
};

// Sizes around the chunk's edges and a few MiB, with a passphrase and with
// several recipients, binary and armored: the bytes come back, NAME.age
// gives NAME, the permission bits and the modification time go both ways,
// and the format's own reader opens what the run wrote.
TEST_F(AgeJobTest, RoundTrips) {
  const size_t sizes[] = {0, 1, 65535, 65536, 65537, 3 * 1024 * 1024 + 777};
  struct KeyCase {
    const char* what;
    Keys keys;
  } key_cases[] = {{"passphrase", passphrase("パスワード123")}, {"three recipients", identities(3)}};
  for (const KeyCase& kc : key_cases) {
    for (size_t size : sizes) {
      for (bool armor : {false, true}) {
        if (armor && size > 65537) continue;
        SCOPED_TRACE(std::string(kc.what) + " size " + std::to_string(size) + (armor ? " armored" : ""));
        const std::string data = fresh_bytes(size);
        const std::string name = "a file with a long name " + std::string(150, 'x') + ".dat";
        ASSERT_TRUE(tmp.write(name, data));
        ::chmod(path(name).c_str(), 0640);
        ASSERT_TRUE(tmp.set_mtime(name, 1500000000));
        Face face;
        const JobResult e = encrypt(name, kc.keys, face, armor);
        ASSERT_TRUE(e.ok()) << int(e.failure);
        EXPECT_EQ(e.level, kLevelAge);
        EXPECT_EQ(face.plan.level, kLevelAge);
        const std::string enc = name + ".age";
        EXPECT_EQ(e.output_path, path(enc));
        EXPECT_EQ(mode(enc), 0640u & ~current_umask());
        EXPECT_EQ(tmp.mtime(enc), 1500000000);
        EXPECT_EQ(e.chunks, age::plain_chunk_count(size));
        const std::string file = tmp.read(enc);
        EXPECT_EQ(file.compare(0, armor ? 10 : 21, armor ? "-----BEGIN" : "age-encryption.org/v1"), 0);

        age::Identities ids;
        ids.x25519.assign(kc.keys.ids.begin(), kc.keys.ids.end());
        if (!kc.keys.passphrase.empty()) ids.passphrases.emplace_back(kc.keys.passphrase);
        const auto read = age::test::age_read_all(reinterpret_cast<const uint8_t*>(file.data()), file.size(), ids);
        EXPECT_EQ(read.outcome, age::test::Outcome::success);
        EXPECT_EQ(read.plaintext.size(), size);

        Face back;
        const JobResult d = decrypt(enc, kc.keys, back);
        ASSERT_TRUE(d.ok()) << int(d.failure);
        EXPECT_EQ(d.level, kLevelAge);
        EXPECT_EQ(d.armored, armor);
        EXPECT_EQ(d.output_path, path("out/" + name));
        EXPECT_TRUE(tmp.read("out/" + name) == data);
        EXPECT_EQ(mode("out/" + name), 0640u & ~current_umask());
        EXPECT_EQ(tmp.mtime("out/" + name), 1500000000);
        EXPECT_EQ(back.derivations, kc.keys.passphrase.empty() ? 0 : 1);
        if (!kc.keys.passphrase.empty()) {
          EXPECT_EQ(d.scrypt_recipients, 1u);
          EXPECT_EQ(d.work_factor, kQuickWork);
        } else {
          EXPECT_EQ(d.x25519_recipients, 3u);
        }
        // Every recipient alone opens it.
        for (size_t i = 0; i < kc.keys.ids.size(); ++i) {
          Keys one;
          one.ids = {kc.keys.ids[i]};
          Face f;
          EXPECT_TRUE(decrypt(enc, one, f, false, true).ok());
        }
        tmp.remove(name);
        tmp.remove(enc);
        tmp.remove("out/" + name);
      }
    }
  }
}

// Descriptors both ways: encrypted from a pipe to a pipe, decrypted from a
// pipe front to back, binary and armored.
TEST_F(AgeJobTest, Pipes) {
  const Keys keys = identities(2);
  for (bool armor : {false, true}) {
    const std::string data = fresh_bytes(200000);
    auto through = [&](bool encrypting, const std::string& in) {
      int to[2], from[2];
      EXPECT_EQ(::pipe(to), 0);
      EXPECT_EQ(::pipe(from), 0);
      std::thread feeder([&] {
        ::signal(SIGPIPE, SIG_IGN);
        (void)!::write(to[1], in.data(), in.size());
        ::close(to[1]);
      });
      std::string out;
      std::thread drain([&] {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(from[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
      });
      JobRequest rq;
      rq.encrypting = encrypting;
      rq.level = kLevelAge;
      rq.armor = armor;
      keys_into(rq, keys, encrypting);
      rq.source_fd = to[0];
      rq.source_path = "-";
      rq.out_fd = from[1];
      Face face;
      const JobResult r = run_file(rq, face);
      ::close(from[1]);
      ::close(to[0]);
      feeder.join();
      drain.join();
      ::close(from[0]);
      EXPECT_TRUE(r.ok()) << int(r.failure);
      return out;
    };
    const std::string enc = through(true, data);
    EXPECT_EQ(enc.compare(0, armor ? 10 : 21, armor ? "-----BEGIN" : "age-encryption.org/v1"), 0);
    EXPECT_TRUE(through(false, enc) == data);
  }
}

// Each failure its own, and nothing left in the output directory.
TEST_F(AgeJobTest, Failures) {
  const Keys pass = passphrase(kPass), ids = identities(1);
  const std::string data = fresh_bytes(3 * 65536 + 100);
  ASSERT_TRUE(tmp.write("p", data));
  ASSERT_TRUE(tmp.write("x", data));
  Face f1, f2;
  ASSERT_TRUE(encrypt("p", pass, f1).ok());
  ASSERT_TRUE(encrypt("x", ids, f2).ok());
  ASSERT_TRUE(tmp.write("full", data.substr(0, 2 * 65536)));
  Face f3;
  ASSERT_TRUE(encrypt("full", ids, f3).ok());
  const std::string p = tmp.read("p.age"), x = tmp.read("x.age"), full = tmp.read("full.age");
  const size_t payload = x.find("\n---") + 1 + x.substr(x.find("\n---") + 1).find('\n') + 1 + 16;

  std::string wf23 = p;
  const size_t wf_at = wf23.find(" 10\n");
  ASSERT_NE(wf_at, std::string::npos);
  wf23.replace(wf_at, 4, " 23\n");
  std::string mac = x;
  mac[x.find("\n---") + 6] ^= 1;
  std::string chunk1 = x;
  chunk1[payload + kSealedChunk + 5] ^= 0x40;
  std::string stanza = x;
  stanza.insert(x.find("\n-> X25519 ") + 1, "-> X25519\n");
  struct Case {
    const char* what;
    std::string bytes;
    Keys keys;
    JobFailure failure;
  } cases[] = {
      {"wrong passphrase", p, passphrase("not the passphrase"), JobFailure::wrong_key},
      {"another identity", x, identities(2), JobFailure::wrong_key},
      {"identities for a passphrase file", p, ids, JobFailure::key_kind},
      {"a passphrase for a recipients' file", x, pass, JobFailure::key_kind},
      {"work factor 23", wf23, pass, JobFailure::work_factor_too_high},
      {"MAC", mac, ids, JobFailure::header_damaged},
      {"malformed stanza", stanza, ids, JobFailure::header_damaged},
      {"header cut", x.substr(0, 40), ids, JobFailure::cut_short},
      {"nonce cut", x.substr(0, payload - 3), ids, JobFailure::cut_short},
      {"chunk 1 damaged", chunk1, ids, JobFailure::payload_damaged},
      {"cut at a chunk's end", x.substr(0, payload + 2 * kSealedChunk), ids, JobFailure::cut_short},
      {"bytes after a full final chunk", full + "z", ids, JobFailure::trailing_data},
      {"a byte more in a short final chunk", x + "z", ids, JobFailure::payload_damaged},
      {"not an encrypted file", "just some text, long enough to look at", ids, JobFailure::not_encrypted},
      {"armor broken", "-----BEGIN AGE ENCRYPTED FILE-----\nYWdl*\n", ids, JobFailure::armor_damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(tmp.write("t.age", c.bytes));
    Face face;
    const JobResult r = decrypt("t.age", c.keys, face);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(face.failures, std::vector<JobFailure>{c.failure});
    EXPECT_TRUE(tmp.names("out").empty());
    if (c.failure == JobFailure::work_factor_too_high) {
      EXPECT_EQ(face.derivations, 0);
    }
    if (c.bytes == chunk1) {
      EXPECT_EQ(r.damage_chunk, 1u);
      EXPECT_EQ(r.damage_offset, payload + kSealedChunk);
    }
  }
  // A source whose name does not end in .age has no output name, and is
  // refused before a passphrase is put through scrypt.
  ASSERT_TRUE(tmp.write("plain.bin", x));
  Face face;
  EXPECT_EQ(decrypt("plain.bin", ids, face).failure, JobFailure::no_output_name);
  EXPECT_TRUE(tmp.names("out").empty());
  ASSERT_TRUE(tmp.write("pass.bin", p));
  Face pass_face;
  EXPECT_EQ(decrypt("pass.bin", pass, pass_face).failure, JobFailure::no_output_name);
  EXPECT_EQ(pass_face.derivations, 0);
  EXPECT_TRUE(tmp.names("out").empty());
  // Nor does one that would be named as the hidden temporaries are: a later
  // run's sweep would take the file, dated as its source, for a leftover.
  for (const char* name : {".krf-1-0-deadbeef.tmp.age", ".KRF-x.TMP.age"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(tmp.write(name, x));
    Face temporary;
    EXPECT_EQ(decrypt(name, ids, temporary).failure, JobFailure::temporary_name);
    EXPECT_EQ(temporary.failures, std::vector<JobFailure>{JobFailure::temporary_name});
    EXPECT_TRUE(tmp.names("out").empty());
  }
  // A work factor over 22 is refused before anything is derived.
  JobRequest rq;
  rq.level = kLevelAge;
  rq.set_passphrase(kPass.data(), kPass.size());
  rq.work_factor = 23;
  rq.source_path = path("p");
  rq.source_name = "p";
  rq.out_dir = path("out");
  Face none;
  EXPECT_EQ(run_file(rq, none).failure, JobFailure::work_factor_too_high);
  EXPECT_EQ(none.derivations, 0);
  EXPECT_TRUE(tmp.names("out").empty());
}

// Kept on request: only the chunks verified before the damage, in place
// and cut there, and the run still fails.
TEST_F(AgeJobTest, KeepVerified) {
  const Keys ids = identities(1);
  const std::string data = fresh_bytes(4 * 65536 + 9);
  ASSERT_TRUE(tmp.write("k", data));
  Face f;
  ASSERT_TRUE(encrypt("k", ids, f).ok());
  std::string x = tmp.read("k.age");
  const size_t payload = x.size() - (4 * kSealedChunk + 9 + 16);
  x[payload + 2 * kSealedChunk + 70000 % kSealedChunk] ^= 1;
  ASSERT_TRUE(tmp.write("k.age", x));
  Face face;
  const JobResult r = decrypt("k.age", ids, face, true);
  EXPECT_EQ(r.failure, JobFailure::payload_damaged);
  EXPECT_TRUE(r.cut_kept);
  EXPECT_EQ(r.damage_chunk, 2u);
  EXPECT_TRUE(tmp.read("out/k") == data.substr(0, 2 * 65536));
}

// Abandoned between blocks, both ways: nothing is kept.
TEST_F(AgeJobTest, AbandonedRunsLeaveNothing) {
  const Keys ids = identities(1);
  ASSERT_TRUE(tmp.write("big", fresh_bytes(2 << 20)));
  Face whole;
  ASSERT_TRUE(encrypt("big", ids, whole, false, "out").ok());
  EXPECT_EQ(whole.last_done, uint64_t(2 << 20));
  ASSERT_TRUE(tmp.write("big.age", tmp.read("out/big.age")));
  tmp.remove("out/big.age");
  Face e;
  e.abandon_after = 1;
  EXPECT_EQ(encrypt("big", ids, e, false, "out").failure, JobFailure::declined);
  Face d;
  d.abandon_after = 1;
  EXPECT_EQ(decrypt("big.age", ids, d).failure, JobFailure::declined);
  EXPECT_EQ(d.blocks, 2);
  EXPECT_TRUE(tmp.names("out").empty());
}

// An existing output is replaced only when the face agrees, and the source
// itself never.
TEST_F(AgeJobTest, ExistingOutput) {
  const Keys ids = identities(1);
  ASSERT_TRUE(tmp.write("s", "new"));
  ASSERT_TRUE(tmp.write("s.age", "old"));
  Face no;
  EXPECT_EQ(encrypt("s", ids, no).failure, JobFailure::name_taken);
  EXPECT_EQ(no.overwrite_asked, 1);
  EXPECT_EQ(tmp.read("s.age"), "old");
  Face yes;
  yes.reply = OverwriteReply::replace;
  const JobResult r = encrypt("s", ids, yes);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.replaced);
  EXPECT_NE(tmp.read("s.age"), "old");
  // Decrypting s.age beside itself would write s: asked, kept when refused.
  JobRequest rq;
  rq.encrypting = false;
  rq.identities.assign(ids.ids.begin(), ids.ids.end());
  rq.source_path = path("s.age");
  rq.out_dir = tmp.root();
  rq.exact_output_name = true;
  Face keep;
  EXPECT_EQ(run_file(rq, keep).failure, JobFailure::name_taken);
  EXPECT_EQ(tmp.read("s"), "new");
}


// ---- the community test vectors through the file run -----------------------

// What a run gives for each of a vector's expectations: the failures that
// are its kind.  A header failure can be a header that is damaged, cut short
// or not an age header at all, a work factor over 22, or an empty file
// (refused as empty before any format is looked for, as krf refuses one);
// an armor failure can come before anything looks like armor (the file is
// then no age file).
const std::map<std::string, std::set<JobFailure>>& failures_of_kind() {
  static const std::map<std::string, std::set<JobFailure>> kinds = {
      {"success", {JobFailure::none}},
      {"no match", {JobFailure::wrong_key}},
      {"HMAC failure", {JobFailure::header_damaged}},
      {"header failure",
       {JobFailure::header_damaged, JobFailure::cut_short, JobFailure::not_encrypted,
        JobFailure::work_factor_too_high, JobFailure::source_empty}},
      {"armor failure", {JobFailure::armor_damaged, JobFailure::not_encrypted}},
      {"payload failure", {JobFailure::payload_damaged, JobFailure::cut_short, JobFailure::trailing_data}},
  };
  return kinds;
}

class AgeJobVector : public ::testing::TestWithParam<std::string> {
 protected:
  test::TempDir tmp{"krf_agevector"};
};

// Every X25519 and scrypt vector read by the file run as the programs read
// it: from a file into a directory (the output there only when the file is
// whole, or, kept on request, cut after the chunks verified), and from a
// pipe to a descriptor, front to back.  The run fails in the vector's kind,
// and what it released hashes to the vector's payload.
TEST_P(AgeJobVector, TheFileRunReadsItAsExpected) {
  const std::string name = GetParam();
  if (name.find("hybrid") != std::string::npos)
    GTEST_SKIP() << "post-quantum hybrid recipients (mlkem768x25519) are not supported";
  age::test::Vector v;
  std::string why;
  ASSERT_TRUE(age::test::read_vector(name, v, why)) << name << " " << why;
  const std::string expect = v.field("expect");
  ASSERT_TRUE(failures_of_kind().count(expect)) << "expect: " << expect;
  const std::set<JobFailure>& kind = failures_of_kind().at(expect);
  const std::string payload = v.field("payload");
  SCOPED_TRACE(expect + ": " + v.field("comment"));

  // A run takes one passphrase: the first (the one vector with two fails on
  // its stanzas before either is tried).  A vector that gives no key at all
  // (an empty file) is read with the identity most of them use, as a user
  // always gives some key.
  const std::vector<std::string> passphrases = v.all("passphrase");
  std::vector<std::string> identity_texts = v.all("identity");
  if (passphrases.empty() && identity_texts.empty())
    identity_texts.push_back("AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0");
  age::IdentityList ids;
  for (const std::string& text : identity_texts) {
    age::X25519Identity id;
    ASSERT_EQ(age::parse_identity(text, id), age::KeyStringStatus::ok) << text;
    ids.push_back(id);
  }
  auto keys_into = [&](JobRequest& rq) {
    rq.encrypting = false;
    rq.identities = ids;
    if (!passphrases.empty()) rq.set_passphrase(passphrases[0].data(), passphrases[0].size());
  };
  ASSERT_TRUE(tmp.write("v.age", std::string(v.file.begin(), v.file.end())));
  tmp.make_dir("out");

  // From the file, into the directory; then kept on request.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept on request" : "into a directory");
    JobRequest rq;
    keys_into(rq);
    rq.source_path = tmp.host("v.age");
    rq.out_dir = tmp.host("out");
    rq.exact_output_name = true;
    rq.keep_verified = keep;
    Face face;
    const JobResult r = run_file(rq, face);
    EXPECT_TRUE(kind.count(r.failure)) << "failure " << int(r.failure);
    const std::set<std::string> left = tmp.names("out");
    if (r.ok() || r.cut_kept) {
      ASSERT_EQ(left, std::set<std::string>{"v"});
      const std::string out = tmp.read("out/v");
      if (!payload.empty()) {
        EXPECT_EQ(age::test::sha256_hex(reinterpret_cast<const uint8_t*>(out.data()), out.size()), payload);
      }
      tmp.remove("out/v");
    } else {
      EXPECT_TRUE(left.empty()) << *left.begin();
    }
    // Only a payload failure keeps anything.
    EXPECT_EQ(r.cut_kept, keep && expect == "payload failure");
  }

  // From a pipe, to a descriptor: everything released, in order.
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  std::thread feeder([&] {
    ::signal(SIGPIPE, SIG_IGN);
    (void)!::write(in[1], v.file.data(), v.file.size());
    ::close(in[1]);
  });
  const int out = ::open(tmp.host("released").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  JobRequest rq;
  keys_into(rq);
  rq.source_fd = in[0];
  rq.source_path = "-";
  rq.out_fd = out;
  Face face;
  const JobResult r = run_file(rq, face);
  ::close(in[0]);
  feeder.join();
  ::close(out);
  EXPECT_TRUE(kind.count(r.failure)) << "from a pipe: failure " << int(r.failure);
  if (!payload.empty()) {
    const std::string released = tmp.read("released");
    EXPECT_EQ(age::test::sha256_hex(reinterpret_cast<const uint8_t*>(released.data()), released.size()), payload)
        << "from a pipe";
  }
}

INSTANTIATE_TEST_SUITE_P(Testkit, AgeJobVector, ::testing::ValuesIn(age::test::vector_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace krf
