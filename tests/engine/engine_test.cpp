#include "engine/engine.hpp"
#include "engine/setup_forms.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/io_faults.hpp"
#include "common/pending_file.hpp"
#include "config/config_record.hpp"
#include "filerun/file_job.hpp"
#include "cipher/file_format.hpp"
#include "platform/dos_names.hpp"
#include "tests/engine/engine_fixture.hpp"
#include "tests/support/encrypted_names.hpp"
#include "tests/support/legacy_stream.hpp"

namespace krf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr size_t kMiB = 1024 * 1024;
const std::string kSuccess = "*** Operation successful! ***";

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool is_temporary(const std::string& name) { return name.rfind(".krf-", 0) == 0; }

// The codec's own reader over a file the engine wrote.
struct CodecRead {
  StreamStatus status = StreamStatus::ok;
  DecryptReport report;
  std::string plain;
};
CodecRead codec_read(const std::string& host_path, const char* key) {
  CodecRead r;
  const int in = ::open(host_path.c_str(), O_RDONLY);
  char out_name[] = "/tmp/krf_engine_plain_XXXXXX";
  const int out = ::mkstemp(out_name);
  r.status = decrypt_stream(in, out, key, DecryptPolicy{}, r.report);
  ::close(in);
  std::FILE* f = std::fopen(out_name, "rb");
  for (int c; (c = std::fgetc(f)) != EOF;) r.plain += char(c);
  std::fclose(f);
  ::close(out);
  ::unlink(out_name);
  return r;
}

void set_mtime(const std::string& host_path, time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host_path.c_str(), times, 0), 0);
}
time_t mtime(const std::string& host_path) {
  struct stat st{};
  ::stat(host_path.c_str(), &st);
  return st.st_mtime;
}

// The form's level reaches the run, and the run's level the operation state:
// a round trip at every level.  The file run's own tests walk the chunk,
// block and ring edges.
TEST_F(EngineTest, EncryptsAndDecryptsAtEveryLevel) {
  const time_t stamp = 1700000000;  // an even second: DOS keeps two-second steps
  for (uint8_t level : {kLevelProp, kLevelDes, kLevelPropPlus, kLevelDesCbc}) {
    SCOPED_TRACE(testing::Message() << "level " << int(level));
    const std::string data = pattern(5000, level);
    put("REPORT.DOC", data);
    set_mtime(host("REPORT.DOC"), stamp);

    ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00", level), 1);
    EXPECT_EQ(operation_state.decipher_level, level);
    EXPECT_EQ(std::filesystem::file_size(host("REPORT.~00")), encrypted_file_size(data.size()));
    const CodecRead back = codec_read(host("REPORT.~00"), operation_state.key);
    EXPECT_EQ(back.status, StreamStatus::ok);
    EXPECT_TRUE(back.report.damaged_chunks.empty());
    EXPECT_STREQ(back.report.source_name, "REPORT.DOC");
    EXPECT_EQ(back.report.level, level);
    EXPECT_TRUE(back.plain == data);

    std::filesystem::remove(host("REPORT.DOC"));
    operation_state.decipher_level = kLevelProp;
    ASSERT_EQ(decrypt("REPORT.~00"), 1);
    EXPECT_EQ(operation_state.decipher_level, level);
    EXPECT_TRUE(slurp("REPORT.DOC") == data);
    EXPECT_EQ(mtime(host("REPORT.DOC")), stamp);
    EXPECT_EQ(names(), (std::set<std::string>{"REPORT.DOC", "REPORT.~00"}));
    std::filesystem::remove(host("REPORT.~00"));
  }
}

// The window is drawn at most about fifty times a second; the clock here
// stands still, so only the first block and the last are drawn.  The last
// frame holds the last chunk's numbers, both ways.
TEST_F(EngineTest, TheLastBlockIsOnShowWhenARunOfManyBlocksEnds) {
  put("REPORT.DOC", pattern(400000));  // 196 chunks, the last of 640 bytes: four blocks
  std::string full;
  for (int i = 0; i < 50; ++i) full += "█";
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  EXPECT_EQ(rtrim(progress_row(kSuccess, 5)).substr(0, 34), " On block: 196  Block size: 640   ");
  EXPECT_EQ(rtrim(progress_row(kSuccess, 7)), " %Done " + full);
  std::filesystem::remove(host("REPORT.DOC"));
  ASSERT_EQ(decrypt("REPORT.~00"), 1);
  EXPECT_EQ(rtrim(progress_row(kSuccess, 5)).substr(0, 34), " On block: 196  Block size: 640   ");
  EXPECT_EQ(rtrim(progress_row(kSuccess, 7)), " %Done " + full);
}

TEST_F(EngineTest, ProgressWindowAtTheEndOfASuccessfulRun) {
  put("REPORT.DOC", pattern(5000));
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  std::string full;
  for (int i = 0; i < 50; ++i) full += "█";
  EXPECT_EQ(rtrim(progress_row(kSuccess, 1)), " Encrypting header for file using your key.");
  EXPECT_EQ(rtrim(progress_row(kSuccess, 2)), " Source: C:\\REPORT.DOC");
  EXPECT_EQ(rtrim(progress_row(kSuccess, 3)), " Destination: C:\\REPORT.~00");
  // 5000 bytes at 1000 bytes a second: trunc(5.0) + 4.
  EXPECT_EQ(rtrim(progress_row(kSuccess, 4)), " File blocks: 3  (5000 bytes)         Estimated time: 9 seconds");
  EXPECT_EQ(rtrim(progress_row(kSuccess, 5)), " On block: 3    Block size: 904       Time left: 0 seconds");
  EXPECT_EQ(rtrim(progress_row(kSuccess, 7)), " %Done " + full);
  EXPECT_EQ(rtrim(progress_row(kSuccess, 8)), "       0%                     50%                      100%");
  EXPECT_EQ(rtrim(progress_row(kSuccess, 10)), "                  *** Operation successful! ***");
  const size_t n = size_t(screen.last_with(kSuccess));
  EXPECT_EQ(screen.text(n, 5, 4, 46), "╔══════════════════════════► Encrypting File ◄");  // rows 5-19, columns 4-75
  EXPECT_EQ(screen.text(n, 19, 75, 1), "╝");
  // Before the end the time left never read 0 and the bar was never full.
  for (size_t i = 0; i < n; ++i) {
    EXPECT_THAT(screen.screen(i), Not(HasSubstr("Time left: 0 seconds")));
    EXPECT_THAT(screen.screen(i), Not(HasSubstr(full)));
  }
}

TEST_F(EngineTest, DecryptionEstimateFollowsTheEncryptLevel) {
  put("REPORT.DOC", pattern(5000));
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00", kLevelDes), 1);
  std::filesystem::remove(host("REPORT.DOC"));
  // The body is 5006 bytes: trunc(5006 / 1000) + 4 at Prop, trunc(5006 / 100) + 4 otherwise.
  const struct {
    uint8_t encrypt_level;
    const char* estimate;
  } cases[] = {{kLevelProp, "Estimated time: 9 seconds"},
               {kLevelDes, "Estimated time: 54 seconds"},
               {kLevelDesCbc, "Estimated time: 54 seconds"}};
  for (const auto& c : cases) {
    screen.forget();
    operation_state.encrypt_level = c.encrypt_level;
    operation_state.auto_erase_destination = 'Y';
    ASSERT_EQ(decrypt("REPORT.~00"), 1);
    EXPECT_THAT(progress_row(kSuccess, 4), HasSubstr(c.estimate)) << int(c.encrypt_level);
    EXPECT_EQ(operation_state.decipher_level, kLevelDes);
  }
}

TEST_F(EngineTest, IdenticalNamesAreRefusedBeforeAnythingIsCreated) {
  const struct {
    const char* dest_dir;
    const char* dest_name;
  } cases[] = {{"C:\\", "REPORT.DOC"}, {"c:\\", "report.doc"}, {"C:\\.\\", "REPORT.DOC"}};
  put("REPORT.DOC", "the original");
  for (const auto& c : cases) {
    shots().clear();
    std::strcpy(operation_state.encrypt_dest_dir, c.dest_dir);
    screen.queue_keys({kKeyF1, 'x'});
    EXPECT_EQ(encrypt("REPORT.DOC", c.dest_name), 0);
    ASSERT_EQ(shots().size(), 1u);
    const std::string screen = shot_screen(0);
    EXPECT_THAT(screen, HasSubstr("► Identical File Names ◄"));
    EXPECT_THAT(screen, HasSubstr("File Name: C:\\REPORT.DOC "));
    EXPECT_THAT(screen, HasSubstr("Error!  Both the input and output files can't have the same name!"));
    EXPECT_EQ(names(), std::set<std::string>{"REPORT.DOC"});
    EXPECT_EQ(slurp("REPORT.DOC"), "the original");
  }
}

TEST_F(EngineTest, UnusableSourcesAreRefusedInTheWindowWithoutBlocking) {
  put("EMPTY.TXT", "");
  ASSERT_EQ(::mkfifo(host("PIPE").c_str(), 0666), 0);
  std::filesystem::create_directory(host("SUBDIR"));
  const std::set<std::string> before = names();
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"EMPTY.TXT", " C:\\EMPTY.TXT is zero length!  Invalid!"},
               {"NOFILE.TXT", " Unable to open C:\\NOFILE.TXT "},
               {"PIPE", " Unable to open C:\\PIPE "},
               {"SUBDIR", " Unable to open C:\\SUBDIR "}};
  for (const auto& c : cases) {
    for (char mode : {'E', 'D'}) {
      shots().clear();
      screen.queue_keys({kKeyF1, 'x'});
      const int r = mode == 'E' ? encrypt(c.name, "OUT.~00") : decrypt(c.name);
      EXPECT_EQ(r, 0) << c.name;
      ASSERT_EQ(shots().size(), 1u) << c.name;
      EXPECT_EQ(rtrim(shot_text(0, 7, 5, 70)), rtrim(c.message)) << c.name;
      EXPECT_EQ(rtrim(shot_text(0, 10, 5, 70)), " Press any key to continue.");
      EXPECT_EQ(names(), before);
    }
  }
}

TEST_F(EngineTest, AbandonAnsweredNoGoesOnThenYesLeavesNothing) {
  // Where unnamed files can be made the output has no name at all until it
  // is whole; on a file system without them it has a hidden one, which lets
  // this test see that the run went on writing after N.
  pending_files_use_hidden_names(true);
  struct Restore {
    ~Restore() { pending_files_use_hidden_names(false); }
  } restore;
  put("REPORT.DOC", pattern(5 * kMiB));
  screen.queue_keys({'x'});
  screen.queue_pause_ticks(1);
  screen.queue_keys({kKeyF1, 'N', 'z'});
  screen.queue_pause_ticks(1);
  screen.queue_keys({kKeyF1, 'Y'});
  EXPECT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 0);
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_THAT(shot_screen(0), HasSubstr("► Abandon operation? ◄"));
  EXPECT_THAT(shot_screen(0), HasSubstr("OK to abandon encryption/decryption (Y/N)? "));
  // Mid-run the output exists only under a hidden temporary name, and after
  // N the run went on writing it.
  ASSERT_EQ(listings().size(), 2u);
  uintmax_t written[2] = {};
  for (size_t i = 0; i < 2; ++i) {
    const auto& listing = listings()[i];
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_TRUE(listing.count("REPORT.DOC"));
    EXPECT_FALSE(listing.count("REPORT.~00"));
    for (const auto& [name, size] : listing)
      if (name != "REPORT.DOC") {
        EXPECT_TRUE(is_temporary(name)) << name;
        written[i] = size;
      }
  }
  EXPECT_GT(written[0], 0u);
  EXPECT_GT(written[1], written[0]);
  EXPECT_EQ(names(), std::set<std::string>{"REPORT.DOC"});
}

TEST_F(EngineTest, KeysTypedAheadNeverAnswerTheAbandonQuestion) {
  put("REPORT.DOC", pattern(3 * kMiB));
  // 'a' is read by the screen before the run; the 'y' typed behind it waits
  // in the queue when the run starts.  It brings up the question but is
  // dropped, so only the answer typed at the question counts.
  screen.queue_keys({'a', 'y'});
  ASSERT_EQ(get_key(), 'a');
  screen.queue_pause_ticks(1);
  screen.queue_keys({'n'});
  EXPECT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  ASSERT_EQ(shots().size(), 0u);
  EXPECT_EQ(names(), (std::set<std::string>{"REPORT.DOC", "REPORT.~00"}));
}

TEST_F(EngineTest, WrongKeyOrNoEncryptedFileIsRefusedBeforeAnyFileExists) {
  put("REPORT.DOC", pattern(3000));
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  std::filesystem::remove(host("REPORT.DOC"));
  const std::string encrypted = slurp("REPORT.~00");
  put("PLAIN.TXT", std::string(300, 'a'));
  put("SHORT.~00", encrypted.substr(0, 100));
  const struct {
    const char* file;
    const char* key;
  } cases[] = {{"REPORT.~00", "Secret key 2"}, {"REPORT.~00", "secret key 1"}, {"PLAIN.TXT", "Secret key 1"},
               {"SHORT.~00", "Secret key 1"}};
  const std::set<std::string> before = names();
  for (const auto& c : cases) {
    shots().clear();
    std::strcpy(operation_state.key, c.key);
    screen.queue_keys({kKeyF1, 'x'});
    EXPECT_EQ(decrypt(c.file), 0) << c.file;
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_EQ(rtrim(shot_text(0, 7, 5, 70)), " Decrypting header from file using your key.");
    EXPECT_EQ(rtrim(shot_text(0, 8, 5, 70)), " Not the same key as used to encrypt the file or");
    EXPECT_EQ(rtrim(shot_text(0, 9, 5, 70)), " file not encrypted!  Aborting decryption operation!");
    EXPECT_EQ(names(), before);
  }
}

// The encrypt form's default name, in a DOS directory: the name found, or
// 0 with the last name tried.  The rule itself (.~00 to .~ZZ, any case
// taken) is the file run's, tested beside it.
TEST_F(EngineTest, UniqueNames) {
  const std::vector<std::string> all = test::encrypted_names("REPORT");
  const struct {
    const char* source;
    std::vector<std::string> present;
    int result;
    const char* name;
  } cases[] = {
      {"REPORT.DOC", {}, 1, "REPORT.~00"},
      {"REPORT.DOC", {"REPORT.~00"}, 1, "REPORT.~01"},
      {"REPORT.DOC", all, 0, "REPORT.~ZZ"},
      {".PROFILE", {}, 0, ""},
      {"", {}, 0, ""},
  };
  for (const auto& c : cases) {
    for (const auto& n : c.present) put(n, "x");
    char dest[kNameField] = "garbage";
    EXPECT_EQ(make_unique_name(dest, c.source, "C:\\"), c.result) << c.source;
    EXPECT_STREQ(dest, c.name) << c.source;
    for (const auto& n : c.present) std::filesystem::remove(host(n));
  }
}

TEST_F(EngineTest, ExistingOutputIsErasedOnlyWhenAgreed) {
  const std::string data = pattern(4000);
  const struct {
    char auto_erase;
    std::vector<KeyCode> keys;
    int result;
    const char* written;  // the output's name, or "" when none
  } cases[] = {
      {'Y', {}, 1, "REPORT.~00"},
      {'N', {'y'}, 1, "REPORT.~00"},
      {'N', {'q', 'n', kKeyBackspace, '5', kKeyEnter}, 1, "REPORT.~05"},
      {'N', {kKeyEsc, kKeyF1, 'x'}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    shots().clear();
    put("REPORT.DOC", data);
    put("REPORT.~00", "OLD");
    operation_state.auto_erase_destination = c.auto_erase;
    for (KeyCode k : c.keys) screen.queue_key(k);
    EXPECT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), c.result);
    EXPECT_TRUE(screen.script_empty());
    if (*c.written) {
      EXPECT_EQ(codec_read(host(c.written), operation_state.key).plain, data);
    } else {
      EXPECT_THAT(shot_screen(0), HasSubstr(" Unable to create C:\\REPORT.~00"));
    }
    if (std::string(c.written) != "REPORT.~00") {
      EXPECT_EQ(slurp("REPORT.~00"), "OLD");
    }
    for (const auto& n : names()) EXPECT_FALSE(is_temporary(n)) << n;
    for (const auto& n : names()) std::filesystem::remove(host(n));
  }
}

TEST_F(EngineTest, TheOverwriteQuestionAndItsEditor) {
  put("REPORT.DOC", "data");
  put("REPORT.~00", "OLD");
  put("REPORT.~01", "OLD");
  // N, then a path that exists too: asked again; F1 to look; then Esc, and
  // the run says it cannot create the output.
  screen.queue_keys({'n', kKeyBackspace, '1', kKeyEnter, kKeyF1, kKeyEsc, 'x'});
  EXPECT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 0);
  EXPECT_TRUE(screen.script_empty());
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(shot_text(0, 9, 0, 80).substr(0, 3), "╔");
  EXPECT_THAT(shot_text(0, 9, 0, 80), HasSubstr("► Output file exists! ◄"));
  EXPECT_EQ(rtrim(shot_text(0, 11, 1, 78)), "  OK to erase C:\\REPORT.~01 (Y/N)?");
  EXPECT_EQ(shot_attr(0, 11, 3), make_attr(config.secondary_background, config.main_text_color));
  EXPECT_EQ(shots()[0].help.locations[0], 110);
  EXPECT_EQ(slurp("REPORT.~00"), "OLD");
  EXPECT_EQ(slurp("REPORT.~01"), "OLD");
}

TEST_F(EngineTest, TheOverwriteQuestionNeverErasesTheSource) {
  put("REPORT.DOC", "the original");
  put("REPORT.~00", "OLD");
  // N, the output path edited into the source's own path, then Y: refused
  // with a beep; Esc gives up.  Nothing is erased or created.
  screen.queue_keys({'n', kKeyCtrlHome});
  screen.queue_text("C:\\REPORT.DOC");
  screen.queue_keys({kKeyEnter, 'y', kKeyEsc, 'x'});
  EXPECT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 0);
  EXPECT_GE(screen.bells(), 1);
  EXPECT_EQ(slurp("REPORT.DOC"), "the original");
  EXPECT_EQ(slurp("REPORT.~00"), "OLD");
  EXPECT_EQ(names(), (std::set<std::string>{"REPORT.DOC", "REPORT.~00"}));
}

// Every way the disk can fail a run, in both directions, with no file at the
// destination and with one the user agreed to replace: the run shows its
// message and ends with the source as it was, no output (not even a hidden
// temporary) and the old destination as it was.
TEST_F(EngineTest, DiskFailuresShowTheirMessageAndLeaveEveryFileAsItWas) {
  const char* const kRead = "► Couldn't Read File ◄";
  const char* const kWrite = "► Couldn't Write File ◄";
  const struct {
    const char* what;
    IoFault op;
    int nth;  // counted from the start of the run
    int error;
    const char* title;
  } faults[] = {
      {"first read (decryption: the header)", IoFault::read, 1, EIO, kRead},
      {"read in the middle", IoFault::read, 3, EIO, kRead},
      {"first write (encryption: the header)", IoFault::write, 1, EIO, kWrite},
      {"disk full in the middle", IoFault::write, 40, ENOSPC, kWrite},
      {"flush to disk at the end", IoFault::flush, 1, EIO, kWrite},
      {"final rename", IoFault::rename, 1, EIO, kWrite},
  };
  const std::string data = pattern(5 * kMiB);
  put("REPORT.DOC", data);
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  const std::string encrypted = slurp("REPORT.~00");
  for (const auto& f : faults) {
    for (const char mode : {'E', 'D'}) {
      for (const bool existing : {false, true}) {
        SCOPED_TRACE(testing::Message() << f.what << ", " << (mode == 'E' ? "encrypt" : "decrypt")
                                        << (existing ? ", replacing an old file" : ""));
        for (const auto& n : names()) std::filesystem::remove(host(n));
        const char* source = mode == 'E' ? "REPORT.DOC" : "REPORT.~00";
        const char* dest = mode == 'E' ? "REPORT.~00" : "REPORT.DOC";
        put(source, mode == 'E' ? data : encrypted);
        if (existing) put(dest, "OLD");
        const std::set<std::string> before = names();
        shots().clear();
        screen.forget();
        // Encryption agrees at the question, decryption by the auto-erase setting.
        operation_state.auto_erase_destination = existing && mode == 'D' ? 'Y' : 'N';
        if (existing && mode == 'E') screen.queue_key('y');
        screen.queue_pause_ticks(1);  // no key waits while the run goes on
        screen.queue_keys({kKeyF1, 'x'});
        io_fault_arm(f.op, f.nth, f.error);
        const int r = mode == 'E' ? encrypt(source, dest) : decrypt(source);
        io_fault_disarm();
        EXPECT_EQ(r, 0);
        ASSERT_EQ(shots().size(), 1u);
        const std::string shown = shot_screen(0);
        EXPECT_THAT(shown, HasSubstr(f.title));
        EXPECT_THAT(shown, HasSubstr(std::string("File Name: C:\\") + (f.title == kRead ? source : dest) + " "));
        EXPECT_THAT(shown, HasSubstr(f.title == kRead ? "Error!  Could not read the input file.  Please recheck system!"
                                                      : "Error!  Could not write the output file.  Please recheck system!"));
        EXPECT_LT(screen.last_with(kSuccess), 0);
        EXPECT_EQ(names(), before);
        EXPECT_TRUE(slurp(source) == (mode == 'E' ? data : encrypted));
        if (existing) {
          EXPECT_EQ(slurp(dest), "OLD");
        }
      }
    }
  }
}

// Agreeing to erase lets the new output replace the old file when it is
// whole: until then (and for good when the run stops) the old file stays.
TEST_F(EngineTest, AnOldFileAgreedToBeErasedStaysUntilTheNewOneIsWhole) {
  constexpr KeyCode kPause = 0;
  const std::string data = pattern(5 * kMiB);
  put("REPORT.DOC", data);
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  std::string damaged = slurp("REPORT.~00");
  damaged[kHeaderSize + 3 * kRecordSize + 100] ^= 0x40;  // in chunk 4
  const struct {
    const char* what;
    char mode;
    char auto_erase;
    std::vector<KeyCode> overwrite_answer;
    // Then: a key to bring up the abandon question, the look (F1) and the
    // answers; kPause is a pause (while it waits, no key is seen, and keys
    // typed ahead of the abandon question are dropped).
    std::vector<KeyCode> then;
    int result;
  } cases[] = {
      {"encrypt, Y, then abandoned", 'E', 'N', {'y'}, {'x', kPause, kKeyF1, 'y'}, 0},
      {"encrypt, auto-erase, then abandoned", 'E', 'Y', {}, {'x', kPause, kKeyF1, 'y'}, 0},
      {"decrypt, Y, then N at a damaged chunk", 'D', 'N', {'y'}, {kPause, kKeyF1, 'n'}, 0},
      {"decrypt, auto-erase, then N at a damaged chunk", 'D', 'Y', {}, {kPause, kKeyF1, 'n'}, 0},
      {"decrypt, Y, then Y at a damaged chunk", 'D', 'N', {'y'}, {kPause, kKeyF1, 'y'}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& n : names()) std::filesystem::remove(host(n));
    listings().clear();
    const char* source = c.mode == 'E' ? "REPORT.DOC" : "REPORT.~00";
    const char* dest = c.mode == 'E' ? "REPORT.~00" : "REPORT.DOC";
    put(source, c.mode == 'E' ? data : damaged);
    put(dest, "OLD");
    operation_state.auto_erase_destination = c.auto_erase;
    for (KeyCode k : c.overwrite_answer) screen.queue_key(k);
    for (KeyCode k : c.then) {
      if (k == kPause) {
        screen.queue_pause_ticks(1);
      } else {
        screen.queue_key(k);
      }
    }
    const int r = c.mode == 'E' ? encrypt(source, dest) : decrypt(source);
    EXPECT_EQ(r, c.result);
    EXPECT_TRUE(screen.script_empty());
    // Mid-run, at the question, the old file was there as it was.
    ASSERT_EQ(listings().size(), 1u);
    EXPECT_EQ(listings()[0].at(dest), 3u);
    EXPECT_EQ(listings()[0].size(), 2u);  // source and old file: the new one has no name yet
    if (c.result) {
      const std::string out = slurp(dest);
      ASSERT_EQ(out.size(), data.size());
      EXPECT_TRUE(out.substr(0, 3 * kChunkSize) == data.substr(0, 3 * kChunkSize));
    } else {
      EXPECT_EQ(slurp(dest), "OLD");
    }
    EXPECT_EQ(names(), (std::set<std::string>{source, dest}));
  }
}

// The screen blanker empties the kept key while a question of the run waits
// for the user.  The run goes on with the key it took when it started: what
// it writes decrypts with that key (and the key stays emptied for later runs).
TEST_F(EngineTest, TheBlankerEmptyingTheKeptKeyMidRunChangesNothingInTheRun) {
  const std::string data = pattern(5000);
  put("REPORT.DOC", data);
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  const std::string good = slurp("REPORT.~00");
  std::string header_damaged = good, chunk_damaged = good;
  header_damaged[120] ^= 0x40;  // the header's reserved bytes: only its CRC differs
  chunk_damaged[kHeaderSize + kRecordSize + 2 + 10] ^= 0x40;  // in chunk 2
  const struct {
    const char* what;
    char mode;
    std::string source;   // the encrypted file, for a decryption
    bool old_output;      // an output file exists: the overwrite question is asked
  } cases[] = {
      {"encrypt, at the overwrite question", 'E', "", true},
      {"decrypt, at the header damage question", 'D', header_damaged, false},
      {"decrypt, at the overwrite question", 'D', good, true},
      {"decrypt, at a damaged chunk", 'D', chunk_damaged, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& n : names()) std::filesystem::remove(host(n));
    std::strcpy(operation_state.key, "Secret key 1");
    if (c.mode == 'E') {
      put("REPORT.DOC", data);
      if (c.old_output) put("REPORT.~00", "OLD");
    } else {
      put("REPORT.~00", c.source);
      if (c.old_output) put("REPORT.DOC", "OLD");
    }
    // The one question of the run waits five minutes and more: the blanker
    // comes, a key wakes the screen (and is swallowed), then Y.
    screen.queue_pause_ticks(1);  // (no key waits while a run goes on)
    screen.queue_pause_ticks(kBlankerTicks);
    screen.queue_pause_ticks(18);
    screen.queue_keys({'x', 'y'});
    const int r = c.mode == 'E' ? encrypt("REPORT.DOC", "REPORT.~00") : decrypt("REPORT.~00");
    EXPECT_TRUE(screen.script_empty());
    EXPECT_STREQ(operation_state.key, "");  // the blanker did come
    ASSERT_EQ(r, 1);
    if (c.mode == 'E') {
      const CodecRead back = codec_read(host("REPORT.~00"), "Secret key 1");
      EXPECT_EQ(back.status, StreamStatus::ok);
      EXPECT_TRUE(back.plain == data);
    } else {
      const std::string out = slurp("REPORT.DOC");
      ASSERT_EQ(out.size(), data.size());
      EXPECT_TRUE(out.substr(0, kChunkSize) == data.substr(0, kChunkSize));
      EXPECT_TRUE(out.substr(2 * kChunkSize) == data.substr(2 * kChunkSize));
      EXPECT_EQ(out.substr(kChunkSize, kChunkSize) == data.substr(kChunkSize, kChunkSize), c.source != chunk_damaged);
    }
  }
}

// The times stand at column 38 of the progress window unless the byte count
// or the block number would reach them; the block number has room for the
// last record, the empty one after a whole number of chunks included.
TEST_F(EngineTest, TheProgressLayoutMakesRoomForTheWidestNumbers) {
  const struct {
    uint64_t size;  // a sparse source of this many bytes
    const char* blocks_row;
    const char* block_row;  // as the last progress shown had it
    int column;             // of "Estimated time" and "Time left"
    bool whole_run;         // run to the end (else abandoned at the first look)
  } cases[] = {
      {31457280, " File blocks: 15360  (31457280 bytes)", " On block: 15361 Block size: 0", 38, true},
      {99999ull * 2048, " File blocks: 99999  (204797952 bytes)", " On block: 100000 Block size: 0", 39, true},
      {1000000000, " File blocks: 488282  (1000000000 bytes)", " On block: ", 41, false},
  };
  operation_state.prop_rate = 1e6;  // a rate as measured: estimates of a few digits
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(sparse_source(c.size));
    long n = -1;
    if (c.whole_run) {
      // The flush at the end fails: no waiting for hundreds of megabytes to
      // reach the disk, and the last progress is still on show.
      screen.forget();
      screen.queue_pause_ticks(1);
      screen.queue_key('x');
      io_fault_arm(IoFault::flush, 1, EIO);
      EXPECT_EQ(encrypt("BIG.DAT", "BIG.~00"), 0);
      io_fault_disarm();
      n = screen.last_with("Time left:");
    } else {
      n = abandoned_progress();
    }
    ASSERT_GE(n, 0);
    const std::string blocks_row = screen.text(size_t(n), 6 + 4, 5, 70);
    const std::string block_row = screen.text(size_t(n), 6 + 5, 5, 70);
    EXPECT_THAT(blocks_row, StartsWith(c.blocks_row + std::string(size_t(c.column) - strlen(c.blocks_row), ' ') +
                                       "Estimated time: "));
    EXPECT_THAT(block_row, StartsWith(c.block_row));
    EXPECT_EQ(block_row.find("Block size: "), std::strlen(" On block: ") + std::max<size_t>(5, std::to_string(c.size / 2048 + 1).size() + 1));
    EXPECT_EQ(block_row.find("Time left: "), size_t(c.column));
    EXPECT_EQ(names(), std::set<std::string>{"BIG.DAT"});
  }
}

// Block numbers of up to four digits stand in the five places before
// "Block size"; a wider one gets its own room and a blank after it, and the
// times keep the column the rows above them leave free.
TEST_F(EngineTest, ABlankStandsBeforeTheBlockSizeWhateverTheBlockNumber) {
  const struct {
    uint64_t size;       // a sparse source of this many bytes, the run abandoned at the first look
    size_t size_column;  // of "Block size: "
    size_t time_column;  // of "Estimated time" and "Time left"
  } cases[] = {
      {20000000, 16, 38},     // 9766 blocks at the end: four digits
      {20480000, 17, 38},     // 10001 with the empty record: five
      {300000000, 18, 40},    // six
      {3000000000, 19, 42},   // seven
      {30000000000, 20, 44},  // eight
  };
  operation_state.prop_rate = 1e9;  // estimates of two digits
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(sparse_source(c.size));
    const long n = abandoned_progress();
    ASSERT_GE(n, 0);
    const std::string blocks_row = screen.text(size_t(n), 6 + 4, 5, 70);
    const std::string block_row = screen.text(size_t(n), 6 + 5, 5, 70);
    // The number shown, then blanks up to "Block size: 2048".
    EXPECT_THAT(block_row, StartsWith(" On block: "));
    const size_t number_end = block_row.find_first_not_of("0123456789", 11);
    EXPECT_GT(number_end, 11u);
    EXPECT_EQ(block_row.find_first_not_of(' ', number_end), c.size_column);
    EXPECT_EQ(block_row.find("Block size: 2048"), c.size_column);
    EXPECT_EQ(blocks_row.find("Estimated time: "), c.time_column);
    EXPECT_EQ(block_row.find("Time left: "), c.time_column);
    EXPECT_EQ(blocks_row.substr(0, c.time_column).find_last_not_of(' ') + 2 <= c.time_column, true);
    EXPECT_EQ(names(), std::set<std::string>{"BIG.DAT"});
  }
}

// Where the numbers of a large file and its estimate leave the times too
// little room before the window's edge, the times take two rows of their
// own below the block number: no row runs onto the next, whatever the
// length and the estimate (a 30 GB file at 10 MB/s; 2 TiB at a byte a
// second, the widest estimate a length of that size can have).
TEST_F(EngineTest, TheTimesOfALargeFileTakeRowsOfTheirOwnWhenTheyDoNotFitBeside) {
  const struct {
    uint64_t size;  // a sparse source, the run abandoned at the first look
    float rate;
    const char* estimate;  // as the window shows it
  } cases[] = {
      {30000000000, 1e7f, "3004"},
      {2199023255552, 1.0f, "2199023255556"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    operation_state.prop_rate = c.rate;
    std::string why;
    if (!sparse_source(c.size, &why)) {
      std::printf("no sparse file of %llu bytes here (%s): case left out\n", (unsigned long long)c.size,
                  why.c_str());
      continue;
    }
    const long n = abandoned_progress();
    ASSERT_GE(n, 0);
    auto row = [&](int r) { return screen.text(size_t(n), 6 + r, 5, 70); };
    const std::string blocks = std::to_string((c.size + 2047) / 2048);
    EXPECT_EQ(row(4), " File blocks: " + blocks + "  (" + std::to_string(c.size) + " bytes)" +
                          std::string(70 - 24 - blocks.size() - std::to_string(c.size).size(), ' '));
    EXPECT_THAT(row(5), StartsWith(" On block: "));
    EXPECT_EQ(row(5).find("Block size: 2048"), 11 + std::to_string(c.size / 2048 + 1).size() + 1);
    EXPECT_EQ(row(5).find("Time left"), std::string::npos);
    EXPECT_THAT(row(6), StartsWith(std::string(" Estimated time: ") + c.estimate + " seconds   "));
    EXPECT_THAT(row(7), StartsWith(" Time left: "));
    EXPECT_THAT(row(7), HasSubstr(" seconds"));
    EXPECT_EQ(row(8), std::string(70, ' '));
    EXPECT_THAT(row(9), StartsWith(" %Done "));
    EXPECT_EQ(names(), std::set<std::string>{"BIG.DAT"});
  }
}

TEST_F(EngineTest, StoredNamesThatAreNotPlainDosNamesAreRefused) {
  const char* hostile[] = {"..", "..\\AUTOEXEC", "C:CONFIG.SYS", "A/B", "\\X", "", "\x01NAME"};
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    shots().clear();
    const std::string plain = pattern(100);
    const uint8_t salt[4] = {1, 2, 3, 4};
    uint8_t header[kHeaderSize];
    KeyContext body;
    ASSERT_EQ(make_encrypted_header(kLevelProp, name, operation_state.key, 0, 0, salt, header, body), 1);
    std::string file(reinterpret_cast<const char*>(header), kHeaderSize);
    std::string records(chunk_records_size(plain.size(), true), '\0');
    encipher_chunks(kLevelProp, body, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), true,
                    reinterpret_cast<uint8_t*>(records.data()));
    put("EVIL.~00", file + records);
    screen.queue_keys({kKeyF1, 'x'});
    EXPECT_EQ(decrypt("EVIL.~00"), 0);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_EQ(rtrim(shot_text(0, 8, 5, 70)), " The name stored in this file is not a plain DOS file name!");
    EXPECT_EQ(rtrim(shot_text(0, 9, 5, 70)), " Aborting decryption operation!");
    EXPECT_EQ(names(), std::set<std::string>{"EVIL.~00"});
  }
}

TEST_F(EngineTest, DamageIsAskedAboutInChunkOrder) {
  const std::string data = pattern(5000);
  put("REPORT.DOC", data);
  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00"), 1);
  std::filesystem::remove(host("REPORT.DOC"));
  const std::string good = slurp("REPORT.~00");
  const size_t in_chunk_2 = kHeaderSize + kRecordSize + 2 + 10;
  const struct {
    size_t flip;  // byte of the encrypted file changed
    KeyCode answer;
    int result;
    const char* on_block;  // what the progress showed at the question ("" before the progress)
  } cases[] = {
      {in_chunk_2, 'Y', 1, " On block: 2"},
      {in_chunk_2, 'N', 0, " On block: 2"},
      {120, 'N', 0, ""},  // in the header's reserved bytes: the header CRC differs
      {120, 'Y', 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flip << " " << char(c.answer));
    shots().clear();
    std::string bad = good;
    bad[c.flip] = char(bad[c.flip] ^ 0x40);
    put("REPORT.~00", bad);
    screen.queue_pause_ticks(1);
    screen.queue_keys({kKeyF1, c.answer});
    EXPECT_EQ(decrypt("REPORT.~00"), c.result);
    ASSERT_EQ(shots().size(), 1u);
    const std::string screen = shot_screen(0);
    EXPECT_THAT(screen, HasSubstr("► File Corrupted ◄"));
    EXPECT_THAT(screen, HasSubstr("File is not the same as when it was"));
    EXPECT_THAT(screen, HasSubstr("encrypted. Proceed anyways (Y/N)? "));
    // (The box covers the window from column 20.)
    if (*c.on_block) {
      EXPECT_EQ(rtrim(shot_text(0, 11, 5, 15)), c.on_block);
    }
    if (c.result) {
      const std::string out = slurp("REPORT.DOC");
      ASSERT_EQ(out.size(), data.size());
      const bool header_case = c.flip < kHeaderSize;
      EXPECT_EQ(out == data, header_case);
      EXPECT_EQ(out.substr(0, 2048), data.substr(0, 2048));
      EXPECT_EQ(out.substr(4096), data.substr(4096));
      EXPECT_EQ(names(), (std::set<std::string>{"REPORT.DOC", "REPORT.~00"}));
      std::filesystem::remove(host("REPORT.DOC"));
    } else {
      EXPECT_EQ(names(), std::set<std::string>{"REPORT.~00"});
    }
  }
}

// A file written to the original layout keeps only an 8.3 name; here the
// alias "name with spaces.txt" showed under.  Decrypted where an unrelated
// long-named file shows under that very alias, the output is a new file of
// exactly that name: the other file is never asked about or replaced, with
// "Automatically erase" Y or N.
TEST_F(EngineTest, AStoredAliasNeverLandsOnAnotherFile) {
  const std::string alias = dos_alias("name with spaces.txt");
  std::string other = "namewise report " + std::to_string(0) + ".txt";
  for (int i = 1; dos_alias(other) != alias && i < 5000000; ++i) other = "namewise report " + std::to_string(i) + ".txt";
  ASSERT_EQ(dos_alias(other), alias) << "no name found that shows under the same alias";
  const std::string data = pattern(3000);
  {
    put("SOURCE", data);
    const int in = ::open(host("SOURCE").c_str(), O_RDONLY);
    const int out = ::open(host("OLD.~00").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EncryptParams p;
    p.level = kLevelProp;
    p.source_name = alias.c_str();
    p.key = operation_state.key;
    ASSERT_EQ(encrypt_stream(in, out, p), StreamStatus::ok);
    ::close(in);
    ::close(out);
    std::filesystem::remove(host("SOURCE"));
  }
  for (char auto_erase : {'Y', 'N'}) {
    SCOPED_TRACE(auto_erase);
    std::filesystem::remove_all(host("OUT"));
    std::filesystem::create_directory(host("OUT"));
    put("OUT/" + other, "someone else's report");
    std::strcpy(operation_state.decrypt_dest_dir, "C:\\OUT");
    operation_state.auto_erase_destination = auto_erase;
    shots().clear();
    EXPECT_EQ(decrypt("OLD.~00"), 1);
    EXPECT_TRUE(screen.script_empty());
    EXPECT_EQ(slurp("OUT/" + other), "someone else's report");
    EXPECT_EQ(slurp("OUT/" + alias), data);
  }
}

// A dot name the encrypted file chose -- its real name, or the 8.3 name of
// a header another program wrote -- never replaces a file by a standing
// setting: with "Automatically erase" Y the question is still asked, and Esc
// leaves the user's file as it was.
TEST_F(EngineTest, AStoredDotNameIsAskedAboutEvenWithAutoErase) {
  const std::string data = pattern(2500);
  {
    // Written by the file run itself, keeping the real name .bashrc.
    struct Quiet : JobFace {
      bool go_on(Damage, const JobProgress&) override { return false; }
      OverwriteReply output_exists(JobOutput&) override { return OverwriteReply::stop; }
    } quiet;
    put("SOURCE", data);
    JobRequest rq;
    rq.level = kLevelProp;
    rq.set_key(operation_state.key);
    rq.source_path = host("SOURCE");
    rq.source_dos_name = "BASHRC";
    rq.source_name = ".bashrc";
    rq.out_dir = host("");
    rq.out_name = "DOT.~00";
    ASSERT_TRUE(run_file(rq, quiet).ok());
  }
  {
    // The original layout, its 8.3 name field holding .bashrc.
    const int in = ::open(host("SOURCE").c_str(), O_RDONLY);
    const int out = ::open(host("DOS.~00").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EncryptParams p;
    p.level = kLevelProp;
    p.source_name = ".bashrc";
    p.key = operation_state.key;
    ASSERT_EQ(encrypt_stream(in, out, p), StreamStatus::ok);
    ::close(in);
    ::close(out);
    std::filesystem::remove(host("SOURCE"));
  }
  put(".bashrc", "the user's own");
  operation_state.auto_erase_destination = 'Y';
  std::strcpy(operation_state.decrypt_dest_dir, "C:\\");
  for (const char* file : {"DOT.~00", "DOS.~00"}) {
    SCOPED_TRACE(file);
    shots().clear();
    screen.queue_keys({kKeyF1, kKeyEsc, 'x'});
    EXPECT_EQ(decrypt(file), 0);
    EXPECT_TRUE(screen.script_empty());
    ASSERT_FALSE(shots().empty());
    EXPECT_THAT(shot_screen(0), HasSubstr("OK to erase"));
    EXPECT_EQ(slurp(".bashrc"), "the user's own");
    for (const auto& n : names()) EXPECT_FALSE(is_temporary(n)) << n;
  }
}

// A file that shows under an alias is named by its real name in the
// progress window's bottom frame, both ways; an 8.3 name needs no such line.
TEST_F(EngineTest, TheProgressWindowNamesTheRealFile) {
  put("quarterly a.xls", pattern(3000));
  const std::string alias = dos_alias("quarterly a.xls");
  EXPECT_EQ(encrypt(alias.c_str(), "QUARTER.~00"), 1);
  EXPECT_GE(screen.last_with("╚═ Source: quarterly a.xls ═"), 0);
  std::filesystem::remove(host("quarterly a.xls"));
  screen.forget();
  EXPECT_EQ(decrypt("QUARTER.~00"), 1);
  EXPECT_GE(screen.last_with("╚═ Destination: quarterly a.xls ═"), 0);
  EXPECT_EQ(slurp("quarterly a.xls"), pattern(3000));
  screen.forget();
  put("PLAIN.TXT", "plain");
  EXPECT_EQ(encrypt("PLAIN.TXT", "PLAIN.~00"), 1);
  EXPECT_LT(screen.last_with("Source: PLAIN.TXT ═"), 0);
}

}  // namespace
}  // namespace krf
