// krypsafe and the age format: the built program on temporary directories,
// and the real age and age-keygen tools on the other side.  Passphrases go
// to age through a pseudo-terminal, as age reads them from nowhere else.
#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/child_run.hpp"
#include "tests/support/random_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Quick to derive, and age reads it.
const std::string kWork = "10";
const std::string kPass = "パスワード123";

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string fresh_bytes(size_t n) {
  std::random_device rd;
  return random_text(n, rd());
}

class AgeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_);
    std::ofstream(key_file_) << kPass << "\n";
  }

  std::string path(const std::string& n) const { return dir_ + "/" + n; }
  void put(const std::string& n, const std::string& bytes) const { tmp_.write("work/" + n, bytes); }
  std::string get(const std::string& n) const { return tmp_.read("work/" + n); }
  bool exists(const std::string& n) const { return fs::exists(path(n)); }
  unsigned mode(const std::string& n) const {
    struct stat st {};
    return ::stat(path(n).c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir_)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }

  // A program in the work directory, in a session of its own (no terminal).
  Outcome run_exe(const std::string& exe, std::vector<std::string> args, const std::string& input = "") const {
    const std::string in = root_ + "/stdin", out = root_ + "/stdout", err = root_ + "/stderr";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << input;
    test::ChildSetup c;
    c.cwd = dir_;
    c.new_session = true;
    c.fds = {test::ChildFd::file(0, input.empty() ? "/dev/null" : in), test::ChildFd::write_to(1, out),
             test::ChildFd::write_to(2, err)};
    c.before = [] { ::umask(022); };
    c.alarm = 120;
    args.insert(args.begin(), exe);
    const test::ChildEnd end = test::wait_child(test::spawn_program(c, exe, args));
    return {end.status, test::file_bytes(out), test::file_bytes(err)};
  }
  Outcome krypsafe(const std::vector<std::string>& args, const std::string& input = "") const {
    return run_exe(KRYPSAFE_EXE, args, input);
  }
  // With the passphrase from the key file, and the quick work factor.
  Outcome keyed(std::vector<std::string> args, const std::string& input = "") const {
    args.insert(args.begin() + 1, {"--key-file", key_file_, "--work-factor", kWork});
    return krypsafe(args, input);
  }
  Outcome age(const std::vector<std::string>& args) const { return run_exe("/usr/bin/age", args); }

  // age on a pseudo-terminal: the passphrase typed at each prompt.
  Outcome age_typed(const std::vector<std::string>& args, const std::string& passphrase) const {
    return on_terminal("/usr/bin/age", args, passphrase);
  }
  // A program on a pseudo-terminal (standard input, output and error all
  // on it), the passphrase typed at each prompt; what it showed is in err.
  Outcome on_terminal(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& passphrase = "") const {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::alarm(120);
      ::execv(exe.c_str(), argv.data());
      _exit(127);
    }
    std::string seen;
    size_t answered = 0;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) break;
      char buf[512];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, size_t(n));
      // Each prompt ends with ':' (then a space): answer the ones not yet answered.
      size_t prompts = 0;
      for (size_t at = seen.find("passphrase"); at != std::string::npos; at = seen.find("passphrase", at + 1))
        if (seen.find(':', at) != std::string::npos) ++prompts;
      while (answered < prompts) {
        const std::string line = passphrase + "\n";
        (void)!::write(master, line.data(), line.size());
        ++answered;
      }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", seen};
  }

  // A new identity by age-keygen: its file name and its recipient.
  std::string age_keygen(const std::string& name) const {
    EXPECT_EQ(run_exe("/usr/bin/age-keygen", {"-o", name}).status, 0);
    return run_exe("/usr/bin/age-keygen", {"-y", name}).out.substr(0, 62);
  }
  // The same by krypsafe.
  std::string krypsafe_keygen(const std::string& name) const {
    const Outcome k = krypsafe({"keygen", "-o", name});
    EXPECT_EQ(k.status, 0) << k.err;
    EXPECT_THAT(k.err, StartsWith("Public key: age1"));
    return k.err.substr(12, 62);
  }

  test::TempDir tmp_{"krypsafe-age"};
  const std::string root_ = tmp_.root(), dir_ = root_ + "/work", key_file_ = root_ + "/key";
};

// Without -l, encrypt writes age: NAME.age with the source's permission
// bits and time; decrypt gives NAME back with its bytes, bits and time;
// check says what the file holds.
TEST_F(AgeTool, AgeIsTheDefault) {
  put("notes.txt", "some notes");
  ::chmod(path("notes.txt").c_str(), 0640);
  ASSERT_TRUE(tmp_.set_mtime("work/notes.txt", 1600000000));
  const Outcome e = keyed({"encrypt", "notes.txt"});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "notes.txt -> notes.txt.age\n");
  EXPECT_THAT(get("notes.txt.age"), StartsWith("age-encryption.org/v1\n-> scrypt "));
  EXPECT_EQ(mode("notes.txt.age"), 0640u);
  EXPECT_EQ(tmp_.mtime("work/notes.txt.age"), 1600000000);
  const Outcome c = keyed({"check", "notes.txt.age"});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "notes.txt.age: no damage: age, a passphrase (work factor 10), header MAC and 1 chunk right, "
                   "10 bytes\n");
  fs::remove(path("notes.txt"));
  const Outcome d = keyed({"decrypt", "notes.txt.age"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(get("notes.txt"), "some notes");
  EXPECT_EQ(mode("notes.txt"), 0640u);
  EXPECT_EQ(tmp_.mtime("work/notes.txt"), 1600000000);
  // -l age and -l 4 are the same level; the legacy levels are still there.
  EXPECT_EQ(keyed({"encrypt", "-l", "age", "--force", "notes.txt"}).status, 0);
  EXPECT_EQ(keyed({"encrypt", "-l", "4", "--force", "notes.txt"}).status, 0);
  // A passphrase krf's key field cannot hold is refused for krf's levels.
  const Outcome krf_key = keyed({"encrypt", "-l", "3", "notes.txt"});
  EXPECT_EQ(krf_key.status, 2);
  EXPECT_THAT(krf_key.err, HasSubstr("a character krf's key field does not take"));
  std::ofstream(root_ + "/krf-key") << "Open Sesame\n";
  EXPECT_EQ(krypsafe({"encrypt", "-l", "3", "--key-file", root_ + "/krf-key", "notes.txt"}).status, 0);
  EXPECT_TRUE(exists("NOTES.~00"));
  // decrypt and check tell the formats apart by their content.
  const Outcome both = krypsafe({"check", "--key-file", root_ + "/krf-key", "NOTES.~00"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_THAT(both.err, HasSubstr("DES+CBC"));
}

// Sizes around the chunk's edges and a few MiB of random bytes, with a
// passphrase and with several recipients, binary and armored.
TEST_F(AgeTool, RoundTrips) {
  const std::string r1 = krypsafe_keygen("id1"), r2 = age_keygen("id2");
  std::ofstream(path("recipients")) << "# two of them\n" << r2 << "\n\n";
  for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(3 << 20)}) {
    for (int how = 0; how < 3; ++how) {
      SCOPED_TRACE("size " + std::to_string(size) + " way " + std::to_string(how));
      const std::string data = fresh_bytes(size);
      put("f.bin", data);
      std::vector<std::string> args = how == 0 ? std::vector<std::string>{"encrypt", "f.bin"}
                                              : std::vector<std::string>{"encrypt", "--to", r1, "--to-file",
                                                                         "recipients", "f.bin"};
      if (how == 2) args.insert(args.begin() + 1, "-a");
      const Outcome e = how == 0 ? keyed(args) : krypsafe(args);
      ASSERT_EQ(e.status, 0) << e.err;
      if (how == 2) {
        EXPECT_THAT(get("f.bin.age"), StartsWith("-----BEGIN AGE ENCRYPTED FILE-----\n"));
      }
      fs::remove(path("f.bin"));
      const Outcome d = how == 0 ? keyed({"decrypt", "f.bin.age"})
                                 : krypsafe({"decrypt", "--identity", how == 1 ? "id1" : "id2", "f.bin.age"});
      ASSERT_EQ(d.status, 0) << d.err;
      EXPECT_TRUE(get("f.bin") == data);
      fs::remove(path("f.bin.age"));
    }
  }
}

// Standard input to standard output both ways; decrypt reads a pipe front
// to back.
TEST_F(AgeTool, Pipes) {
  const std::string data = fresh_bytes(300000);
  for (bool armor : {false, true}) {
    std::vector<std::string> args{"encrypt", "--stdout", "-"};
    if (armor) args.insert(args.begin() + 1, "--armor");
    const Outcome e = keyed(args, data);
    ASSERT_EQ(e.status, 0) << e.err;
    const Outcome d = keyed({"decrypt", "--stdout", "-"}, e.out);
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_TRUE(d.out == data);
  }
  EXPECT_EQ(names(), std::vector<std::string>{});
}

// The real age reads what krypsafe writes and the other way round:
// X25519 keys of either keygen, several recipients, armor, and passphrases
// typed to age on a pseudo-terminal.
TEST_F(AgeTool, InteroperatesWithAge) {
  const std::string data = fresh_bytes(200000);
  put("d.bin", data);
  const std::string ours = krypsafe_keygen("ours.key"), theirs = age_keygen("theirs.key");
  EXPECT_EQ(mode("ours.key"), 0600u);
  const std::string text = get("ours.key");
  EXPECT_THAT(text, StartsWith("# created: "));
  EXPECT_THAT(text, HasSubstr("\n# public key: " + ours + "\nAGE-SECRET-KEY-1"));
  EXPECT_EQ(krypsafe({"keygen", "-y", "ours.key"}).out, ours + "\n");
  EXPECT_EQ(run_exe("/usr/bin/age-keygen", {"-y", "ours.key"}).out, ours + "\n");
  EXPECT_EQ(krypsafe({"keygen", "-y", "theirs.key"}).out, theirs + "\n");
  // keygen never writes over a file.
  const Outcome again = krypsafe({"keygen", "-o", "ours.key"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(get("ours.key"), text);
  // An identity written to the terminal shows its recipient in its own
  // "# public key:" line, and neither keygen says it again.
  for (const std::string& exe : {std::string(KRYPSAFE_EXE), std::string("/usr/bin/age-keygen")}) {
    SCOPED_TRACE(exe);
    const std::vector<std::string> args =
        exe == KRYPSAFE_EXE ? std::vector<std::string>{"keygen"} : std::vector<std::string>{};
    const Outcome shown = on_terminal(exe, args);
    EXPECT_EQ(shown.status, 0);
    EXPECT_THAT(shown.err, StartsWith("# created: "));
    EXPECT_THAT(shown.err, HasSubstr("\n# public key: age1"));
    EXPECT_THAT(shown.err, HasSubstr("\nAGE-SECRET-KEY-1"));
    EXPECT_THAT(shown.err, Not(HasSubstr("Public key:")));
  }

  for (bool armor : {false, true}) {
    SCOPED_TRACE(armor ? "armored" : "binary");
    std::vector<std::string> args{"encrypt", "--to", ours, "--to", theirs, "--force", "d.bin"};
    if (armor) args.insert(args.begin() + 1, "-a");
    ASSERT_EQ(krypsafe(args).status, 0);
    for (const char* key : {"ours.key", "theirs.key"}) {
      const Outcome a = age({"-d", "-i", key, "d.bin.age"});
      EXPECT_EQ(a.status, 0) << a.err;
      EXPECT_TRUE(a.out == data);
    }
    std::vector<std::string> aa{"-r", ours, "-r", theirs, "-o", "by-age.bin.age", "d.bin"};
    if (armor) aa.insert(aa.begin(), "-a");
    fs::remove(path("by-age.bin.age"));
    ASSERT_EQ(age(aa).status, 0);
    for (const char* key : {"ours.key", "theirs.key"}) {
      fs::remove(path("by-age.bin"));
      const Outcome k = krypsafe({"decrypt", "--identity", key, "by-age.bin.age"});
      EXPECT_EQ(k.status, 0) << k.err;
      EXPECT_TRUE(get("by-age.bin") == data);
    }
  }

  // Passphrases: age types its own at its default work factor.
  fs::remove(path("by-age.bin.age"));
  const Outcome typed = age_typed({"-p", "-o", "by-age.bin.age", "d.bin"}, kPass);
  ASSERT_EQ(typed.status, 0) << typed.err;
  fs::remove(path("by-age.bin"));
  const Outcome k = keyed({"decrypt", "by-age.bin.age"});
  EXPECT_EQ(k.status, 0) << k.err;
  EXPECT_TRUE(get("by-age.bin") == data);
  ASSERT_EQ(keyed({"encrypt", "-a", "--force", "d.bin"}).status, 0);
  fs::remove(path("out.bin"));
  const Outcome a = age_typed({"-d", "-o", "out.bin", "d.bin.age"}, kPass);
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_TRUE(get("out.bin") == data);
}

// Sizes around the chunk's edges and a few MiB, between krypsafe and the
// real age both ways: X25519 recipients of either keygen together, binary
// and armored, and the non-ASCII passphrase typed to age at each prompt.
TEST_F(AgeTool, EveryEdgeSizeGoesBothWaysWithAge) {
  const std::string ours = krypsafe_keygen("ours.key"), theirs = age_keygen("theirs.key");
  for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(3 << 20) + 5}) {
    const std::string data = fresh_bytes(size);
    put("d.bin", data);
    for (bool armor : {false, true}) {
      SCOPED_TRACE("size " + std::to_string(size) + (armor ? " armored" : " binary"));
      // krypsafe writes, age reads with either identity.
      std::vector<std::string> args{"encrypt", "--force", "--to", ours, "--to", theirs, "d.bin"};
      if (armor) args.insert(args.begin() + 1, "-a");
      ASSERT_EQ(krypsafe(args).status, 0);
      for (const char* key : {"ours.key", "theirs.key"}) {
        const Outcome a = age({"-d", "-i", key, "d.bin.age"});
        EXPECT_EQ(a.status, 0) << key << ": " << a.err;
        EXPECT_TRUE(a.out == data) << key;
      }
      // age writes, krypsafe reads with either identity.
      fs::remove(path("a.bin.age"));
      std::vector<std::string> aa{"-r", ours, "-r", theirs, "-o", "a.bin.age", "d.bin"};
      if (armor) aa.insert(aa.begin(), "-a");
      ASSERT_EQ(age(aa).status, 0);
      for (const char* key : {"ours.key", "theirs.key"}) {
        const Outcome k = krypsafe({"decrypt", "--stdout", "--identity", key, "a.bin.age"});
        EXPECT_EQ(k.status, 0) << key << ": " << k.err;
        EXPECT_TRUE(k.out == data) << key;
      }
    }
    // The passphrase both ways (age at its own work factor).
    SCOPED_TRACE("size " + std::to_string(size) + ", passphrase");
    ASSERT_EQ(keyed({"encrypt", "--force", "d.bin"}).status, 0);
    fs::remove(path("out.bin"));
    const Outcome a = age_typed({"-d", "-o", "out.bin", "d.bin.age"}, kPass);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_TRUE(get("out.bin") == data);
    fs::remove(path("a.bin.age"));
    ASSERT_EQ(age_typed({"-p", "-o", "a.bin.age", "d.bin"}, kPass).status, 0);
    const Outcome k = keyed({"decrypt", "--stdout", "a.bin.age"});
    EXPECT_EQ(k.status, 0) << k.err;
    EXPECT_TRUE(k.out == data);
  }
}

// Files age wrote, damaged in each way: age refuses them, and so does
// krypsafe, each with its own line, status 1 and nothing left behind.
TEST_F(AgeTool, DamageOfEachKindInAgesFilesIsRefusedAsAgeRefusesIt) {
  const std::string id = age_keygen("id");
  put("d.bin", fresh_bytes(3 * 65536 + 100));
  put("full.bin", fresh_bytes(2 * 65536));
  ASSERT_EQ(age({"-r", id, "-o", "d.bin.age", "d.bin"}).status, 0);
  ASSERT_EQ(age({"-r", id, "-o", "full.bin.age", "full.bin"}).status, 0);
  ASSERT_EQ(age({"-a", "-r", id, "-o", "armored.age", "d.bin"}).status, 0);
  ASSERT_EQ(age_typed({"-p", "-o", "p.age", "d.bin"}, kPass).status, 0);
  const std::string x = get("d.bin.age"), full = get("full.bin.age"), armored = get("armored.age");
  const std::string p = get("p.age");
  const size_t mac = x.find("\n--- ") + 5;  // the MAC's first character
  const size_t payload = x.find('\n', mac) + 1 + 16;
  auto flipped = [](std::string s, size_t at) {
    s[at] = s[at] == 'A' ? 'B' : s[at] ^ 1;
    return s;
  };
  std::string wf = p;
  const size_t wf_at = wf.find(" 18\n");
  ASSERT_NE(wf_at, std::string::npos);
  wf.replace(wf_at, 4, " 23\n");
  std::string armor_broken = armored;
  armor_broken[armored.find('\n') + 10] = '*';
  struct Case {
    const char* what;
    std::string bytes;
    std::string said;
    bool passphrase = false;
  } cases[] = {
      {"the header's MAC", flipped(x, mac), "the age header is damaged"},
      // The file key wrapped in it no longer opens: as for another recipient.
      {"a stanza's body", flipped(x, x.find('\n', x.find("-> X25519 ")) + 3), "no identity given opens this file"},
      {"cut inside the header", x.substr(0, mac), "cut short inside its header"},
      {"a chunk", flipped(x, payload + 65552 + 77), "chunk 2 (at byte " + std::to_string(payload + 65552) + ")"},
      {"the tag of the final chunk", flipped(x, x.size() - 3), "chunk 4 (at byte"},
      {"cut at a chunk's end", x.substr(0, payload + 2 * 65552), "the file is cut short"},
      {"cut inside a chunk", x.substr(0, payload + 65552 + 1000), "chunk 2 (at byte"},
      {"a byte after a full final chunk", full + "!", "bytes follow the end of the encrypted data"},
      {"the armor", armor_broken, "the ASCII armor is damaged"},
      {"text after the armor", armored + "more\n", "the ASCII armor is damaged"},
      {"work factor 23", wf, "the passphrase's work factor is 23, over 22", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("t.age", c.bytes);
    const Outcome a = c.passphrase ? age_typed({"-d", "-o", "age.out", "t.age"}, kPass)
                                   : age({"-d", "-i", "id", "-o", "age.out", "t.age"});
    EXPECT_NE(a.status, 0) << "age took it";
    fs::remove(path("age.out"));
    const std::vector<std::string> before = names();
    const Outcome k = c.passphrase ? keyed({"decrypt", "t.age"}) : krypsafe({"decrypt", "--identity", "id", "t.age"});
    EXPECT_EQ(k.status, 1);
    EXPECT_THAT(k.err, StartsWith("krypsafe: t.age: "));
    EXPECT_THAT(k.err, HasSubstr(c.said));
    EXPECT_EQ(std::count(k.err.begin(), k.err.end(), '\n'), 1) << k.err;
    EXPECT_EQ(names(), before);
  }
}

// Every failure: one line, status 1, nothing left behind.
TEST_F(AgeTool, FailuresSayWhyAndLeaveNothing) {
  const std::string id = krypsafe_keygen("id"), other = krypsafe_keygen("other");
  put("p", fresh_bytes(3 * 65536 + 10));
  put("x", fresh_bytes(3 * 65536 + 10));
  put("full", fresh_bytes(2 * 65536));
  ASSERT_EQ(keyed({"encrypt", "p"}).status, 0);
  ASSERT_EQ(krypsafe({"encrypt", "--to", id, "x", "full"}).status, 0);
  const std::string p = get("p.age"), x = get("x.age"), full = get("full.age");
  const size_t payload = x.find('\n', x.find("\n---") + 1) + 1 + 16;
  std::string damaged = x;
  damaged[payload + 65552 + 9] ^= 1;
  std::string wf = p;
  wf.replace(wf.find(" 10\n"), 4, " 23\n");
  std::ofstream(root_ + "/wrong") << "not the passphrase\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"wrong passphrase", p, {"--key-file", root_ + "/wrong"}, "t.age: wrong passphrase: nothing written"},
      {"another identity", x, {"--identity", "other"}, "no identity given opens this file"},
      {"identities for a passphrase", p, {"--identity", "id"}, "encrypted with a passphrase, and only --identity"},
      {"a passphrase for recipients", x, {"--key-file", key_file_}, "encrypted to recipients: give --identity"},
      // Refused before any passphrase is asked for: there is no terminal.
      {"work factor 23", wf, {}, "the passphrase's work factor is 23, over 22"},
      {"damaged chunk", damaged, {"--identity", "id"},
       "chunk 2 (at byte " + std::to_string(payload + 65552) + ") does not verify"},
      {"cut short", x.substr(0, payload + 2 * 65552), {"--identity", "id"}, "the file is cut short"},
      {"cut in the header", x.substr(0, 30), {"--identity", "id"}, "cut short inside its header"},
      {"bytes after the end", full + "!", {"--identity", "id"}, "bytes follow the end of the encrypted data"},
      {"header MAC", x.substr(0, x.find("\n---") + 5) + (x[x.find("\n---") + 5] == 'A' ? "B" : "A") +
                         x.substr(x.find("\n---") + 6),
       {"--identity", "id"}, "the age header is damaged"},
      {"not encrypted", "plain words, nothing more", {"--identity", "id"}, "not an age file"},
  };
  const std::vector<std::string> before = [&] {
    auto v = names();
    v.push_back("t.age");
    std::sort(v.begin(), v.end());
    return v;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("t.age", c.bytes);
    std::vector<std::string> args{"decrypt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("t.age");
    const Outcome r = krypsafe(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, StartsWith("krypsafe: t.age: "));
    EXPECT_THAT(r.err, HasSubstr(c.said));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(names(), before);
    // check finds the same, and writes nothing it would need to mention.
    args[0] = "check";
    const Outcome k = krypsafe(args);
    EXPECT_EQ(k.status, 1);
    EXPECT_THAT(k.err, HasSubstr(c.said.substr(0, c.said.find(": nothing written"))));
    EXPECT_THAT(k.err, Not(HasSubstr("written")));
    EXPECT_EQ(names(), before);
  }
  // A name without .age has nothing to decrypt to, unless to standard output.
  put("plain.bin", x);
  const Outcome r = krypsafe({"decrypt", "--identity", "id", "plain.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("does not end in .age"));
  EXPECT_EQ(krypsafe({"decrypt", "--identity", "id", "--stdout", "plain.bin"}).status, 0);

  // --keep-damaged: the chunks before the damage, and the line says so.
  put("t.age", damaged);
  const Outcome kept = krypsafe({"decrypt", "--identity", "id", "--keep-damaged", "t.age"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_THAT(kept.err, HasSubstr("the 1 chunk verified before it kept as t, cut there"));
  EXPECT_TRUE(get("t") == get("x").substr(0, 65536));
}

// Names: NAME.age added and taken off whatever NAME is; an existing
// output only with --force, and never a file the command reads; -r takes
// *.age.
TEST_F(AgeTool, NamesAndOutputs) {
  const std::string long_name = std::string(200, 'n') + ".tar.gz";
  put(long_name, "long");
  put("a", "first");
  ASSERT_EQ(keyed({"encrypt", long_name, "a"}).status, 0);
  EXPECT_TRUE(exists(long_name + ".age"));
  put("a", "second");
  const Outcome taken = keyed({"encrypt", "a"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_THAT(taken.err, HasSubstr("a.age exists: not replaced (--force replaces it)"));
  // The output would be a file this command reads: never, even with --force.
  const Outcome read = keyed({"encrypt", "--force", "a", "a.age"});
  EXPECT_EQ(read.status, 1);
  EXPECT_THAT(read.err, HasSubstr("a file this command reads"));
  ASSERT_EQ(keyed({"encrypt", "--force", "a"}).status, 0);
  // A name the file system takes, but not with .age after it: the line
  // names the output that could not be made.
  const std::string longest(253, 'L');
  put(longest, "too long with .age");
  const Outcome too_long = keyed({"encrypt", longest});
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.err, "krypsafe: " + longest + ": unable to create " + longest + ".age: File name too long\n");
  fs::remove(path(longest));
  fs::create_directories(path("tree/deeper"));
  fs::rename(path("a.age"), path("tree/deeper/a.age"));
  fs::rename(path(long_name + ".age"), path("tree/" + long_name + ".age"));
  put("tree/deeper/other.txt", "not taken");
  const Outcome r = keyed({"decrypt", "-r", "-o", "out", "tree"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("out/tree/deeper/a"), "second");
  EXPECT_EQ(get("out/tree/" + long_name), "long");
  EXPECT_FALSE(exists("out/tree/deeper/other.txt"));
  const Outcome kept = keyed({"decrypt", "-o", "out/tree/deeper", "tree/deeper/a.age"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_THAT(kept.err, HasSubstr("exists: not replaced (--force replaces it)"));
  EXPECT_EQ(keyed({"decrypt", "--force", "-o", "out/tree/deeper", "tree/deeper/a.age"}).status, 0);
}

}  // namespace
}  // namespace krf
