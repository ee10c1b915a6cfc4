// Runs the built krypsafe program on temporary directories and checks what a
// user sees: the files and their names, bytes, dates and permissions, the
// lines on standard error, the data on standard output and the exit status.
// Every run is in a new session with no controlling terminal, so a run that
// would ask for the key fails at once instead of waiting.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cipher/file_format.hpp"
#include "cli/file_runs.hpp"
#include "cli/krypsafe.hpp"
#include "common/config_image.hpp"
#include "common/dos_time.hpp"
#include "common/pending_file.hpp"
#include "common/version.hpp"
#include "platform/dos_names.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/random_bytes.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/sample_time.hpp"

namespace krf::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const char kKey[] = "Open Sesame";

struct Outcome {
  int status = -1;  // exit status; -1 when a signal ended the program
  int signal = 0;
  std::string out, err;
};

// How a run is started.
struct Start {
  Start(std::vector<std::string> a, std::string in = "", int fd = -1)
      : args(std::move(a)), input(std::move(in)), key_fd(fd) {}
  Start(std::vector<std::string>, std::string, bool) = delete;  // not a descriptor
  std::vector<std::string> args;
  std::string input;             // standard input ("": /dev/null)
  int key_fd = -1;               // the key file opened on this descriptor
  bool stdout_terminal = false;  // standard output a pseudo-terminal
  bool stdin_terminal = false;   // standard input that pseudo-terminal (or one of its own)
  bool stdout_closed = false;
  std::string stdout_append;     // standard output appended to this file of the work directory
  // How input reaches the program: standard input a file (the default) or
  // a pipe; or, standard input /dev/null, a pipe on descriptor 5 (what the
  // shell's <(...) gives as /dev/fd/5), or the named pipe work/in.fifo.
  // A writer of its own feeds the pipes.
  enum class Feed { file, pipe, descriptor5, fifo } feed = Feed::file;
  std::string stdin_file;        // standard input this file of the work directory (not input)
};


class KrypsafeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir_.c_str(), 0777), 0);
    std::ofstream(key_file_) << kKey << "\n";
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    tmp_.write("work/" + name, bytes);
  }
  std::string get(const std::string& name) const { return tmp_.read("work/" + name); }
  bool exists(const std::string& name) const { return tmp_.exists("work/" + name); }
  void set_mtime(const std::string& name, time_t t) const { ASSERT_TRUE(tmp_.set_mtime("work/" + name, t)); }
  time_t mtime(const std::string& name) const { return tmp_.mtime("work/" + name); }
  unsigned mode(const std::string& name) const {
    struct stat st {};
    return ::stat(path(name).c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
  }
  // Every name below a directory of the work directory (hidden ones too),
  // as paths relative to it, directories ending in '/'.
  std::set<std::string> tree(const std::string& sub = "") const {
    std::set<std::string> out;
    const fs::path base = sub.empty() ? fs::path(dir_) : fs::path(path(sub));
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
      const std::string rel = fs::relative(it->path(), base).string();
      out.insert(it->symlink_status().type() == fs::file_type::directory ? rel + "/" : rel);
    }
    return out;
  }

  std::vector<std::string> with_key(std::vector<std::string> args) const {
    args.insert(args.begin() + 1, {"--key-file", key_file_});
    return args;
  }

  // Starts krypsafe in the work directory; the child's standard output and
  // error go to files read back by finish().
  pid_t spawn(const Start& s) const {
    const std::string in = root_ + "/stdin", out = root_ + "/stdout", err = root_ + "/stderr";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << s.input;
    int pipe_in = -1;  // the read end of a pipe fed by the writer
    if (s.feed == Start::Feed::pipe || s.feed == Start::Feed::descriptor5) {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) return -1;
      writer_ = feed_from(s.input, [w = p[1]] { return w; });
      ::close(p[1]);
      pipe_in = p[0];
    } else if (s.feed == Start::Feed::fifo) {
      const std::string fifo = path("in.fifo");
      ::unlink(fifo.c_str());
      if (::mkfifo(fifo.c_str(), 0600) != 0) return -1;
      // Its open waits for the program's.
      writer_ = feed_from(s.input, [fifo] { return ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); });
    }
    int master = -1;
    std::string slave;
    if (s.stdout_terminal || s.stdin_terminal) {
      master = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
      slave = ::ptsname(master);
    }
    test::ChildSetup c;
    c.cwd = dir_;
    c.new_session = true;  // no controlling terminal: no key can be asked for
    const bool from_file = s.feed == Start::Feed::file && !s.input.empty();
    c.fds = {s.feed == Start::Feed::pipe ? test::ChildFd::dup(0, pipe_in)
                                         : test::ChildFd::file(0, !s.stdin_file.empty() ? path(s.stdin_file) : from_file ? in : "/dev/null"),
             s.stdout_terminal ? test::ChildFd::file(1, slave, O_RDWR | O_NOCTTY) : test::ChildFd::write_to(1, out),
             test::ChildFd::write_to(2, err)};
    if (s.stdout_closed) c.fds.push_back(test::ChildFd::close(1));
    if (s.stdin_terminal) c.fds.push_back(test::ChildFd::file(0, slave, O_RDWR | O_NOCTTY));
    if (!s.stdout_append.empty()) c.fds.push_back(test::ChildFd::file(1, path(s.stdout_append), O_WRONLY | O_APPEND));
    if (s.key_fd >= 0) c.fds.push_back(test::ChildFd::file(s.key_fd, key_file_));
    if (s.feed == Start::Feed::descriptor5) c.fds.push_back(test::ChildFd::dup(5, pipe_in));
    c.before = [] { ::umask(022); };
    c.alarm = 120;  // a run that hangs ends, and shows as a signal
    std::vector<std::string> argv{"krypsafe"};
    argv.insert(argv.end(), s.args.begin(), s.args.end());
    const pid_t pid = test::spawn_program(c, KRYPSAFE_EXE, argv);
    if (master >= 0) ::close(master);
    if (pipe_in >= 0) ::close(pipe_in);
    return pid;
  }
  // A child that opens its end with open_end and writes bytes there.
  static pid_t feed_from(const std::string& bytes, const std::function<int()>& open_end) {
    test::ChildSetup w;
    w.before = [] { ::signal(SIGPIPE, SIG_DFL); };
    return test::spawn_child(w, [&] {
      const int fd = open_end();
      return fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? 0 : 1;
    });
  }
  Outcome finish(pid_t pid) const {
    const test::ChildEnd end = test::wait_child(pid);
    if (writer_ > 0) {
      // A writer the program never read from is still waiting.
      ::kill(writer_, SIGKILL);
      ::waitpid(writer_, nullptr, 0);
      writer_ = -1;
    }
    return {end.status, end.signal, test::file_bytes(root_ + "/stdout"), test::file_bytes(root_ + "/stderr")};
  }
  Outcome run(const Start& s) const { return finish(spawn(s)); }
  Outcome run(const std::vector<std::string>& args) const { return run(Start{args}); }
  // The same with --key-file KEY after the command.
  Outcome keyed(const std::vector<std::string>& args) const { return run(Start{with_key(args)}); }

  mutable pid_t writer_ = -1;  // the writer feeding a pipe, while a run goes on
  test::TempDir tmp_{"krypsafe-test"};
  const std::string root_ = tmp_.root(), dir_ = root_ + "/work", key_file_ = root_ + "/key";
};

// The name krf shows a host name under, and the output encrypt gives it.
std::string encrypted_name(const std::string& host, int n = 0) {
  const std::string dos = dos_valid_name(host) ? dos_upcase(host) : dos_alias(host);
  char tail[8];
  std::snprintf(tail, sizeof tail, ".~%02d", n);
  return dos.substr(0, std::min(dos.find('.'), size_t(8))) + tail;
}

// ------------------------------------------------------------ round trips

// Every level, by digit and by word: names that show as aliases (long,
// blanks, UTF-8, names differing only in case) come back under their own
// names with their bytes, dates and permissions; a name too long for the
// header comes back under the alias krf shows it by.
TEST_F(KrypsafeTool, RoundTripsAtEveryLevelKeepRealNamesDatesAndPermissions) {
  struct File {
    std::string name;
    size_t size;
    unsigned mode;
  };
  const std::string too_long = "a name of more than thirty-nine bytes, kept as its alias.txt";
  const std::vector<File> files = {
      {"Quarterly Report 2026.xlsx", 5000, 0644},
      {"name with spaces.txt", 1, 0600},
      {"Grüße.txt", 2048, 0644},
      {"README.TXT", 2049, 0644},
      {"readme.txt", 300001, 0751},
      {"report", 4096, 0640},
      {"a.b.c.d", 17, 0644},
      {too_long, 999, 0644},
  };
  for (const char* level : {"0", "des", "2", "DES+CBC"}) {
    SCOPED_TRACE(level);
    fs::remove_all(path("in"));
    fs::remove_all(path("enc"));
    fs::remove_all(path("dec"));
    std::map<std::string, std::string> data;
    std::vector<std::string> args = {"encrypt", "-l", level, "-o", "enc"};
    for (size_t i = 0; i < files.size(); ++i) {
      const File& f = files[i];
      data[f.name] = random_text(f.size, unsigned(i + 1));
      put("in/" + f.name, data[f.name]);
      set_mtime("in/" + f.name, sample_time());
      ::chmod(path("in/" + f.name).c_str(), f.mode);
      args.push_back("in/" + f.name);
    }
    const Outcome e = keyed(args);
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.out, "");
    // Each output under the first free name of its DOS name, as krf's batch
    // names it: README.TXT and readme.txt share the base.
    std::set<std::string> expected_enc;
    for (const File& f : files) expected_enc.insert(encrypted_name(f.name, f.name == "readme.txt" ? 1 : 0));
    EXPECT_EQ(tree("enc"), expected_enc);
    EXPECT_THAT(e.err, HasSubstr("in/Grüße.txt -> enc/" + encrypted_name("Grüße.txt") + "\n"));

    std::vector<std::string> back = {"decrypt", "-o", "dec"};
    for (const std::string& n : expected_enc) back.push_back("enc/" + n);
    const Outcome d = keyed(back);
    ASSERT_EQ(d.status, 0) << d.err;
    std::set<std::string> expected_dec;
    for (const File& f : files) {
      const std::string out = f.name == too_long ? dos_alias(too_long) : f.name;
      expected_dec.insert(out);
      SCOPED_TRACE(out);
      EXPECT_TRUE(get("dec/" + out) == data[f.name]);
      EXPECT_EQ(mtime("dec/" + out), sample_time());
      EXPECT_EQ(mode("dec/" + out), f.mode);
    }
    EXPECT_EQ(tree("dec"), expected_dec);

    const Outcome c = keyed({"check", "-r", "enc"});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_THAT(c.err, HasSubstr(", whole-file check right; keeps \""));
    EXPECT_THAT(c.err, Not(HasSubstr("krypsafe:")));
  }
}

// The seed vectors of the original layout (no extension): each decrypts to
// the 8.3 name it keeps, REPORT.DOC, with its bytes and date, and check
// says that no whole-file check is kept.
TEST_F(KrypsafeTool, FilesOfTheOriginalLayoutDecryptToTheirDosNames) {
  struct Seed {
    const char* name;
    uint8_t level;
    size_t length;
  } seeds[] = {{"level0_1", 0, 1},     {"level0_100", 0, 100},  {"level1_2048", 1, 2048},
               {"level2_100", 2, 100}, {"level3_100", 3, 100}, {"level3_2100", 3, 2100}};
  for (const Seed& s : seeds) {
    SCOPED_TRACE(s.name);
    std::ifstream in(std::string(KRF_SOURCE_DIR) + "/fuzz/corpus/crypto_decrypt/" + s.name, std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(seed.size(), 1 + std::strlen(kKey));
    put(std::string(s.name) + "/OLD.~00", seed.substr(1 + std::strlen(kKey)));

    const Outcome d = keyed({"decrypt", std::string(s.name) + "/OLD.~00"});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.err, std::string(s.name) + "/OLD.~00 -> " + s.name + "/REPORT.DOC\n");
    std::string expected(s.length, '\0');
    for (size_t i = 0; i < s.length; ++i) expected[i] = char(s.level + 7 * i);
    EXPECT_TRUE(get(std::string(s.name) + "/REPORT.DOC") == expected);
    EXPECT_EQ(mtime(std::string(s.name) + "/REPORT.DOC"), time_from_dos_stamp(DosStamp{0x5A21, 0x6B3C}));

    const Outcome c = keyed({"check", std::string(s.name) + "/OLD.~00"});
    EXPECT_EQ(c.status, 0);
    EXPECT_THAT(c.err, HasSubstr("no whole-file check kept in this file"));
  }
}

// check says what a file of krf's container keeps of the file it was made
// from: its real name (shown escaped) or else its 8.3 name, its permission
// bits and length when the header has them, and its date; -q says nothing.
TEST_F(KrypsafeTool, CheckSaysWhatTheFileKeeps) {
  const std::string hostile = "report\xE2\x80\xAE" "cod.exe";
  put("Quarterly Report.xlsx", random_text(12345, 4));
  ::chmod(path("Quarterly Report.xlsx").c_str(), 0640);
  set_mtime("Quarterly Report.xlsx", sample_time());
  put(hostile, "x");
  ::chmod(path(hostile).c_str(), 0604);
  set_mtime(hostile, sample_time());
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "-o", "q", "Quarterly Report.xlsx"}).status, 0);
  ASSERT_EQ(keyed({"encrypt", "-l", "0", "-o", "t", hostile}).status, 0);
  std::ifstream in(std::string(KRF_SOURCE_DIR) + "/fuzz/corpus/crypto_decrypt/level2_100", std::ios::binary);
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(seed.size(), 1 + std::strlen(kKey));
  put("OLD.~00", seed.substr(1 + std::strlen(kKey)));
  const std::string q = "q/" + encrypted_name("Quarterly Report.xlsx"), t = "t/" + encrypted_name(hostile);
  struct Case {
    std::string file, line;
  } cases[] = {
      {q, q + ": no damage: DES+CBC, key, header CRC and 7 chunks right, whole-file check right; keeps "
              "\"Quarterly Report.xlsx\", 0640, 12345 bytes, 2019-03-04 05:06\n"},
      {t, t + ": no damage: " + level_name(0) + ", key, header CRC and 1 chunk right, whole-file check right; keeps "
              "\"report\\u202Ecod.exe\", 0604, 1 byte, 2019-03-04 05:06\n"},
      {"OLD.~00", "OLD.~00: no damage: " + std::string(level_name(2)) +
                      ", key, header CRC and 1 chunk right; no whole-file check kept in this file; keeps "
                      "\"REPORT.DOC\", 2025-01-01 13:25\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome r = keyed({"check", c.file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.line);
    const Outcome quiet = keyed({"check", "-q", c.file});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
  }
}

// ------------------------------------------------------------- refusals

// Files that fail: one line on standard error naming the file and the
// reason, exit status 1, and nothing written.
TEST_F(KrypsafeTool, FilesThatFailSayWhyAndLeaveNothing) {
  put("plain.txt", "not an encrypted file, long enough to have a header and more " + std::string(200, 'x'));
  put("empty", "");
  put("tiny.~00", "too short\n");
  put("level2.~00", "\x02" + std::string(300, 'x'));  // a level byte, and nothing else right
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "plain.txt"}).status, 0);
  put("other.key", "Another key\n");
  ::mkfifo(path("fifo").c_str(), 0644);
  ::mkdir(path("folder").c_str(), 0755);
  const std::set<std::string> before = tree();
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"decrypt", "--key-file", path("other.key"), "PLAIN.~00"},
       "krypsafe: PLAIN.~00: not the same key as used to encrypt the file, or not an encrypted file\n"},
      {with_key({"decrypt", "plain.txt"}),
       "krypsafe: plain.txt: not an encrypted file (its first byte, 6Eh, is no level)\n"},
      {with_key({"decrypt", "tiny.~00"}),
       "krypsafe: tiny.~00: not an encrypted file (10 bytes, shorter than a header of 128)\n"},
      {with_key({"check", "level2.~00"}),
       "krypsafe: level2.~00: not the same key as used to encrypt the file, or not an encrypted file\n"},
      {with_key({"encrypt", "-l", "3", "empty"}),
       "krypsafe: empty: an empty file: krf refuses empty files at its levels (the age level, the default, takes "
       "them): nothing written\n"},
      {with_key({"decrypt", "empty"}), "krypsafe: empty: not an encrypted file (an empty file)\n"},
      {with_key({"check", "empty"}), "krypsafe: empty: not an encrypted file (an empty file)\n"},
      {with_key({"decrypt", "missing.~00"}), "krypsafe: missing.~00: no such file\n"},
      {with_key({"encrypt", "-l", "3", "folder"}), "krypsafe: folder: a directory: give -r to take the files below it\n"},
      {with_key({"encrypt", "-l", "3", "fifo"}), "krypsafe: fifo: not a regular file\n"},
      {with_key({"decrypt", "--wipe", "fifo"}), "krypsafe: fifo: a pipe: --wipe wipes files only; nothing read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tree(), before);
  }
}

// Names that would work the terminal -- a file's own, the real name an
// encrypted file keeps, an argument -- come out in the messages with their
// control and bidirectional characters escaped; the real name still names
// the output, byte for byte.
TEST_F(KrypsafeTool, MessagesShowHostileNamesEscaped) {
  const std::string reversed = "report\xE2\x80\xAE" "cod.exe";       // shows as "reportexe.doc"
  const std::string title = "t\x1B]2;owned\x07\x1B[41m\x9B.txt";  // title and colours; not UTF-8
  put(reversed, "kept under its real name");
  put(title, "kept under its alias");
  const std::string enc_reversed = "o/" + encrypted_name(reversed), enc_title = "o/" + encrypted_name(title);
  const Outcome e = keyed({"encrypt", "-l", "3", "-o", "o", reversed, title});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "report\\u202Ecod.exe -> " + enc_reversed + "\n" +
                       "t\\x1B]2;owned\\x07\\x1B[41m\\x9B.txt -> " + enc_title + "\n");

  const Outcome d = keyed({"decrypt", "-o", "back", enc_reversed});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.err, enc_reversed + " -> back/report\\u202Ecod.exe\n");
  EXPECT_EQ(get("back/" + reversed), "kept under its real name");
  const Outcome again = keyed({"decrypt", "-o", "back", enc_reversed});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "krypsafe: " + enc_reversed +
                           ": back/report\\u202Ecod.exe exists: not replaced (--force replaces it)\n");

  const Outcome usage = run({"\x1B[2J\xC2\x9B"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_THAT(usage.err, StartsWith("krypsafe: unknown command '\\x1B[2J\\u009B': "));
}

// A missing file among several: the others are done, the status is 1.
TEST_F(KrypsafeTool, AMissingFileAmongSeveralFailsAloneAndTheOthersAreDone) {
  put("a.txt", "first");
  put("c.txt", "third");
  const Outcome e = keyed({"encrypt", "-l", "3", "a.txt", "b.txt", "c.txt"});
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "a.txt -> A.~00\nkrypsafe: b.txt: no such file\nc.txt -> C.~00\n");
  const Outcome d = keyed({"decrypt", "-o", "out", "A.~00", "B.~00", "C.~00"});
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(get("out/a.txt"), "first");
  EXPECT_EQ(get("out/c.txt"), "third");
  EXPECT_EQ(tree("out"), (std::set<std::string>{"a.txt", "c.txt"}));
}

// Damage of every kind: without --keep-damaged the file fails and nothing
// is written; with it the output is kept as deciphered and the file still
// fails; check reports it.  Records swapped or dropped pass every chunk CRC
// and are found by the whole-file check.
TEST_F(KrypsafeTool, DamagedFilesFailAndKeepNothingUnlessAsked) {
  const std::string data = random_text(5 * kChunkSize + 100, 7);
  put("data.bin", data);
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "data.bin"}).status, 0);
  const std::string good = get("DATA.~00");
  const size_t rec = kRecordSize, h = kHeaderSize;
  auto flip = [&](size_t at) {
    std::string f = good;
    f[at] = char(f[at] ^ 0x10);
    return f;
  };
  std::string swapped = good;
  std::swap_ranges(swapped.begin() + long(h + rec), swapped.begin() + long(h + 2 * rec),
                   swapped.begin() + long(h + 2 * rec));
  const std::string dropped = good.substr(0, h + rec) + good.substr(h + 2 * rec);
  const std::string whole = "the length or the whole-file check differs (records lost, swapped or changed)";
  struct Case {
    const char* what;
    std::string file;
    std::string reason;  // the decrypt line after "krypsafe: BAD.~00: "
    std::string check;   // what check lists
    std::string kept;    // the output --keep-damaged keeps (a damaged header's real name is not trusted)
  } cases[] = {
      {"chunk 3 damaged", flip(h + 2 * rec + 500), "chunk 3 is damaged (its CRC differs)", "chunk 3 differs",
       "data.bin"},
      {"header CRC", flip(2), "the header is damaged (its CRC differs)", "the header differs from its CRC",
       "DATA.BIN"},
      {"records swapped", swapped, whole, whole, "data.bin"},
      {"record dropped", dropped, whole, whole, "data.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path("out"));
    put("BAD.~00", c.file);
    const Outcome d = keyed({"decrypt", "-o", "out", "BAD.~00"});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.err, "krypsafe: BAD.~00: " + c.reason +
                         ": the file is not the same as when it was encrypted; nothing written "
                         "(--keep-damaged keeps it)\n");
    EXPECT_EQ(tree("out"), std::set<std::string>{});

    const Outcome k = keyed({"decrypt", "--keep-damaged", "-o", "out", "BAD.~00"});
    EXPECT_EQ(k.status, 1);
    EXPECT_THAT(k.err, StartsWith("krypsafe: BAD.~00: damaged: "));
    EXPECT_THAT(k.err, HasSubstr("kept as out/" + c.kept + ", as deciphered\n"));
    EXPECT_EQ(tree("out"), std::set<std::string>{c.kept});
    EXPECT_EQ(fs::file_size(path("out/" + c.kept)),
              c.file.size() == good.size() ? data.size() : data.size() - kChunkSize);

    const Outcome ch = keyed({"check", "BAD.~00"});
    EXPECT_EQ(ch.status, 1);
    EXPECT_THAT(ch.err, StartsWith("krypsafe: BAD.~00: damaged: "));
    EXPECT_THAT(ch.err, HasSubstr(c.check));
  }
  // Two damaged chunks are both reported by check.
  std::string two = flip(h + 500);
  two[h + 4 * rec + 9] = char(two[h + 4 * rec + 9] ^ 1);
  put("BAD.~00", two);
  EXPECT_THAT(keyed({"check", "BAD.~00"}).err, HasSubstr("chunks 1, 5 differ"));
}

// An existing output is never replaced without --force; with it, only once
// the new file is whole.  A file this command wrote is never replaced, with
// --force or not; nor is the source itself.
TEST_F(KrypsafeTool, ExistingOutputsAreReplacedOnlyWithForce) {
  put("report.txt", "the report");
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "report.txt", "report.txt"}).status, 0);  // REPORT.~00 and REPORT.~01
  put("out/report.txt", "an older report");
  ::chmod(path("out/report.txt").c_str(), 0600);
  put("out/REPORT.TXT", "another file, another name");

  const Outcome no = keyed({"decrypt", "-o", "out", "REPORT.~00"});
  EXPECT_EQ(no.status, 1);
  EXPECT_EQ(no.err, "krypsafe: REPORT.~00: out/report.txt exists: not replaced (--force replaces it)\n");
  EXPECT_EQ(get("out/report.txt"), "an older report");

  const Outcome yes = keyed({"decrypt", "--force", "-o", "out", "REPORT.~00", "REPORT.~01"});
  EXPECT_EQ(yes.status, 1);
  EXPECT_EQ(yes.err,
            "REPORT.~00 -> out/report.txt (replaced the file that was there)\n"
            "krypsafe: REPORT.~01: out/report.txt was written by this command from another file: not replaced\n");
  EXPECT_EQ(get("out/report.txt"), "the report");
  EXPECT_EQ(get("out/REPORT.TXT"), "another file, another name");
  EXPECT_EQ(tree("out"), (std::set<std::string>{"REPORT.TXT", "report.txt"}));

  // Decrypted beside itself under its own name: refused, the file kept.
  put("self/report.txt", get("REPORT.~00"));
  const Outcome self = keyed({"decrypt", "--force", "self/report.txt"});
  EXPECT_EQ(self.status, 1);
  EXPECT_THAT(self.err, HasSubstr("would be the file itself"));
  EXPECT_EQ(get("self/report.txt"), get("REPORT.~00"));
}

// The name an encrypted file keeps was chosen by whoever wrote it: it never
// replaces a file this command reads, and a dot name never replaces an
// existing file, --force or not.
TEST_F(KrypsafeTool, StoredNamesNeverChooseWhichFileIsReplaced) {
  const std::string a = random_text(5000, 21), b = random_text(7000, 22), dot = random_text(300, 23);
  auto encrypted_as = [&](const std::string& data, const std::string& name) {
    const Outcome e = run(Start{with_key({"encrypt", "-l", "3", "--stdout", "--name", name, "-"}), data});
    EXPECT_EQ(e.status, 0) << e.err;
    return e.out;
  };
  put("A.~00", encrypted_as(a, "B.~00"));  // A's plaintext would be named B.~00
  put("B.~00", encrypted_as(b, "b.txt"));
  const std::string b_encrypted = get("B.~00");
  const Outcome both = keyed({"decrypt", "--force", "A.~00", "B.~00"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err,
            "krypsafe: A.~00: its output B.~00 is a file this command reads: not replaced\n"
            "B.~00 -> b.txt\n");
  EXPECT_TRUE(get("B.~00") == b_encrypted);
  EXPECT_TRUE(get("b.txt") == b);

  // The same through -r: every file found is read by the command.
  fs::create_directories(path("tree"));
  ASSERT_EQ(::rename(path("A.~00").c_str(), path("tree/A.~00").c_str()), 0);
  ASSERT_EQ(::rename(path("B.~00").c_str(), path("tree/B.~00").c_str()), 0);
  const Outcome tree_run = keyed({"decrypt", "-r", "--force", "tree"});
  EXPECT_EQ(tree_run.status, 1);
  EXPECT_THAT(tree_run.err, HasSubstr("is a file this command reads: not replaced"));
  EXPECT_TRUE(get("tree/B.~00") == b_encrypted);

  // A dot name: a new file is made; an existing one is never replaced.
  put("DOT.~00", encrypted_as(dot, ".krf-key"));
  put(".krf-key", "the user's key");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"decrypt", "DOT.~00"},
                                               std::vector<std::string>{"decrypt", "--force", "DOT.~00"}}) {
    const Outcome r = keyed(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "krypsafe: DOT.~00: the name kept in this file, .krf-key, begins with a dot and that file "
                     "exists: not replaced, even with --force\n");
    EXPECT_EQ(get(".krf-key"), "the user's key");
  }
  const Outcome fresh = keyed({"decrypt", "-o", "new", "DOT.~00"});
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_TRUE(get("new/.krf-key") == dot);
}

// Standard output that is the file read -- named, or given as standard
// input -- would grow as it is read: refused at once, as cat refuses it,
// and the file is as it was.
TEST_F(KrypsafeTool, StandardOutputThatIsTheSourceIsRefused) {
  put("a.txt", random_text(300000, 31));
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "a.txt"}).status, 0);
  ASSERT_EQ(keyed({"encrypt", "a.txt"}).status, 0);  // a.txt.age
  const struct {
    std::vector<std::string> args;
    std::string file;  // standard output appended to it
    bool as_stdin;     // and standard input is that file too
  } cases[] = {
      {{"encrypt", "--stdout", "a.txt"}, "a.txt", false},
      {{"encrypt", "--stdout", "-l", "3", "a.txt"}, "a.txt", false},
      {{"decrypt", "--stdout", "A.~00"}, "A.~00", false},
      {{"decrypt", "--stdout", "a.txt.age"}, "a.txt.age", false},
      {{"encrypt", "--stdout", "-"}, "a.txt", true},
      {{"encrypt", "--stdout", "-l", "3", "--name", "a.txt", "-"}, "a.txt", true},
      {{"decrypt", "--stdout", "-"}, "a.txt.age", true},
      {{"decrypt", "--stdout", "-"}, "A.~00", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back() + " >> " + c.file);
    const std::string before = get(c.file);
    Start s{with_key(c.args)};
    s.stdout_append = c.file;
    if (c.as_stdin) s.stdin_file = c.file;
    const Outcome r = run(s);
    EXPECT_EQ(r.status, 1);
    const std::string subject = c.as_stdin ? "standard input" : c.file;
    EXPECT_EQ(r.err, "krypsafe: " + subject + ": standard output is this file itself (input file is output file): "
                     "nothing done\n");
    EXPECT_TRUE(get(c.file) == before) << "the file changed";
  }
}

// A source that changes while it goes to standard output: what went out
// cannot be taken back, so the message says it is incomplete and must be
// discarded, status 1 -- encrypting at krf's levels and in age, and
// decrypting.  Standard output is a pipe the test reads slowly: the file is
// changed once the first bytes have come out, long before its end is read.
TEST_F(KrypsafeTool, ASourceThatChangesWhileSentToStandardOutputIsSaidIncomplete) {
  const std::string data = random_text(8 << 20, 41);
  put("big.bin", data);
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "big.bin"}).status, 0);  // BIG.~00
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{"encrypt", "--stdout", "-l", "3", "big.bin"}, "big.bin"},
      {{"encrypt", "--stdout", "big.bin"}, "big.bin"},
      {{"decrypt", "--stdout", "BIG.~00"}, "BIG.~00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    test::ChildSetup setup;
    setup.cwd = dir_;
    setup.new_session = true;
    setup.fds = {test::ChildFd::file(0, "/dev/null"), test::ChildFd::dup(1, out[1]),
                 test::ChildFd::write_to(2, root_ + "/stderr")};
    setup.alarm = 120;
    std::vector<std::string> argv{"krypsafe"};
    const std::vector<std::string> args = with_key(c.args);
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = test::spawn_program(setup, KRYPSAFE_EXE, argv);
    ASSERT_GT(pid, 0);
    ::close(out[1]);
    std::string sent;
    char buf[65536];
    ssize_t n = 0;
    while (sent.size() < sizeof buf && (n = ::read(out[0], buf, sizeof buf)) > 0) sent.append(buf, size_t(n));
    // The file's time moves on, as an editor's save would move it.
    const time_t was = mtime(c.file);
    set_mtime(c.file, was + 60);
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) sent.append(buf, size_t(n));
    ::close(out[0]);
    const test::ChildEnd end = test::wait_child(pid);
    set_mtime(c.file, was);
    EXPECT_EQ(end.status, 1);
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(test::file_bytes(root_ + "/stderr"),
              "krypsafe: " + c.file + ": the file changed while it was read: what went to standard output is "
              "incomplete and must be discarded\n");
  }
}

// An -o directory that cannot be made: nothing is done, status 2.
TEST_F(KrypsafeTool, AnOutputDirectoryThatCannotBeMadeDoesNothing) {
  put("a.txt", "a");
  ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
  const std::set<std::string> before = tree();
  const Outcome r = keyed({"encrypt", "-l", "3", "-o", "dangling", "a.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, StartsWith("krypsafe: -o dangling: unable to create the directory: "));
  EXPECT_EQ(tree(), before);
}

// ------------------------------------------------- standard input and output

TEST_F(KrypsafeTool, StandardInputAndOutput) {
  const std::string data = random_text(3 * kChunkSize + 5, 3);
  // From a pipe, the name from --name: the file decrypts to that name.
  Start s{with_key({"encrypt", "--stdout", "--name", "Notes from a pipe.txt", "-l", "1", "-"}), data};
  const Outcome e = run(s);
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "");
  put("PIPE.~00", e.out);
  const Outcome d = keyed({"decrypt", "-o", "out", "PIPE.~00"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_TRUE(get("out/Notes from a pipe.txt") == data);
  // Its header could not be completed: no whole-file check.
  EXPECT_THAT(keyed({"check", "PIPE.~00"}).err, HasSubstr("no whole-file check kept"));

  // A file to standard output and back: nothing but the data there.
  put("data.bin", data);
  const Outcome ef = keyed({"encrypt", "-l", "3", "--stdout", "data.bin"});
  ASSERT_EQ(ef.status, 0);
  put("FILE.~00", ef.out);
  const Outcome df = keyed({"decrypt", "--stdout", "FILE.~00"});
  ASSERT_EQ(df.status, 0);
  EXPECT_TRUE(df.out == data);
  EXPECT_EQ(df.err, "");
  EXPECT_EQ(tree(), (std::set<std::string>{"PIPE.~00", "FILE.~00", "data.bin", "out/", "out/Notes from a pipe.txt"}));

  // Damage after bytes have gone out: the output stops short, status 1.
  std::string bad = ef.out;
  bad[kHeaderSize + 2 * kRecordSize + 7] = char(bad[kHeaderSize + 2 * kRecordSize + 7] ^ 0x40);
  put("BAD.~00", bad);
  const Outcome damaged = keyed({"decrypt", "--stdout", "BAD.~00"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, data.substr(0, 2 * kChunkSize));
  EXPECT_THAT(damaged.err, HasSubstr("chunk 3 is damaged"));
  EXPECT_THAT(damaged.err, HasSubstr("standard output stops short"));
  const Outcome kept = keyed({"decrypt", "--stdout", "--keep-damaged", "BAD.~00"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.out.size(), data.size());

  // Standard output closed: refused, and no output file takes its place.
  Start closed(with_key({"decrypt", "--stdout", "FILE.~00"}));
  closed.stdout_closed = true;
  const Outcome c = run(closed);
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.err, "krypsafe: standard output is closed: nothing done\n");
  Start closed_out(with_key({"decrypt", "-o", "closed", "FILE.~00"}));
  closed_out.stdout_closed = true;
  EXPECT_EQ(run(closed_out).status, 0);
  EXPECT_TRUE(get("closed/data.bin") == data);
  fs::remove_all(path("closed"));

  // krf's container read front to back from a pipe: the bytes come back,
  // and damage is said with status 1 once bytes have gone out.
  const Outcome piped = run(Start{with_key({"decrypt", "--stdout", "-"}), ef.out});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(piped.out == data);
  EXPECT_EQ(piped.err, "");
  const Outcome piped_bad = run(Start{with_key({"decrypt", "--stdout", "-"}), bad});
  EXPECT_EQ(piped_bad.status, 1);
  EXPECT_EQ(piped_bad.out, data.substr(0, 2 * kChunkSize));
  EXPECT_THAT(piped_bad.err, HasSubstr("chunk 3 is damaged"));

  // Never binary data to a terminal.
  for (const char* command : {"decrypt", "encrypt"}) {
    Start t{with_key({command, "--stdout", std::string(command) == "decrypt" ? "FILE.~00" : "data.bin"})};
    t.stdout_terminal = true;
    const Outcome r = run(t);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("standard output is a terminal"));
  }
}

// decrypt and check read krf's container front to back from every kind of
// pipe the user names -- standard input as -, /dev/stdin, the /dev/fd/N of
// the shell's <(...), a named pipe -- with the checks a file gets: the
// whole-file check compared at the end, a failure after bytes went to
// standard output said with status 1.  decrypt without --stdout writes the
// name the file keeps into -o DIR or the current directory.
TEST_F(KrypsafeTool, DecryptAndCheckReadPipes) {
  const std::string data = random_text(5 * kChunkSize + 11, 21);
  put("Data file.bin", data);
  ::chmod(path("Data file.bin").c_str(), 0640);
  set_mtime("Data file.bin", sample_time());
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "-q", "Data file.bin"}).status, 0);
  const std::string good = get(encrypted_name("Data file.bin"));
  fs::remove(path(encrypted_name("Data file.bin")));
  // The first two records swapped: each passes its CRC, the whole-file
  // check does not.
  auto record = [&](size_t i) { return good.substr(kHeaderSize + i * kRecordSize, kRecordSize); };
  const std::string swapped =
      good.substr(0, kHeaderSize) + record(1) + record(0) + good.substr(kHeaderSize + 2 * kRecordSize);
  std::string damaged = good;
  damaged[kHeaderSize + 2 * kRecordSize + 9] = char(damaged[kHeaderSize + 2 * kRecordSize + 9] ^ 0x10);
  const std::string swapped_data = data.substr(kChunkSize, kChunkSize) + data.substr(0, kChunkSize) +
                                   data.substr(2 * kChunkSize);

  struct Feed {
    Start::Feed how;
    std::string operand, subject;
  } feeds[] = {
      {Start::Feed::pipe, "-", "standard input"},
      {Start::Feed::pipe, "/dev/stdin", "/dev/stdin"},
      {Start::Feed::descriptor5, "/dev/fd/5", "/dev/fd/5"},
      {Start::Feed::fifo, "in.fifo", "in.fifo"},
  };
  struct Case {
    std::vector<std::string> args;  // the operand follows
    const std::string* input;
    int status;
    std::string out;                 // standard output
    std::string said;                // on standard error, after the subject
    std::set<std::string> written;   // below work/out
  } cases[] = {
      {{"decrypt", "--stdout"}, &good, 0, data, "", {}},
      {{"check"}, &good, 0, "",
       ": no damage: DES+CBC, key, header CRC and 6 chunks right, whole-file check right; keeps \"Data file.bin\", "
       "0640, 10251 bytes, ", {}},
      {{"decrypt", "-o", "out"}, &good, 0, "", " -> out/Data file.bin\n", {"Data file.bin"}},
      {{"decrypt", "--stdout"}, &swapped, 1, swapped_data,
       ": the length or the whole-file check differs (records lost, swapped or changed): the file is not the same "
       "as when it was encrypted; standard output has had all of it\n", {}},
      {{"check"}, &swapped, 1, "",
       ": damaged: the length or the whole-file check differs (records lost, swapped or changed): the file is not "
       "the same as when it was encrypted\n", {}},
      {{"decrypt", "-o", "out"}, &swapped, 1, "",
       ": the length or the whole-file check differs (records lost, swapped or changed): the file is not the same "
       "as when it was encrypted; nothing written (--keep-damaged keeps it)\n", {}},
      {{"decrypt", "--stdout"}, &damaged, 1, data.substr(0, 2 * kChunkSize),
       ": chunk 3 is damaged (its CRC differs): the file is not the same as when it was encrypted; standard output "
       "stops short\n", {}},
  };
  for (const Feed& f : feeds) {
    for (const Case& c : cases) {
      std::vector<std::string> args = with_key(c.args);
      args.push_back(f.operand);
      SCOPED_TRACE(::testing::PrintToString(args));
      fs::remove_all(path("out"));
      Start s{args, *c.input};
      s.feed = f.how;
      const Outcome r = run(s);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_TRUE(r.out == c.out) << r.out.size();
      if (c.said.empty()) {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_THAT(r.err, StartsWith((c.status ? "krypsafe: " : "") + f.subject + c.said));
      }
      std::set<std::string> out = exists("out") ? tree("out") : std::set<std::string>{};
      EXPECT_EQ(out, c.written);
      if (!c.written.empty()) {
        EXPECT_TRUE(get("out/Data file.bin") == data);
        EXPECT_EQ(mode("out/Data file.bin"), 0640u);
        EXPECT_EQ(mtime("out/Data file.bin"), sample_time());
      }
    }
  }

  // Without -o, decrypt - writes into the current directory; an age file,
  // which keeps no name, goes to standard output only.
  fs::remove(path("in.fifo"));
  fs::remove(path("Data file.bin"));
  const Outcome here = run(Start{with_key({"decrypt", "-"}), good});
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.err, "standard input -> Data file.bin\n");
  EXPECT_TRUE(get("Data file.bin") == data);
  ASSERT_EQ(keyed({"encrypt", "--work-factor", "1", "-q", "Data file.bin"}).status, 0);
  fs::remove(path("Data file.bin"));
  const std::string age_file = get("Data file.bin.age");
  fs::remove(path("Data file.bin.age"));
  const std::set<std::string> before = tree();
  const Outcome age_here = run(Start{with_key({"decrypt", "-"}), age_file});
  EXPECT_EQ(age_here.status, 1);
  EXPECT_EQ(age_here.err,
            "krypsafe: standard input: an age file keeps no name, and standard input has none to give it: use "
            "--stdout\n");
  EXPECT_EQ(tree(), before);
  Start age_piped{with_key({"decrypt", "--stdout", "-"}), age_file};
  age_piped.feed = Start::Feed::pipe;
  const Outcome age_out = run(age_piped);
  EXPECT_EQ(age_out.status, 0) << age_out.err;
  EXPECT_TRUE(age_out.out == data);

  // What is neither a file nor a pipe is still refused, unopened; so is a
  // terminal on standard input: nothing done.
  const Outcome device = keyed({"check", "/dev/null"});
  EXPECT_EQ(device.status, 1);
  EXPECT_EQ(device.err, "krypsafe: /dev/null: not a regular file or a pipe\n");
  for (const char* command : {"decrypt", "check"}) {
    Start t{with_key({command, "-o", "out", "-"})};
    if (std::string(command) == "check") t.args = with_key({command, "-"});
    t.stdin_terminal = true;
    const Outcome r = run(t);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "krypsafe: standard input is a terminal: an encrypted file is not read from there (redirect a file or "
              "a pipe to it)\n");
  }
  EXPECT_EQ(tree(), before);
}

// ---------------------------------------------------------------- -r

// -r on a tree with a symbolic link and a FIFO in it: every regular file
// below, the link and the FIFO passed over with a note (the FIFO never
// opened, so never waited on); with -o the tree is kept below DIR/NAME, and
// decrypt -r takes the files named *.~*.
TEST_F(KrypsafeTool, RecursiveRunsSkipLinksAndSpecialFilesAndKeepTheTree) {
  put("docs/top.txt", "top");
  put("docs/sub/deeper/Long name.doc", random_text(70000, 1));
  put("docs/sub/x", "x");
  ASSERT_EQ(::symlink("top.txt", path("docs/link").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("docs/sub/fifo").c_str(), 0644), 0);

  const Outcome e = keyed({"encrypt", "-l", "3", "-r", "-o", "vault", "docs"});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_THAT(e.err, HasSubstr("docs/link: a symbolic link: skipped\n"));
  EXPECT_THAT(e.err, HasSubstr("docs/sub/fifo: not a regular file: skipped\n"));
  EXPECT_EQ(tree("vault"), (std::set<std::string>{"docs/", "docs/TOP.~00", "docs/sub/", "docs/sub/X.~00",
                                                  "docs/sub/deeper/",
                                                  "docs/sub/deeper/" + encrypted_name("Long name.doc")}));
  put("vault/docs/notes.txt", "not encrypted: not taken by decrypt -r");
  // A FIFO with an encrypted file's name, found below a directory: never
  // opened, where one named on the command line is read.
  ASSERT_EQ(::mkfifo(path("vault/docs/WAIT.~00").c_str(), 0644), 0);
  const Outcome c = keyed({"check", "-r", "vault"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_THAT(c.err, HasSubstr("vault/docs/WAIT.~00: not a regular file: skipped\n"));

  const Outcome d = keyed({"decrypt", "-r", "-o", "back", "vault/docs"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_THAT(d.err, HasSubstr("vault/docs/WAIT.~00: not a regular file: skipped\n"));
  EXPECT_EQ(tree("back"), (std::set<std::string>{"docs/", "docs/top.txt", "docs/sub/", "docs/sub/x",
                                                 "docs/sub/deeper/", "docs/sub/deeper/Long name.doc"}));
  EXPECT_TRUE(get("back/docs/sub/deeper/Long name.doc") == get("docs/sub/deeper/Long name.doc"));

  // Without -o, beside each file; -q says nothing.
  const Outcome q = keyed({"encrypt", "-l", "3", "-r", "-q", "docs"});
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.err, "");
  EXPECT_TRUE(exists("docs/sub/X.~00"));
  EXPECT_TRUE(exists("docs/TOP.~00"));
}

// A tree's round trip through -r and -o keeps every directory, the empty
// ones too, and each file's name, bytes, permissions and date.  At krf's
// levels an empty file below a directory is passed over with a line that
// says why (a note: status 0); the age level takes it.
TEST_F(KrypsafeTool, RecursiveRoundTripsKeepEmptyDirectoriesAndPassOverEmptyFilesAtKrfLevels) {
  put("tree/a/empty.txt", "");
  put("tree/a/b/data.bin", random_text(3000, 7));
  ::chmod(path("tree/a/b/data.bin").c_str(), 0640);
  set_mtime("tree/a/b/data.bin", sample_time());
  ASSERT_EQ(::mkdir(path("tree/hollow").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("tree/hollow/deeper").c_str(), 0755), 0);
  const std::string note =
      "tree/a/empty.txt: an empty file: passed over (krf refuses empty files at its levels; the age level, the "
      "default, takes them)\n";
  struct Case {
    std::vector<std::string> encrypt;
    std::set<std::string> vault;  // below vault/tree
    bool note;
  } cases[] = {
      {{"encrypt", "-l", "3", "-r", "-o", "vault", "tree"},
       {"a/", "a/b/", "a/b/DATA.~00", "hollow/", "hollow/deeper/"},
       true},
      {{"encrypt", "-l", "0", "-r", "-o", "vault", "tree/"},
       {"a/", "a/b/", "a/b/DATA.~00", "hollow/", "hollow/deeper/"},
       true},
      {{"encrypt", "--work-factor", "1", "-r", "-o", "vault", "tree"},
       {"a/", "a/empty.txt.age", "a/b/", "a/b/data.bin.age", "hollow/", "hollow/deeper/"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encrypt[2]);
    fs::remove_all(path("vault"));
    fs::remove_all(path("back"));
    const Outcome e = keyed(c.encrypt);
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(tree("vault/tree"), c.vault);
    if (c.note) EXPECT_THAT(e.err, HasSubstr(note));
    else EXPECT_THAT(e.err, Not(HasSubstr("empty file")));
    EXPECT_THAT(e.err, Not(HasSubstr("krypsafe:")));

    const Outcome d = keyed({"decrypt", "-r", "-o", "back", "vault/tree"});
    ASSERT_EQ(d.status, 0) << d.err;
    std::set<std::string> expected{"a/", "a/b/", "a/b/data.bin", "hollow/", "hollow/deeper/"};
    if (!c.note) expected.insert("a/empty.txt");
    EXPECT_EQ(tree("back/tree"), expected);
    EXPECT_TRUE(get("back/tree/a/b/data.bin") == get("tree/a/b/data.bin"));
    if (c.note) {  // krf's header keeps them; age's format keeps neither
      EXPECT_EQ(mode("back/tree/a/b/data.bin"), 0640u);
      EXPECT_EQ(mtime("back/tree/a/b/data.bin"), sample_time());
    }
  }
  // Named on the command line, an empty file still fails.
  const Outcome named = keyed({"encrypt", "-l", "3", "tree/a/empty.txt"});
  EXPECT_EQ(named.status, 1);
  EXPECT_THAT(named.err, StartsWith("krypsafe: tree/a/empty.txt: "));
}

// ------------------------------------------------------------------ keys

// The key from a file, a descriptor (also the first line of standard input
// that carries the data), blanks at either end dropped as krf drops them,
// UTF-8 converted to code page 437; refused on the command line, too short,
// too long, with a character krf's key field lacks, or with no source and no
// terminal -- each with status 2 and nothing done.
TEST_F(KrypsafeTool, KeySources) {
  put("data.txt", "some data");
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "data.txt"}).status, 0);
  auto decrypts_with = [&](const Start& s) {
    fs::remove(path("data.txt"));
    const Outcome r = run(s);
    return r.status == 0 && get("data.txt") == "some data";
  };
  EXPECT_TRUE(decrypts_with(Start{{"decrypt", "--key-fd", "3", "DATA.~00"}, "", 3}));
  EXPECT_TRUE(decrypts_with(Start{{"decrypt", "--key-fd=7", "DATA.~00"}, "", 7}));
  std::ofstream(root_ + "/blanks") << "   Open Sesame  \r\nsecond line\n";
  EXPECT_TRUE(decrypts_with(Start{{"decrypt", "--key-file", root_ + "/blanks", "DATA.~00"}}));

  // The key on the first line of standard input, the data after it.
  const Outcome in = run(Start{{"encrypt", "-l", "3", "--key-fd", "0", "--stdout", "--name", "in.txt", "-"},
                               std::string(kKey) + "\nthe data after the key"});
  ASSERT_EQ(in.status, 0) << in.err;
  put("IN.~00", in.out);
  ASSERT_EQ(keyed({"decrypt", "IN.~00"}).status, 0);
  EXPECT_EQ(get("in.txt"), "the data after the key");

  // A UTF-8 key is the key krf types in code page 437.
  std::ofstream(root_ + "/utf8") << "Grüße, Señor\n";
  put("u.txt", "under a UTF-8 key");
  ASSERT_EQ(run({"encrypt", "-l", "3", "--key-file", root_ + "/utf8", "u.txt"}).status, 0);
  std::string header = get("U.~00").substr(0, kHeaderSize);
  EncryptedFileHeader plain;
  const HeaderCheck hc = check_header(reinterpret_cast<const uint8_t*>(header.data()), header.size(),
                                      "Gr\x81\xE1" "e, Se\xA4or", plain);
  EXPECT_TRUE(hc.key_ok && hc.crc_ok);

  const std::set<std::string> before = tree();
  std::ofstream(root_ + "/short") << "abcd\n";
  std::ofstream(root_ + "/long") << std::string(41, 'k') << "\n";
  std::ofstream(root_ + "/euro") << "price in €uros\n";
  std::ofstream(root_ + "/tab") << "tab\tin key\n";
  std::ofstream(root_ + "/empty");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"encrypt", "-l", "3", "--key", "Open Sesame", "data.txt"}, "the key is never taken from the command line"},
      {{"encrypt", "-l", "3", "--key=Open Sesame", "data.txt"}, "the key is never taken from the command line"},
      {{"decrypt", "-k", "Open Sesame", "DATA.~00"}, "the key is never taken from the command line"},
      {{"decrypt", "-rK", "Open Sesame", "DATA.~00"}, "the key is never taken from the command line"},
      {{"encrypt", "-l", "3", "--key-file", root_ + "/short", "data.txt"}, "the key is too short: keys must be at least 5"},
      {{"encrypt", "-l", "3", "--key-file", root_ + "/long", "data.txt"}, "the key is too long: at most 40 characters"},
      {{"encrypt", "-l", "3", "--key-file", root_ + "/euro", "data.txt"}, "a character krf's key field does not take"},
      {{"encrypt", "-l", "3", "--key-file", root_ + "/tab", "data.txt"}, "a character krf's key field does not take"},
      {{"encrypt", "-l", "3", "--key-file", root_ + "/empty", "data.txt"}, "no key there"},
      {{"encrypt", "-l", "3", "--key-file", root_ + "/none", "data.txt"}, "No such file or directory"},
      {{"encrypt", "-l", "3", "--key-fd", "9", "data.txt"}, "--key-fd 9: Bad file descriptor"},
      {{"encrypt", "-l", "3", "data.txt"}, "no key given, and no terminal to ask for one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.err));
    EXPECT_THAT(r.err, Not(HasSubstr("Sesame")));
    EXPECT_EQ(tree(), before);
  }
}

// Mistakes on the command line: status 2, one line and the pointer to
// --help, nothing done.
TEST_F(KrypsafeTool, UsageErrorsDoNothing) {
  put("a.txt", "a");
  put("A.~00", "an old output");
  const std::set<std::string> before = tree();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"scramble", "a.txt"},
      {"-r", "encrypt", "a.txt"},
      {"encrypt", "-l", "3"},
      {"encrypt", "-l", "3", "--frobnicate", "a.txt"},
      {"encrypt", "-l", "5", "a.txt"},
      {"encrypt", "-l"},
      {"decrypt", "-l", "3", "A.~00"},
      {"encrypt", "-l", "3", "--force", "a.txt"},
      {"check", "--wipe", "A.~00"},
      {"check", "-o", "out", "A.~00"},
      {"encrypt", "-l", "3", "--keep-damaged", "a.txt"},
      {"encrypt", "-l", "3", "--stdout", "a.txt", "A.~00"},
      {"encrypt", "-l", "3", "--stdout", "-r", "a.txt"},
      {"decrypt", "--stdout", "-o", "out", "A.~00"},
      {"encrypt", "-l", "3", "--name", "x.txt", "a.txt"},
      {"encrypt", "-l", "3", "--stdout", "-"},
      {"encrypt", "-l", "3", "--stdout", "--name", "../x", "-"},
      {"encrypt", "-l", "3", "-"},
      {"check", "-", "-"},
      {"decrypt", "-o", "out", "-", "A.~00", "-"},
      {"decrypt", "--wipe", "-"},
      {"encrypt", "-l", "3", "--key-file", "k", "--key-fd", "3", "a.txt"},
      {"encrypt", "-l", "3", "--key-fd", "x", "a.txt"},
      {"encrypt", "-l", "3", "--wipe=yes", "a.txt"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, StartsWith("krypsafe: "));
    EXPECT_THAT(r.err, HasSubstr("\nTry 'krypsafe --help' for more information.\n"));
    EXPECT_EQ(tree(), before);
  }
  const Outcome no_dir = keyed({"encrypt", "-l", "3", "-o", "no/such/dir", "a.txt"});
  EXPECT_EQ(no_dir.status, 2);
  EXPECT_EQ(no_dir.err, "krypsafe: -o no/such/dir: no such directory\n");
}

TEST_F(KrypsafeTool, HelpAndVersion) {
  const Outcome h = run({"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_THAT(h.out, StartsWith("Usage: krypsafe encrypt [-l LEVEL] [-a] [--to RECIPIENT]... [--to-file PATH]... "
                                "[-o DIR] [-r]\n"
                                "                        [--force] [--wipe] [-q] [KEY] FILE...\n"
                                "       krypsafe encrypt --stdout [-l LEVEL] [-a] [--to RECIPIENT]... [--name NAME] "
                                "[KEY] FILE|-\n"
                                "       krypsafe decrypt [--identity PATH]... [-o DIR] [-r] [--force] [--wipe] "
                                "[--keep-damaged] [-q]\n"
                                "                        [KEY] FILE...\n"
                                "       krypsafe decrypt --stdout [--identity PATH]... [--keep-damaged] [KEY] FILE|-\n"
                                "       krypsafe check [--identity PATH]... [-r] [-q] [KEY] FILE...\n"
                                "       krypsafe keygen [-o PATH]\n"
                                "       krypsafe keygen -y PATH\n"
                                "       krypsafe --help | --version\n"));
  EXPECT_EQ(run({"decrypt", "-r", "--help"}).out, h.out);
  const Outcome v = run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, version_text("krypsafe"));
  EXPECT_EQ(v.err, "");
}

// ----------------------------------------------------------------- --wipe

// --wipe: the source goes once its output is whole, after the passes the
// configuration file in the current directory gives (3 without one, or
// when it holds 0 or more than 99).  A hard-linked source is not wiped: it
// and its other name are kept as they are, and the file fails.
TEST_F(KrypsafeTool, WipeTakesTheSourceOnlyWhenItIsTheOnlyName) {
  const std::string data = random_text(10000, 5);
  auto config = [&](int passes) {
    uint8_t image[kConfigRecordSize];
    ConfigRecord r = builtin_config(true);
    r.wipe_passes = uint8_t(passes);
    config_to_bytes(r, image);
    put("KRF.CNF", std::string(reinterpret_cast<char*>(image), sizeof image));
  };
  struct Case {
    int passes;  // -1: no configuration file
    const char* said;
  } cases[] = {{-1, "3 passes"}, {1, "1 pass"}, {7, "7 passes"}, {0, "3 passes"}, {100, "3 passes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    fs::remove(path("KRF.CNF"));
    if (c.passes >= 0) config(c.passes);
    put("secret.txt", data);
    const Outcome e = keyed({"encrypt", "-l", "3", "--wipe", "secret.txt"});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.err, std::string("secret.txt -> SECRET.~00\nsecret.txt: wiped (") + c.said + ")\n");
    EXPECT_FALSE(exists("secret.txt"));
    ASSERT_EQ(keyed({"decrypt", "--wipe", "SECRET.~00"}).status, 0);
    EXPECT_FALSE(exists("SECRET.~00"));
    EXPECT_TRUE(get("secret.txt") == data);
    fs::remove(path("secret.txt"));
  }

  put("shared.txt", data);
  ASSERT_EQ(::link(path("shared.txt").c_str(), path("other name.txt").c_str()), 0);
  const Outcome linked = keyed({"encrypt", "-l", "3", "--wipe", "shared.txt"});
  EXPECT_EQ(linked.status, 1);
  EXPECT_THAT(linked.err, HasSubstr("krypsafe: shared.txt: encrypted into SHARED.~00, but not wiped: its data is "
                                    "also under another name (a hard link)"));
  EXPECT_TRUE(get("shared.txt") == data);
  EXPECT_TRUE(get("other name.txt") == data);
  EXPECT_TRUE(exists("SHARED.~00"));
}

// ------------------------------------------------------------ killed runs

// Killed at any moment -- SIGTERM or SIGKILL, encrypting or decrypting --
// no output and no hidden temporary stay; the program itself is run (its
// output an unnamed file), and, in a child of this test, the same code on
// hidden temporary names ended by SIGTERM, whose handler removes the name.
TEST_F(KrypsafeTool, AKilledRunLeavesNothing) {
  // A sparse source big enough that the run is still going when it is
  // killed; for decrypting, a small file grown with zeros, gone through as
  // damage with --keep-damaged.
  put("work/big.bin", "");
  ASSERT_EQ(::truncate(path("work/big.bin").c_str(), off_t(4) << 30), 0);
  put("work/small.txt", random_text(5000, 2));
  ASSERT_EQ(keyed({"encrypt", "-l", "3", "work/small.txt"}).status, 0);
  ASSERT_EQ(::truncate(path("work/SMALL.~00").c_str(), off_t(4) << 30), 0);
  fs::remove(path("work/small.txt"));
  ::mkdir(path("out").c_str(), 0755);
  const std::set<std::string> before = tree();

  // The output the process has open with data in it.
  auto writing = [&](pid_t pid) { return test::child_writes(pid, path("out") + "/", 1 << 20); };
  const std::vector<std::string> runs[] = {
      with_key({"encrypt", "-l", "3", "-o", "out", "work/big.bin"}),
      with_key({"decrypt", "--keep-damaged", "-o", "out", "work/SMALL.~00"}),
  };
  for (const auto& args : runs) {
    for (int sig : {SIGTERM, SIGKILL, 0}) {
      SCOPED_TRACE(args[3] + (sig == SIGKILL ? " SIGKILL" : sig == SIGTERM ? " SIGTERM" : " SIGTERM, hidden name"));
      pid_t pid;
      if (sig != 0) {
        pid = spawn(Start{args});
      } else {
        test::ChildSetup c;
        c.cwd = dir_;
        c.new_session = true;
        c.fds = {test::ChildFd::file(1, "/dev/null", O_RDWR), test::ChildFd::file(2, "/dev/null", O_RDWR)};
        c.alarm = 120;
        pid = test::spawn_child(c, [&] {
          pending_files_use_hidden_names(true);
          install_signal_handlers();
          std::vector<const char*> argv{"krypsafe"};
          for (const auto& a : args) argv.push_back(a.c_str());
          return krypsafe_main(int(argv.size()), argv.data());
        });
      }
      ASSERT_GT(pid, 0);
      if (test::descriptors_hidden(pid)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        GTEST_SKIP() << "krypsafe makes itself non-dumpable, which hides its descriptors from a user who is not root";
      }
      const bool caught = test::stop_when(pid, writing, 1200000);
      ASSERT_TRUE(caught) << "the run ended before it could be stopped";
      const int end = sig == 0 ? SIGTERM : sig;
      EXPECT_EQ(::kill(pid, end), 0);
      if (end != SIGKILL) ::kill(pid, SIGCONT);
      int ws = 0;
      ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(ws));
      EXPECT_EQ(WTERMSIG(ws), end);
      EXPECT_EQ(tree(), before);
      EXPECT_EQ(tree("out"), std::set<std::string>{});
    }
  }
}

}  // namespace
}  // namespace krf::cli
