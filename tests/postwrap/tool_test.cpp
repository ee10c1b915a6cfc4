// Runs the built postwrap program on temporary directories and checks what a
// user sees: the files, their dates, the messages and the exit status.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/crc16.hpp"
#include "common/dos_time.hpp"
#include "common/pending_file.hpp"
#include "common/version.hpp"
#include "postwrap/armour.hpp"
#include "postwrap/postwrap.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/random_bytes.hpp"
#include "tests/support/sample_time.hpp"
#include "tests/support/temp_dir.hpp"

namespace postwrap {
namespace {

using namespace krf;

namespace fs = std::filesystem;

// Tests compare the program's output with this text and the next byte for byte, so spelling,
// blanks and line ends here must match what the program prints.
const std::string kBanner = "Postwrap v1.00 - Krypsafe mail armour\n";
const std::string kUsage =
    "\n\nUseage:  Postwrap <mode E=Encode D=Decode> <source file> <dest file>"
    "\n\nNotes:   Leave destination file blank on decode to use initial file's name."
    "\n         Postwrap provides extensive error checking via built in CRCs."
    "\n";

// A default Outcome, status -1 and no output, is also what run() returns when it cannot make its
// pipe, so a failed setup cannot pass for status 0 or 1. A finished conversion gives 1 and a
// refused or damaged one gives 0.
struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit
  std::string out;
};

std::string hex4(unsigned v) {
  // Eight bytes hold the four digits and the terminator with room to spare. Values under 0x1000
  // get leading zeros, so 0x1f gives "001f", the width used in the header and in the CRC messages.
  char b[8];
  std::snprintf(b, sizeof b, "%04x", v);
  return b;
}

// A whole text built with the library, for headers the encoder never writes.
std::string make_text(const std::string& stored_name, const std::string& data, DosStamp stamp = {0x5a3c, 0x7b21}) {
  // The check fields keep their defaults, so the header's padding is all '/' and the text carries
  // no whole-file check. Tests built on this text therefore see just the line and length errors.
  ArmourHeader h{stored_name, stamp, data.size()};
  std::string text(kLineBytes, '\0');
  format_header_line(h, reinterpret_cast<uint8_t*>(text.data()));
  // The comparison is <= so that a last line follows even when the data fills its lines exactly:
  // 45 bytes give pos 0 and 45, two data lines, the second all zeros. 100 bytes give pos 0, 45 and
  // 90, which with the header makes 264 characters.
  for (size_t pos = 0; pos <= data.size(); pos += kBytesPerLine) {
    // Zeroed anew for each line, so the part of the last line past the data is zero padding. At
    // pos == data.size() the copy below moves no bytes and the line stays all zero.
    uint8_t in[kBytesPerLine] = {};
    std::memcpy(in, data.data() + pos, std::min(kBytesPerLine, data.size() - pos));
    uint8_t line[kLineBytes];
    encode_data_line(in, line);
    text.append(reinterpret_cast<char*>(line), kLineBytes);
  }
  return text;
}

std::string crlf_to_lf(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  // A CR is dropped just when an LF follows it. A lone CR, also one at the very end, is kept, so
  // "a\r\nb\r" becomes "a\nb\r".
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) r += s[i];
  return r;
}

class PostwrapTool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // A failed ASSERT in a helper like this marks the test as failed but returns from the helper
  // alone; the test body goes on.
  void put(const std::string& name, const std::string& bytes) { ASSERT_TRUE(tmp_.write("work/" + name, bytes)); }
  std::string get(const std::string& name) const { return tmp_.read("work/" + name); }
  void set_mtime(const std::string& name, time_t t) { ASSERT_TRUE(tmp_.set_mtime("work/" + name, t)); }
  time_t mtime(const std::string& name) const { return tmp_.mtime("work/" + name); }

  // The names in the work directory, sorted.
  std::vector<std::string> entries() const {
    // The listing takes in hidden names and dangling links, so a temporary file left behind shows
    // up here. A directory iterator gives no fixed order, hence the sort.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Only these names in the work directory, and nothing written beside it.
  void expect_only(std::vector<std::string> names) const {
    // The list is taken by value so it can be sorted here, and callers may name the files in any
    // order. A repeated name would fail the comparison, since the directory lists it once.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(entries(), names);
    std::vector<std::string> outer;
    for (const auto& e : fs::directory_iterator(root_)) outer.push_back(e.path().filename().string());
    EXPECT_EQ(outer, std::vector<std::string>{"work"});
  }

  // How postwrap is started: in the test's directory, stopped by an alarm
  // if it hangs.
  test::ChildSetup setup() const {
    test::ChildSetup c;
    c.cwd = dir_;
    c.alarm = 60;
    return c;
  }
  pid_t spawn(test::ChildSetup c, const std::vector<std::string>& args) const {
    // The first element is the program's own name, argv[0]. Empty args therefore start it with no
    // arguments at all, which is the usage case.
    std::vector<std::string> argv{"postwrap"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::spawn_program(c, POSTWRAP_EXE, argv);
  }

  // Runs postwrap in the work directory with a umask of 022.  A program that
  // hangs is ended by an alarm and shows up as status -1.
  Outcome run(const std::vector<std::string>& args) const {
    int fds[2];
    // Close-on-exec keeps the original pipe descriptors out of the program, which is left with its
    // standard output alone. A stray write end held open there could delay the end of file that
    // read_all() waits for.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    test::ChildSetup c = setup();
    c.fds = {test::ChildFd::dup(1, fds[1])};
    // A file created with mode 0666 then comes out as 0644 whatever umask the test runner has; the
    // round trip checks that mode.
    c.before = [] { umask(022); };
    const pid_t pid = spawn(c, args);
    // The parent's copy of the write end has to go before the read, or read_all() would never
    // reach the end of file.
    close(fds[1]);
    Outcome r;
    // The output is drained before the wait. Waiting first could lock both sides: the program
    // blocked on a full pipe, the test blocked on the program.
    r.out = test::read_all(fds[0]);
    close(fds[0]);
    r.status = test::wait_child(pid).status;
    return r;
  }

  // Runs postwrap as run() does with `input` written into its standard
  // input through a pipe, its standard output read from another, and its
  // standard error kept apart.
  struct Piped {
    int status = -1;
    std::string out, err;
  };
  Piped run_piped(const std::vector<std::string>& args, const std::string& input) const {
    signal(SIGPIPE, SIG_IGN);  // a program that stops reading early fails the test, not ends it
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {};
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    const std::string err_path = root_ + "/stderr";
    test::ChildSetup c = setup();
    c.fds = {test::ChildFd::dup(0, in[0]), test::ChildFd::dup(1, out[1]), test::ChildFd::write_to(2, err_path)};
    c.before = [] { umask(022); };
    const pid_t pid = spawn(c, args);
    close(in[0]);
    close(out[1]);
    std::thread feed([fd = in[1], &input] {
      for (size_t done = 0; done < input.size();) {
        const ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += size_t(n);
      }
      close(fd);
    });
    Piped r;
    r.out = test::read_all(out[0]);
    close(out[0]);
    feed.join();
    r.status = test::wait_child(pid).status;
    r.err = test::file_bytes(err_path);
    fs::remove(err_path);
    return r;
  }

  // Runs postwrap as run() does into a pipe nobody reads any more: the exit
  // status, or 128 + the signal that ended the program.
  int run_into_closed_pipe(const std::vector<std::string>& args) const {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    // The read end is closed before the program starts, so already its first write finds no reader
    // and there is no race over how much gets through.
    close(fds[0]);
    test::ChildSetup c = setup();
    c.fds = {test::ChildFd::dup(1, fds[1])};
    // An ignored signal stays ignored across exec. Without this reset, a test runner that ignores
    // SIGPIPE would hide a program that dies of it.
    c.before = [] { signal(SIGPIPE, SIG_DFL); };  // as a shell starts its commands
    const pid_t pid = spawn(c, args);
    close(fds[1]);
    const test::ChildEnd end = test::wait_child(pid);
    // The offset keeps a death by signal apart from the statuses 0 and 1: SIGPIPE, number 13,
    // would come back as 141.
    return end.signal ? 128 + end.signal : end.status;
  }

  // The program has just decoded `text` from the file `source` into out.bin
  // with the outcome `program`: the decoder in memory, on the same bytes,
  // says the same, with the same status, and gives the bytes left in
  // out.bin (none when no file was left).
  void expect_same_in_memory(const std::string& text, const std::string& source, const Outcome& program) const {
    char* said = nullptr;
    size_t said_size = 0;
    std::FILE* out = open_memstream(&said, &said_size);
    ASSERT_NE(out, nullptr);
    std::vector<uint8_t> decoded;
    const int status = postwrap_decode_text(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                            source.c_str(), "out.bin", decoded, out);
    std::fclose(out);
    const std::string messages(said, said_size);
    std::free(said);
    EXPECT_EQ(status, program.status);
    EXPECT_EQ(kBanner + messages, program.out);
    const std::string kept = fs::exists(path("out.bin")) ? get("out.bin") : "";
    EXPECT_TRUE(std::string(decoded.begin(), decoded.end()) == kept);
  }

  // The declaration order matters: members are initialised from top to bottom, and root_ and then
  // dir_ are built from tmp_.
  test::TempDir tmp_{"postwrap-test"};
  const std::string root_ = tmp_.root(), dir_ = root_ + "/work";
};


// ------------------------------------------------------------ round trips

class PostwrapRoundTrip : public PostwrapTool, public ::testing::WithParamInterface<size_t> {};

TEST_P(PostwrapRoundTrip, EncodesAndDecodesBackWithCrLfAndWithLfAlone) {
  const size_t n = GetParam();
  // The size doubles as the seed, so each size has its own data and a failure repeats with the
  // same bytes.
  const std::string data = random_text(n, static_cast<unsigned>(n));
  put("src.bin", data);
  set_mtime("src.bin", sample_time());

  Outcome e = run({"E", "src.bin", "mail.txt"});
  ASSERT_EQ(e.status, 1) << e.out;
  // One header line, n / 45 full lines and one last line, which is there even when nothing is left
  // for it. So 44 bytes give 132 characters, while 45 bytes give 198.
  const uint64_t text_size = 66 * (n / 45 + 2);
  EXPECT_EQ(e.out, kBanner + "\n\n Source: src.bin (" + std::to_string(n) + " bytes)\n Destination: mail.txt" +
                       "\n Length of email file (mail.txt) is " + std::to_string(text_size) + " bytes.\n\n");
  const std::string text = get("mail.txt");
  ASSERT_EQ(text.size(), text_size);

  put("lf.txt", crlf_to_lf(text));
  // Both texts must decode to the same bytes. The LF form is shorter by one character a line, so
  // its size is taken from the file for the expected message.
  for (const char* source : {"mail.txt", "lf.txt"}) {
    SCOPED_TRACE(source);
    Outcome d = run({"D", source, "out.bin"});
    ASSERT_EQ(d.status, 1) << d.out;
    EXPECT_EQ(d.out, kBanner + "\n\n Source: " + source + " (" + std::to_string(get(source).size()) +
                         " bytes)\n Destination: out.bin (" + std::to_string(n) + " bytes)\n\n");
    EXPECT_TRUE(get("out.bin") == data);
    // DOS times count seconds in steps of two, so this exact match relies on sample_time() being a
    // time that a stamp can hold without loss.
    EXPECT_EQ(mtime("out.bin"), sample_time());
    struct stat st {};
    ASSERT_EQ(stat(path("out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    expect_only({"src.bin", "mail.txt", "lf.txt", "out.bin"});
    // The next source decodes to the same name, and an existing destination is refused.
    fs::remove(path("out.bin"));
  }
}

// The sizes sit on both sides of one and two full lines. The last one is over 3 MiB: 69905 full
// lines and 10 bytes more, a text of 4613862 characters.
INSTANTIATE_TEST_SUITE_P(AroundTheLine, PostwrapRoundTrip,
                         ::testing::Values(1, 44, 45, 46, 90, 91, 3 * 1024 * 1024 + 7));

// ------------------------------------------------------------- the layout

TEST_F(PostwrapTool, OneAndFortyFiveByteSourcesGiveTheirLines) {
  const std::string zero_chars(60, '`');
  // A line of zero bytes: 60 backquotes and CR LF, whose CRC-16/ARC is 44b6.
  const std::string zero_line = "44b6" + zero_chars + "\r\n";

  put("one", "A");
  // The mode letter is given in lower case here and in upper case further down; both must encode.
  ASSERT_EQ(run({"e", "one", "one.txt"}).status, 1);
  const std::string one = get("one.txt");
  ASSERT_EQ(one.size(), 132u);
  // The name field is 12 characters from offset 11, filled up with '/'. The length field of 12
  // decimal digits starts at offset 31.
  EXPECT_EQ(one.substr(11, 12), "one/////////");
  EXPECT_EQ(one.substr(31, 12), "000000000001");
  // 'A' is 010000 01 -> "00", then the 44 zero bytes.
  EXPECT_EQ(one.substr(66 + 4, 60), "00" + std::string(58, '`'));
  // The second line starts at 66: 4 CRC digits, 60 characters, then the line end at 130. Nothing
  // may follow it, as substr(130) runs to the end of the text.
  EXPECT_EQ(one.substr(130), "\r\n");

  put("fortyfive", std::string(45, 'z'));
  ASSERT_EQ(run({"E", "fortyfive", "ff.txt"}).status, 1);
  const std::string ff = get("ff.txt");
  // Three lines of 66: the header, the full line of 45 bytes, and a line of zeros that closes the
  // text although no bytes are left for it.
  ASSERT_EQ(ff.size(), 198u);
  EXPECT_EQ(ff.substr(31, 12), "000000000045");
  EXPECT_EQ(ff.substr(132), zero_line);
}

// ------------------------------------------------------- stored file names

TEST_F(PostwrapTool, DecodesIntoTheStoredNameWithItsDateAndTime) {
  struct Case {
    const char* host;
    const char* stored;
  } cases[] = {{"REPORT.~00", "REPORT.~00"}, {"a very long name.tar.gz", "AVERYL~1.GZ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string data = random_text(200, 3);
    put(c.host, data);
    set_mtime(c.host, sample_time());
    ASSERT_EQ(run({"E", c.host, "mail.txt"}).status, 1);
    // The source goes away first, because a short name is stored unchanged and the decode would
    // otherwise refuse to write over it.
    fs::remove(path(c.host));

    const std::string text = get("mail.txt");
    // "AVERYL~1.GZ" has 11 characters and gets one '/', "REPORT.~00" has 10 and gets two. A stored
    // name longer than 12 would make the count wrap round.
    std::string field = std::string(c.stored) + std::string(12 - std::strlen(c.stored), '/');
    EXPECT_EQ(text.substr(11, 12), field);
    DosStamp stamp = dos_stamp_from_time(sample_time());
    // The stamp takes 8 characters from offset 23, the date before the time, each as four
    // lower-case digits.
    EXPECT_EQ(text.substr(23, 8), hex4(stamp.date) + hex4(stamp.time));

    Outcome d = run({"D", "mail.txt"});
    ASSERT_EQ(d.status, 1) << d.out;
    EXPECT_NE(d.out.find(std::string("\n Destination: ") + c.stored + " (200 bytes)"), std::string::npos);
    EXPECT_TRUE(get(c.stored) == data);
    // The expected time goes through the stamp and back, so whatever the stamp rounds off is
    // rounded off here too.
    EXPECT_EQ(mtime(c.stored), time_from_dos_stamp(stamp));
    expect_only({"mail.txt", c.stored});
    fs::remove(path(c.stored));
    fs::remove(path("mail.txt"));
  }
}

TEST_F(PostwrapTool, RefusesHostileStoredNamesAndWritesNothing) {
  // Directory names, names that are empty once blanks are trimmed, separators and a drive letter,
  // and control characters. They fit the 12-byte field, so each reaches the decoder whole.
  const char* names[] = {"..", ".", "", "   ", "a\\b", "C:EVIL", "esc\x1b[2J", "del\x7F"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    put("mail.txt", make_text(name, "payload"));
    Outcome d = run({"D", "mail.txt"});
    EXPECT_EQ(d.status, 0);
    EXPECT_NE(d.out.find("is not a plain file name!\nCan't continue!"), std::string::npos) << d.out;
    EXPECT_EQ(d.out.find('\x1b'), std::string::npos) << "control characters reach the terminal";
    expect_only({"mail.txt"});
  }
  // Named explicitly, the same text decodes.
  put("mail.txt", make_text("..", "payload"));
  // With a destination on the command line the stored name is not used as a path, so even ".."
  // does no harm to the decode.
  ASSERT_EQ(run({"D", "mail.txt", "payload.bin"}).status, 1);
  EXPECT_EQ(get("payload.bin"), "payload");
}

// Names that would work the terminal -- the arguments, a name stored in the
// text -- come out in the messages with their control and bidirectional
// characters escaped.  A stored name that is a plain file name still names
// the output, byte for byte.
TEST_F(PostwrapTool, MessagesShowHostileNamesEscaped) {
  const std::string title = "t\x1B]2;owned\x07\x9B.txt";  // sets the title; not UTF-8
  put(title, "payload");
  const Outcome e = run({"E", title, "mail\x1B[2J.txt"});
  ASSERT_EQ(e.status, 1) << e.out;
  EXPECT_EQ(e.out, kBanner + "\n\n Source: t\\x1B]2;owned\\x07\\x9B.txt (7 bytes)\n Destination: mail\\x1B[2J.txt" +
                       "\n Length of email file (mail\\x1B[2J.txt) is 132 bytes.\n\n");

  const std::string reversed = "o\xE2\x80\xAEtxt.exe";  // shows as "oexe.txt"
  put("reversed.txt", make_text(reversed, "payload"));
  const Outcome d = run({"D", "reversed.txt"});
  ASSERT_EQ(d.status, 1) << d.out;
  EXPECT_EQ(d.out, kBanner + "\n\n Source: reversed.txt (132 bytes)\n Destination: o\\u202Etxt.exe (7 bytes)\n\n");
  EXPECT_EQ(get(reversed), "payload");

  put("c1.txt", make_text("csi\xC2\x9B" "2J\x1B", "payload"));
  const Outcome refused = run({"D", "c1.txt"});
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.out, kBanner + "Stored file name \"csi\\u009B2J\\x1B\" is not a plain file name!\n"
                                   "Can't continue!  Give a destination file name.\n");
}

// ---------------------------------------------------------- damaged text

// Damaged lines fail the run, each reported, but the file is still written
// whole: an undamaged line keeps its bytes, a line with a changed character
// is decoded as it stands, a line of the wrong length becomes zeros.
TEST_F(PostwrapTool, DamagedLinesAreReportedAndTheFileIsKeptWhole) {
  const std::string data = random_text(100, 9);  // data lines 1..3: bytes 0-44, 45-89, 90-99
  std::string text = make_text("X", data);
  std::vector<std::string> expected_reports;
  for (size_t line : {1, 3}) {
    size_t at = 66 * line + 20;
    text[at] = text[at] == 'A' ? 'B' : 'A';
    unsigned stored = parse_hex4(reinterpret_cast<const uint8_t*>(text.data() + 66 * line));
    unsigned computed = crc16_arc(text.data() + 66 * line + 4, 62);
    expected_reports.push_back("\n\n Error in line --> file CRC=" + hex4(stored) + " current CRC=" + hex4(computed) +
                               "\n Continuing to decode email.  Please correct problem!\n");
  }
  put("mail.txt", text);
  Outcome d = run({"D", "mail.txt", "out.bin"});
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.out, kBanner + "\n\n Source: mail.txt (264 bytes)\n Destination: out.bin (100 bytes)" +
                       expected_reports[0] + expected_reports[1] + "\n\n");
  expect_same_in_memory(text, "mail.txt", d);
  std::string out = get("out.bin");
  ASSERT_EQ(out.size(), data.size());
  EXPECT_TRUE(out.substr(45, 45) == data.substr(45, 45));
  // The changed character is the 17th of 60: only the three bytes its group
  // of four carries differ.
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != data[i]) {
      EXPECT_TRUE((i >= 12 && i < 15) || (i >= 102 && i < 105)) << i;
    }
  EXPECT_EQ(mtime("out.bin"), time_from_dos_stamp(DosStamp{0x5a3c, 0x7b21}));
  expect_only({"mail.txt", "out.bin"});

  // Never over an existing file, the stored name included.
  put("out.bin", "keep");
  put("X", "keep");
  Outcome again = run({"D", "mail.txt", "out.bin"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("Destination out.bin already exists!"), std::string::npos) << again.out;
  Outcome stored = run({"D", "mail.txt"});
  EXPECT_EQ(stored.status, 0);
  EXPECT_NE(stored.out.find("Destination X already exists!"), std::string::npos) << stored.out;
  EXPECT_EQ(get("out.bin"), "keep");
  EXPECT_EQ(get("X"), "keep");
}

TEST_F(PostwrapTool, DamagedShortReorderedAndForeignTexts) {
  const std::string data = random_text(100, 5);
  const std::string good = make_text("X", data);  // header and 3 data lines
  auto without_line = [&](size_t n) { return good.substr(0, 66 * n) + good.substr(66 * (n + 1)); };
  auto swapped = [&](size_t a, size_t b) {
    std::string t = good;
    std::swap_ranges(t.begin() + 66 * a, t.begin() + 66 * (a + 1), t.begin() + 66 * b);
    return t;
  };
  std::string bad_header = good;
  bad_header[35] = '9';
  const std::string too_short = "\n\n Input file is too short!  Some lines may have been lost during transmission!"
                                "\n Can't produce a valid output file due to data missing!  Please correct problem!\n";
  const std::string foreign = "mail.txt is not an Krypsafe email file!\nCan't continue!\n";
  const std::string zeros(45, '\0');
  struct Case {
    const char* what;
    std::string text;
    std::string message;
    std::optional<std::string> kept;  // the file left, when one is
  } cases[] = {
      {"last line deleted", without_line(3), too_short, std::nullopt},
      {"middle line deleted", without_line(2), too_short, std::nullopt},
      {"header only", good.substr(0, 66), too_short, std::nullopt},
      {"header cut short", good.substr(0, 40), foreign, std::nullopt},
      {"header not first", swapped(0, 1), foreign, std::nullopt},
      {"padded line not last", swapped(2, 3), "Lines may be out of order!", std::nullopt},
      {"header damaged", bad_header, "\n\n Error in header line --> file CRC=", std::nullopt},
      {"binary", random_text(5000, 1), foreign, std::nullopt},
      {"binary without line ends", std::string(300000, 'x'), foreign, std::nullopt},
      {"cut inside the last line", good.substr(0, good.size() - 30), "36 characters instead of 64",
       data.substr(0, 90) + zeros.substr(0, 10)},
      {"a character lost", good.substr(0, 100) + good.substr(101), "63 characters instead of 64",
       zeros + data.substr(45)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("mail.txt", c.text);
    Outcome d = run({"D", "mail.txt", "out.bin"});
    EXPECT_EQ(d.status, 0);
    EXPECT_NE(d.out.find(c.message), std::string::npos) << d.out;
    expect_same_in_memory(c.text, "mail.txt", d);
    if (c.kept) {
      EXPECT_TRUE(get("out.bin") == *c.kept);
      expect_only({"mail.txt", "out.bin"});
      fs::remove(path("out.bin"));
    } else {
      expect_only({"mail.txt"});
    }
  }
}

// The encoder puts the whole-file check of the source in the header.  Lines
// that each carry a good CRC but sit in the wrong place, or a check that does
// not match, fail the decoding with the file kept whole; a text without the
// check (the padding all '/') decodes as it always did.
TEST_F(PostwrapTool, WholeFileCheckCatchesLinesInTheWrongPlace) {
  put("abc", "abc");
  ASSERT_EQ(run({"E", "abc", "abc.txt"}).status, 1);
  EXPECT_EQ(get("abc.txt").substr(kCheckOffset, 21), "Wf758394eebabb2bb////");  // the check of "abc"

  const std::string data = random_text(150, 21);  // data lines 1..4, the last holding 15 bytes
  put("src.bin", data);
  ASSERT_EQ(run({"E", "src.bin", "mail.txt"}).status, 1);
  const std::string good = get("mail.txt");
  ASSERT_EQ(good.size(), 66u * 5);
  auto line = [&](size_t n) { return good.substr(66 * n, 66); };
  auto with_header_padding = [&](const std::string& padding) {
    std::string t = good;
    t.replace(kCheckOffset, 21, padding);
    sign_header_line(reinterpret_cast<uint8_t*>(t.data()));
    return t;
  };
  std::string other_check = good.substr(kCheckOffset, 21);
  other_check[5] = other_check[5] == '0' ? '1' : '0';
  const std::string failed = "\n\n Whole-file check failed: the decoded file is not the file that was encoded!"
                             "\n Lines may be missing, repeated or out of order.  Please correct problem!\n";
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::optional<std::string> kept;  // the file left, when one is
  } cases[] = {
      {"two data lines swapped", line(0) + line(2) + line(1) + line(3) + line(4), 0,
       data.substr(45, 45) + data.substr(0, 45) + data.substr(90)},
      {"a line in place of another", line(0) + line(1) + line(1) + line(3) + line(4), 0,
       data.substr(0, 45) + data.substr(0, 45) + data.substr(90)},
      {"a line dropped", line(0) + line(1) + line(3) + line(4), 0, std::nullopt},
      {"another check", with_header_padding(other_check), 0, data},
      {"no check (an older text)", with_header_padding(std::string(21, '/')), 1, data},
      {"the text as written", good, 1, data},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("in.txt", c.text);
    Outcome d = run({"D", "in.txt", "out.bin"});
    EXPECT_EQ(d.status, c.status) << d.out;
    EXPECT_EQ(d.out.find(failed) != std::string::npos, c.status == 0 && c.kept.has_value()) << d.out;
    expect_same_in_memory(c.text, "in.txt", d);
    if (c.kept) {
      EXPECT_TRUE(get("out.bin") == *c.kept);
      expect_only({"abc", "abc.txt", "src.bin", "mail.txt", "in.txt", "out.bin"});
      fs::remove(path("out.bin"));
    } else {
      expect_only({"abc", "abc.txt", "src.bin", "mail.txt", "in.txt"});
    }
  }
}

TEST_F(PostwrapTool, TextVariantsMailLeavesBehindStillDecode) {
  const std::string data = random_text(130, 8);
  const std::string text = make_text("X", data);
  std::string upper = text;
  for (size_t line = 0; line < upper.size(); line += 66)
    for (size_t i = 0; i < 4; ++i) upper[line + i] = static_cast<char>(std::toupper(upper[line + i]));
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no line end after the last line", text.substr(0, text.size() - 2)},
      {"LF alone, no line end after the last line", crlf_to_lf(text).substr(0, crlf_to_lf(text).size() - 1)},
      {"mixed line ends", text.substr(0, 132) + crlf_to_lf(text.substr(132))},
      {"lines after the text", text + "\r\n-- \r\nA signature\r\n"},
      {"upper-case CRCs", upper},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("mail.txt", c.text);
    Outcome d = run({"D", "mail.txt", "out.bin"});
    EXPECT_EQ(d.status, 1) << d.out;
    EXPECT_TRUE(get("out.bin") == data);
    expect_same_in_memory(c.text, "mail.txt", d);
    fs::remove(path("out.bin"));
  }
}

// ------------------------------------------------------------------ pipes

ArmourHeader header_of(const std::string& text) {
  ArmourHeader h;
  uint16_t stored = 0, computed = 0;
  EXPECT_GE(text.size(), kLineBytes);
  if (text.size() >= kLineBytes) {
    EXPECT_EQ(parse_header_line(reinterpret_cast<const uint8_t*>(text.data()), h, stored, computed), HeaderCheck::ok);
  }
  return h;
}

// "-" both ways: the text of a pipe is the text of the file but for the
// header line's name and date, and decodes from a pipe to a pipe into the
// bytes exactly; the messages go to standard error, nothing to the directory.
TEST_F(PostwrapTool, RoundTripsThroughPipes) {
  for (size_t n : {size_t(1), size_t(45), size_t(100), size_t(3 * 1024 * 1024 + 7)}) {
    SCOPED_TRACE(n);
    const std::string data = random_text(n, static_cast<unsigned>(n + 5));
    put("src.bin", data);
    ASSERT_EQ(run({"E", "src.bin", "mail.txt"}).status, 1);
    const std::string from_file = get("mail.txt");
    fs::remove(path("src.bin"));
    fs::remove(path("mail.txt"));

    const Piped e = run_piped({"E", "-", "-"}, data);
    ASSERT_EQ(e.status, 1) << e.err;
    const uint64_t text_size = 66 * (n / 45 + 2);
    EXPECT_EQ(e.err, kBanner + "\n\n Source: standard input (" + std::to_string(n) +
                         " bytes)\n Destination: standard output\n Length of email file (standard output) is " +
                         std::to_string(text_size) + " bytes.\n\n");
    ASSERT_EQ(e.out.size(), text_size);
    EXPECT_TRUE(e.out.substr(kLineBytes) == from_file.substr(kLineBytes));
    const ArmourHeader h = header_of(e.out);
    EXPECT_EQ(h.name, "STDIN");
    EXPECT_EQ(h.length, n);
    EXPECT_TRUE(h.has_check);
    EXPECT_EQ(h.check, header_of(from_file).check);

    const Piped d = run_piped({"D", "-", "-"}, e.out);
    ASSERT_EQ(d.status, 1) << d.err;
    EXPECT_EQ(d.err, kBanner + "\n\n Source: standard input (" + std::to_string(text_size) +
                         " bytes)\n Destination: standard output (" + std::to_string(n) + " bytes)\n\n");
    EXPECT_TRUE(d.out == data);
    expect_only({});
  }
}

// The name the text keeps: --name, else STDIN for standard input, else the
// source's; a text from standard input decodes into it.  Messages go to
// standard output whenever the output is a file.
TEST_F(PostwrapTool, TheNameKeptComesFromNameOrIsStdin) {
  put("src.bin", "some bytes");
  struct Case {
    std::vector<std::string> args;
    const char* kept;
  } cases[] = {
      {{"E", "-", "mail.txt"}, "STDIN"},
      {{"E", "--name", "REPORT.~00", "-", "mail.txt"}, "REPORT.~00"},
      {{"e", "-", "mail.txt", "--name", "a very long name.tar.gz"}, "AVERYL~1.GZ"},
      {{"E", "--name", "OTHER.BIN", "src.bin", "mail.txt"}, "OTHER.BIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    const Piped e = run_piped(c.args, "some bytes");
    ASSERT_EQ(e.status, 1) << e.out;
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(e.out.rfind(kBanner + "\n\n Source: ", 0), 0u) << e.out;
    const std::string text = get("mail.txt");
    EXPECT_EQ(header_of(text).name, c.kept);
    fs::remove(path("mail.txt"));

    // Into the name kept, from standard input.
    const Piped d = run_piped({"D", "-"}, text);
    ASSERT_EQ(d.status, 1) << d.out;
    EXPECT_EQ(d.out, kBanner + "\n\n Source: standard input (" + std::to_string(text.size()) +
                         " bytes)\n Destination: " + c.kept + " (10 bytes)\n\n");
    EXPECT_EQ(get(c.kept), "some bytes");
    // ... never over a file of that name.
    const Piped again = run_piped({"D", "-"}, text);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, kBanner + "\nDestination " + c.kept +
                             " already exists!\n\n\n Either choose a new name or delete the destination file!\n");
    expect_only({"src.bin", c.kept});
    fs::remove(path(c.kept));
  }

  // --name only with E, and once.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"D", "--name", "X", "-", "-"}, {"E", "--name", "X", "--name", "Y", "-", "-"}}) {
    const Piped r = run_piped(args, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + kUsage);
  }
  // In a call of another length, --name is the file name it always was.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"E", "--name", "mail.txt"}, {"E", "src.bin", "--name"}}) {
    SCOPED_TRACE(args[1] + " " + args[2]);
    if (args[1] == "--name") put("--name", "a file named --name");
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.rfind(kBanner + "\n\n Source: " + args[1] + " (", 0), 0u) << r.out;
    EXPECT_EQ(header_of(get(args[2])).length, args[1] == "--name" ? 19u : 10u);
    fs::remove(path("--name"));
    fs::remove(path("mail.txt"));
  }

  // The help says so.
  const Outcome help = run({"--help"});
  for (const char* said : {"--name NAME", "tar c d | postwrap E - - | mail", "postwrap D - -", "STDIN"})
    EXPECT_NE(help.out.find(said), std::string::npos) << said;

  // An empty standard input is refused like an empty file.
  const Piped empty = run_piped({"E", "-", "-"}, "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, kBanner + "\n \astandard input is zero length!  Invalid!\n");
  expect_only({"src.bin"});
}

// A damaged text from a pipe into a pipe: the bytes have gone out when the
// damage is known, so the messages and the status 0 tell it -- damaged
// lines in their place, lines swapped (a whole-file check failure), lines
// missing (the bytes cut short).
TEST_F(PostwrapTool, ADamagedTextFromAPipeFailsAfterItsBytesWentOut) {
  const std::string data = random_text(150, 33);  // data lines 1..4, the last holding 15 bytes
  put("src.bin", data);
  ASSERT_EQ(run({"E", "src.bin", "mail.txt"}).status, 1);
  const std::string good = get("mail.txt");
  auto line = [&](size_t n) { return good.substr(66 * n, 66); };
  std::string changed = good;
  changed[66 * 2 + 20] = changed[66 * 2 + 20] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string text;
    int status;
    const char* said;  // on standard error
    std::string out;  // "": not looked at
  } cases[] = {
      {"as written", good, 1, "", data},
      {"a changed character", changed, 0, "\n\n Error in line --> file CRC=", ""},
      {"two data lines swapped", line(0) + line(2) + line(1) + line(3) + line(4), 0,
       "\n\n Whole-file check failed: the decoded file is not the file that was encoded!",
       data.substr(45, 45) + data.substr(0, 45) + data.substr(90)},
      {"the last lines lost", line(0) + line(1), 0, "\n\n Input file is too short!", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Piped d = run_piped({"D", "-", "-"}, c.text);
    EXPECT_EQ(d.status, c.status) << d.err;
    EXPECT_NE(d.err.find(c.said), std::string::npos) << d.err;
    if (!c.out.empty()) {
      EXPECT_TRUE(d.out == c.out);
    }
    // The bytes of a text with a damaged line: the file's length, every
    // undamaged line right.
    if (std::string(c.what) == "a changed character") {
      ASSERT_EQ(d.out.size(), data.size());
      EXPECT_TRUE(d.out.substr(0, 45) == data.substr(0, 45));
      EXPECT_TRUE(d.out.substr(90) == data.substr(90));
    }
  }
  expect_only({"src.bin", "mail.txt"});
}

// -------------------------------------------------- sources and destinations

TEST_F(PostwrapTool, ExistingDestinationsAreNeverReplaced) {
  put("src.bin", "data");
  ASSERT_EQ(run({"E", "src.bin", "mail.txt"}).status, 1);
  put("dest", "keep");
  // A link to nothing looks absent to a test that follows links, yet the name is taken. The final
  // listing also shows that "nowhere" was not created through it.
  ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
  const std::vector<std::vector<std::string>> runs = {
      {"E", "src.bin", "dest"}, {"D", "mail.txt", "dest"}, {"E", "src.bin", "dangling"}, {"D", "mail.txt", "src.bin"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[2]);
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + "\nDestination " + args[2] +
                         " already exists!\n\n\n Either choose a new name or delete the destination file!\n");
  }
  EXPECT_EQ(get("dest"), "keep");
  EXPECT_EQ(get("src.bin"), "data");
  expect_only({"src.bin", "mail.txt", "dest", "dangling"});
}

TEST_F(PostwrapTool, BadSourcesFailWithTheirMessages) {
  put("empty", "");
  ASSERT_EQ(mkdir(path("folder").c_str(), 0777), 0);
  // Opening a FIFO for reading waits for a writer, and there is none here. A program that blocked
  // on it would be ended by the alarm and give -1, not 0.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
  const std::string cannot_open = "\n Unable to open %s \n\n\n Press any key to continue.\n";
  const std::string cannot_open_bare = "Unable to open %s!\n\n\n Can't continue!.\n";
  // A decode without a destination has its own messages, as it must read the header to learn the
  // file name. An empty source is then reported as no armour text, not as zero length.
  struct Case {
    const char* source;
    std::string encode_message, decode_message, decode_bare_message;
  } cases[] = {
      {"missing", cannot_open, cannot_open, cannot_open_bare},
      {"folder", cannot_open, cannot_open, cannot_open_bare},
      {"fifo", cannot_open, cannot_open, cannot_open_bare},
      {"empty", "\n \a%s is zero length!  Invalid!\n", "\n \a%s is zero length!  Invalid!\n",
       "%s is not an Krypsafe email file!\nCan't continue!\n"},
  };
  // Takes the message by value and fills in its one "%s". A message without it would make
  // replace() throw, since find() then gives npos.
  auto fill = [](std::string m, const std::string& name) { return m.replace(m.find("%s"), 2, name); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Outcome e = run({"E", c.source, "out"});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, kBanner + fill(c.encode_message, c.source));
    Outcome d = run({"D", c.source, "out"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out, kBanner + fill(c.decode_message, c.source));
    Outcome b = run({"D", c.source});
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.out, kBanner + fill(c.decode_bare_message, c.source));
  }
  expect_only({"empty", "folder", "fifo"});
}

TEST_F(PostwrapTool, UnreadableSourceAndUnwritableDirectory) {
  // Root may open and create files whatever their mode, so both failures below would not happen.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  put("secret", "x");
  chmod(path("secret").c_str(), 0);
  Outcome e = run({"E", "secret", "out"});
  EXPECT_EQ(e.status, 0);
  EXPECT_NE(e.out.find("Unable to open secret"), std::string::npos);
  put("src", "x");
  ASSERT_EQ(mkdir(path("locked").c_str(), 0555), 0);
  Outcome c = run({"E", "src", "locked/out"});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, kBanner + "\n \aUnable to create locked/out!\n");
  EXPECT_TRUE(fs::is_empty(path("locked")));
}

TEST_F(PostwrapTool, DestinationThatCannotBeCreated) {
  put("src.bin", "data");
  ASSERT_EQ(run({"E", "src.bin", "mail.txt"}).status, 1);
  // The third case passes an empty destination, which is still an argument: it is an attempt to
  // create a file with no name, not the usage error.
  for (const auto& args : std::vector<std::vector<std::string>>{{"E", "src.bin", "nodir/out"},
                                                                {"D", "mail.txt", "nodir/out"},
                                                                {"E", "src.bin", ""}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + "\n \aUnable to create " + args[2] + "!\n");
  }
  // "new" does not exist, yet the message is about equal names, so the names are compared before
  // the source is opened.
  Outcome same = run({"E", "new", "new"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, kBanner + "Files the same name!\n");
  expect_only({"src.bin", "mail.txt"});
}

// A decode killed while it writes leaves nothing in the destination directory:
// the program itself stopped and killed with SIGKILL (its output is an unnamed
// file), and a run on hidden temporary names (a file system without unnamed
// files) ended by SIGTERM, whose handler removes the temporary.
TEST_F(PostwrapTool, AKilledDecodeLeavesNothing) {
  put("big.bin", random_text(16 << 20, 4));
  ASSERT_EQ(run({"E", "big.bin", "mail.txt"}).status, 1);
  fs::remove(path("big.bin"));
  const uintmax_t mail_size = fs::file_size(path("mail.txt"));

  // The output file the process has open with data in it.
  auto writing = [&](pid_t pid) { return test::child_writes(pid, dir_ + "/", 0, path("mail.txt")); };

  for (int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(sig == SIGKILL ? "SIGKILL, unnamed file" : "SIGTERM, hidden name");
    test::ChildSetup c = setup();
    c.fds = {test::ChildFd::file(1, "/dev/null", O_WRONLY)};
    c.alarm = 120;
    const pid_t pid = sig == SIGKILL ? spawn(c, {"D", "mail.txt", "out.bin"}) : test::spawn_child(c, [] {
      krf::pending_files_use_hidden_names(true);
      install_cleanup_handlers();
      return postwrap_decode("mail.txt", "out.bin", stdout);
    });
    ASSERT_GE(pid, 0);
    if (test::descriptors_hidden(pid)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      GTEST_SKIP() << "postwrap makes itself non-dumpable, which hides its descriptors from a user who is not root";
    }
    const bool caught = test::stop_when(pid, writing, 600000);
    ASSERT_TRUE(caught) << "the decode ended before it could be stopped";
    EXPECT_EQ(kill(pid, sig), 0);
    if (sig != SIGKILL) kill(pid, SIGCONT);
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(ws));
    EXPECT_EQ(WTERMSIG(ws), sig);
    expect_only({"mail.txt"});
    EXPECT_EQ(fs::file_size(path("mail.txt")), mail_size);
  }
}

// No core of postwrap holds what it wraps: with cores allowed as far as the
// hard limit goes (ulimit -c unlimited), postwrap ended by SIGQUIT while it
// holds a plaintext read from a pipe leaves no core, and no file holds the
// text.  Before it, a child of the test holding such text and ended the same
// way shows that cores are written here.
TEST_F(PostwrapTool, SigquitWhileItHoldsAPlaintextLeavesNoCore) {
  const auto files_holding = [&](const std::string& text) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      if (e.is_regular_file() && test::file_bytes(e.path().string()).find(text) != std::string::npos)
        found.push_back(e.path().string());
    return found;
  };
  {
    const int ws = test::quit_holding(setup(), "Control Plaintext 52917");
    ASSERT_TRUE(ws != -1 && WIFSIGNALED(ws));
    if (!WCOREDUMP(ws)) GTEST_SKIP() << "no process can leave a core here, so postwrap's absence would prove nothing";
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }

  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  test::ChildSetup c = setup();
  c.fds = {test::ChildFd::dup(0, in[0]), test::ChildFd::file(1, "/dev/null", O_WRONLY),
           test::ChildFd::file(2, "/dev/null", O_WRONLY)};
  c.before = test::allow_cores;
  const pid_t pid = spawn(c, {"E", "-", "mail.txt"});
  ASSERT_GT(pid, 0);
  close(in[0]);
  const std::string text = "Wrapped Plaintext 73104 ";
  std::string plain;
  while (plain.size() < 3000) plain += text;
  ASSERT_EQ(write(in[1], plain.data(), plain.size()), ssize_t(plain.size()));
  // Read from the pipe: the text is in postwrap's memory now.
  for (int i = 0; i < 600000; ++i) {
    int unread = -1;
    if (ioctl(in[1], FIONREAD, &unread) == 0 && unread == 0) break;
    usleep(100);
  }
  EXPECT_EQ(kill(pid, SIGQUIT), 0);
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  close(in[1]);
  ASSERT_TRUE(WIFSIGNALED(ws));
  EXPECT_EQ(WTERMSIG(ws), SIGQUIT);
  EXPECT_FALSE(WCOREDUMP(ws)) << "a core was dumped";
  EXPECT_EQ(files_holding("Wrapped Plaintext 73104"), std::vector<std::string>{});
  expect_only({});
}

// `postwrap E f o.txt | head`: the banner and messages go nowhere, the run
// goes on to its end and its status stands -- success and failure alike.
TEST_F(PostwrapTool, AClosedStandardOutputNeitherEndsTheRunNorChangesItsResult) {
  const std::string data = random_text(100000, 9);
  put("src.bin", data);
  const size_t text_size = 66 * (data.size() / 45 + 2);
  // The order matters: the second case decodes what the first wrote, the third fails because that
  // file is now there, and the fourth damages a copy of it.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* output;  // the file there must be afterwards, whole
    size_t size;
  } cases[] = {
      {{"E", "src.bin", "mail.txt"}, 1, "mail.txt", text_size},
      {{"D", "mail.txt", "back.bin"}, 1, "back.bin", data.size()},
      {{"E", "src.bin", "mail.txt"}, 0, "mail.txt", text_size},  // the destination exists
      {{"D", "damaged.txt", "part.bin"}, 0, "part.bin", data.size()},  // written whole, but a failure
      {{"--help"}, 0, "", 0},
      {{}, 1, "", 0},  // the usage text
  };
  for (const Case& c : cases) {
    if (c.args.size() > 1 && c.args[1] == "damaged.txt") {
      std::string text = get("mail.txt");
      text[66 * 5 + 20] ^= 1;
      put("damaged.txt", text);
    }
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(run_into_closed_pipe(c.args), c.status);
    if (*c.output) {
      EXPECT_EQ(get(c.output).size(), c.size);
    }
  }
  // The loop compares sizes, since the damaged decode cannot match the source; the good one is
  // compared byte for byte here.
  EXPECT_EQ(get("back.bin"), data);
}

// A run killed by SIGKILL on a file system without unnamed files leaves a
// hidden temporary; the next postwrap that writes in that directory removes
// it -- and only such leftovers of processes that are gone.
TEST_F(PostwrapTool, AnOutputRemovesWhatKilledRunsLeftBesideIt) {
  const pid_t gone = test::dead_pid();
  ASSERT_GT(gone, 0);
  const std::string stale = ".krf-" + std::to_string(gone) + "-3-00c0ffee.tmp";
  const std::string live = ".krf-" + std::to_string(getpid()) + "-3-00c0ffee.tmp";
  ASSERT_EQ(mkdir(path("sub").c_str(), 0777), 0);
  for (const std::string& name : {stale, live, "sub/" + stale}) put(name, "left");
  // Left a day and more ago; the live one was written just now.
  for (const std::string& name : {stale, "sub/" + stale}) set_mtime(name, ::time(nullptr) - 2 * 86400);
  put("src.bin", "some bytes");

  ASSERT_EQ(run({"E", "src.bin", "mail.txt"}).status, 1);
  expect_only({"src.bin", "mail.txt", live, "sub"});
  EXPECT_TRUE(fs::exists(path("sub/" + stale)));
  ASSERT_EQ(run({"D", "mail.txt", "sub/back.bin"}).status, 1);
  EXPECT_FALSE(fs::exists(path("sub/" + stale)));
  EXPECT_EQ(get("sub/back.bin"), "some bytes");
}

// --help and --version the GNU way: standard output, status 0, only as the
// first argument; the version is the build's, followed by the banner.
TEST_F(PostwrapTool, HelpAndVersion) {
  const std::string version_line = std::string("postwrap (Krypsafe) ") + krf::kKrypsafeVersion + "\n";
  struct Case {
    std::vector<std::string> args;
    // Empty for --version, which selects the other branch below, where the output is compared with
    // the version line and the banner.
    const char* starts;
  } cases[] = {
      {{"--help"}, "Usage: postwrap E SOURCE TEXT-FILE"},
      {{"--help", "E", "a", "b"}, "Usage: postwrap E SOURCE TEXT-FILE"},
      {{"--version"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 0);
    if (*c.starts) {
      // With a start position of 0, rfind() can match at the beginning alone, so this tests for a
      // prefix.
      EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
      for (const char* word : {"--help", "--version", "Exit status: 1 after a conversion"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    } else {
      EXPECT_EQ(r.out.substr(0, version_line.size() + kBanner.size()), version_line + kBanner) << r.out;
      EXPECT_NE(r.out.find("Copyright (C) 2026 Krypsafe maintainers"), std::string::npos) << r.out;
    }
  }
  // One case gives a full encode command after --help; no file may come of it.
  expect_only({});
}

TEST_F(PostwrapTool, AnythingElsePrintsTheUsageWithStatusOne) {
  // The mode must be a single known letter with exactly two names for encoding, and the long
  // options are matched whole and by case. "a" does not exist, so the usage must win over a
  // message about the source.
  const std::vector<std::vector<std::string>> cases = {
      {},         {"E"},           {"E", "a"},          {"X", "a", "b"},        {"E", "a", "b", "c"}, {"EE", "a", "b"},
      {"", "a", "b"}, {"-e", "a", "b"}, {"-h"},           {"--Help"},             {"--versio"},         {"help"}};
  for (const auto& args : cases) {
    Outcome r = run(args);
    // The same status as a successful conversion, so a caller has to read the output to tell the
    // two apart.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + kUsage);
  }
  expect_only({});
}

}  // namespace
}  // namespace postwrap
