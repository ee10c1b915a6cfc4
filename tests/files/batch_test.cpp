#include "files/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cipher/file_format.hpp"
#include "common/io_faults.hpp"
#include "files/file_list.hpp"
#include "files/directory.hpp"
#include "files/wipe_tuning.hpp"
#include "platform/dos_names.hpp"
#include "tests/engine/engine_fixture.hpp"
#include "tests/support/legacy_stream.hpp"

namespace krf {
namespace {

struct Listed {
  const char* name;
  bool tagged = true;
  int32_t prop_seconds = 0;
  int32_t des_seconds = 0;
  int32_t age_seconds = 0;
};

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class BatchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(file_list_reserve());
    file_list_reset();
    wipe_tuning = WipeTuning{};
    wipe_tuning.final_pause = false;
  }
  void TearDown() override {
    io_fault_disarm();
    file_list_reset();
    wipe_tuning = WipeTuning{};
    EngineTest::TearDown();
  }

  // The list as the browser leaves it: the files, then the parent directory.
  static void list(const std::vector<Listed>& files) {
    file_list_reset();
    int i = 0;
    for (const Listed& f : files) {
      FileEntry& e = file_list.entries[i++];
      std::snprintf(e.line, sizeof e.line, "%-12s%62s", f.name, "");
      e.tagged = f.tagged;
      e.prop_seconds = f.prop_seconds;
      e.des_seconds = f.des_seconds;
      e.age_seconds = f.age_seconds;
    }
    std::snprintf(file_list.entries[i].line, sizeof file_list.entries[i].line, "%-74s", "..");
    file_list.first_directory = int16_t(i);
    file_list.first_drive = file_list.count = int16_t(i + 1);
  }

  // Keys as a person types them.  Keys after F10, which starts the runs,
  // come after a pause: a key already waiting would ask the engine to
  // abandon.
  void keys(const std::vector<KeyCode>& ks) {
    for (size_t i = 0; i < ks.size(); ++i) {
      if (i > 0 && ks[i - 1] == kKeyF10) screen.queue_pause_ticks(1);
      screen.queue_key(ks[i]);
    }
  }

  // The status window's line, frame by frame, each change once.
  std::vector<std::string> status_lines(const std::string& title) const {
    std::vector<std::string> out;
    for (size_t n = 0; n < screen.frames().size(); ++n) {
      if (screen.text(n, 0, 25, 31).find(title) == std::string::npos) continue;
      const std::string line = rtrim(screen.text(n, 1, 26, 29));
      if (out.empty() || out.back() != line) out.push_back(line);
    }
    return out;
  }

  // Every file of the listing read last tagged, but the one of this host name.
  static void tag_all_but(const std::string& host_name) {
    for (int i = 0; i < file_list.first_directory; ++i)
      file_list.entries[i].tagged = file_list.entries[i].file.host_name() != host_name;
  }
  // C:\ listed (`files` files), all of them tagged but the one of this
  // host name, and a batch encrypt of those run to its end.
  void encrypt_all_but(const std::string& host_name, int files) {
    read_directory("C:", "\\", "*", ".*");
    ASSERT_EQ(file_list.first_directory, files);
    tag_all_but(host_name);
    keys({kKeyF10});
    EXPECT_EQ(encrypt_tagged(file_list.first_directory), 1);
    EXPECT_TRUE(screen.script_empty());
  }
  // Decrypting goes from C:\ into a new directory C:\OUT.
  static void decrypt_into_out() {
    std::filesystem::create_directory(host("OUT"));
    std::strcpy(operation_state.decrypt_dest_dir, "C:\\OUT");
    std::strcpy(operation_state.decrypt_source_dir, "C:\\");
  }

  static bool any_shot_shows(const std::string& text) {
    for (size_t n = 0; n < shots().size(); ++n)
      if (shot_screen(n).find(text) != std::string::npos) return true;
    return false;
  }
};

// The five totals: each sum of the tagged entries' estimates with a fifth
// added, Prop+ a fifth more again and DES+CBC a tenth more, truncated.
TEST_F(BatchTest, ConfirmationShowsTheTotalsOfTheTaggedFiles) {
  struct Case {
    const char* what;
    std::vector<Listed> files;
    int tagged;
    const char *prop, *prop_plus, *des, *des_cbc, *age;
  } cases[] = {
      // Prop 10+7+3 = 20, +4 = 24, x1.2 = 28.8; DES 40+33+12 = 85, +17 = 102, x1.1 = 112.2;
      // age 5+3+2 = 10, +2 = 12.
      {"three tagged, one not",
       {{"A.TXT", true, 10, 40, 5}, {"B.TXT", false, 500, 900, 99}, {"C.TXT", true, 7, 33, 3},
        {"D.TXT", true, 3, 12, 2}},
       3, "24", "28", "102", "112", "12"},
      {"estimates of 0", {{"A.TXT", true, 0, 0}, {"B.TXT", true, 0, 0}}, 2, "0", "0", "0", "0", "0"},
      // 4 + 0 (a fifth of 4 is 0); 4.8 and 4.4 truncated.
      {"one small file", {{"A.TXT", true, 4, 4, 4}}, 1, "4", "4", "4", "4", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list(c.files);
    EXPECT_EQ(count_tagged(), c.tagged);
    shots().clear();
    keys({kKeyF1, 'y'});
    EXPECT_EQ(confirm_batch(), 1);
    ASSERT_EQ(shots().size(), 1u);
    const std::string shown = shot_screen(0);
    const std::string t = "Total encryption/decryption time for ";
    for (const std::string& line :
         {std::string("► Multiple File Operation ◄"), "You have tagged " + std::to_string(c.tagged) + " file(s).",
          t + "Prop:  " + c.prop + " sec", t + "Prop+:  " + c.prop_plus + " sec", t + "DES:  " + c.des + " sec",
          t + "DES+CBC:  " + c.des_cbc + " sec", t + "age:  " + c.age + " sec",
          std::string("OK to encrypt/decrypt them in a batch mode")})
      EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    EXPECT_EQ(shots()[0].help.count, 1);
    EXPECT_EQ(shots()[0].help.locations[0], 352);
  }
  keys({'n'});
  EXPECT_EQ(confirm_batch(), 0);
  keys({kKeyEsc});
  EXPECT_EQ(confirm_batch(), 0);
}

// Two files with one base name get .~00 and .~01; an untagged one is left
// alone; decrypting the two into another directory brings back both, and
// with the wipe set each source is gone once its run is done.
TEST_F(BatchTest, EncryptsTaggedFilesAndDecryptsThemBack) {
  const std::string doc = pattern(7000, 1), txt = pattern(3000, 2);
  for (char wipe : {'N', 'Y'}) {
    SCOPED_TRACE(wipe);
    for (const auto& name : names()) std::filesystem::remove_all(host(name));
    put("REPORT.DOC", doc);
    put("REPORT.TXT", txt);
    put("NOTES.TXT", "not tagged");
    std::filesystem::create_directory(host("OUT"));
    operation_state.wipe_after_encrypt = operation_state.wipe_after_decrypt = wipe;
    screen.forget();

    list({{"REPORT.DOC"}, {"NOTES.TXT", false}, {"REPORT.TXT"}});
    keys({kKeyF10});
    EXPECT_EQ(encrypt_tagged(file_list.first_directory), 1);
    EXPECT_TRUE(screen.script_empty());
    std::set<std::string> expected = {"NOTES.TXT", "OUT", "REPORT.~00", "REPORT.~01"};
    if (wipe == 'N') expected.insert({"REPORT.DOC", "REPORT.TXT"});
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(status_lines("► Encrypt Status ◄"),
              (std::vector<std::string>{" Encrypting file 1 of 2", " Encrypting file 2 of 2"}));

    std::strcpy(operation_state.decrypt_dest_dir, "C:\\OUT");
    list({{"REPORT.~00"}, {"REPORT.~01"}});
    keys({kKeyF10});
    EXPECT_EQ(decrypt_tagged(file_list.first_directory), 1);
    EXPECT_TRUE(slurp("OUT/REPORT.DOC") == doc);
    EXPECT_TRUE(slurp("OUT/REPORT.TXT") == txt);
    EXPECT_EQ(std::filesystem::exists(host("REPORT.~00")), wipe == 'N');
    EXPECT_EQ(std::filesystem::exists(host("REPORT.~01")), wipe == 'N');
    EXPECT_EQ(status_lines("► Decrypt Status ◄"),
              (std::vector<std::string>{" Decrypting file 1 of 2", " Decrypting file 2 of 2"}));
  }
}

// A tagged file gone since it was listed stops the batch at that file with
// the file-not-found box; the files before it stay done.  Decryption asks
// for its settings before it looks for the first file, encryption after.
TEST_F(BatchTest, MissingTaggedFileStopsTheBatchThere) {
  struct Case {
    const char* what;
    char mode;
    const char* gone;
    std::vector<KeyCode> keys;
    std::set<std::string> left;
  } cases[] = {
      {"encrypt, first gone", 'E', "A.TXT", {kKeyF1, kKeyEnter}, {"B.TXT", "C.TXT"}},
      {"encrypt, second gone", 'E', "B.TXT", {kKeyF10, kKeyF1, kKeyEnter}, {"A.TXT", "A.~00", "C.TXT"}},
      {"decrypt, first gone", 'D', "A.TXT", {kKeyF10, kKeyF1, kKeyEnter}, {"B.TXT", "C.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : names()) std::filesystem::remove_all(host(name));
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) put(n, pattern(100));
    list({{"A.TXT"}, {"B.TXT"}, {"C.TXT"}});
    std::filesystem::remove(host(c.gone));
    shots().clear();
    keys(c.keys);
    EXPECT_EQ(c.mode == 'E' ? encrypt_tagged(3) : decrypt_tagged(3), 0);
    EXPECT_TRUE(screen.script_empty());
    EXPECT_EQ(names(), c.left);
    EXPECT_TRUE(any_shot_shows("Couldn't find: C:\\" + std::string(c.gone)));
  }
}

TEST_F(BatchTest, EscOnTheFormTouchesNothing) {
  put("A.TXT", "aaaaa");
  put("B.~00", "bbbbb");
  operation_state.wipe_after_encrypt = operation_state.wipe_after_decrypt = 'Y';
  const std::set<std::string> before = names();
  list({{"A.TXT"}});
  keys({kKeyEsc});
  EXPECT_EQ(encrypt_tagged(1), 0);
  list({{"B.~00"}});
  keys({kKeyEsc});
  EXPECT_EQ(decrypt_tagged(1), 0);
  EXPECT_TRUE(screen.script_empty());
  EXPECT_EQ(names(), before);
  EXPECT_EQ(slurp("A.TXT"), "aaaaa");
  EXPECT_LT(screen.last_with("Status"), 0);
}

// A full disk in the middle of the second file: the engine's box, the first
// file's output whole, nothing of the second or third.
TEST_F(BatchTest, FullDiskStopsTheBatchAndKeepsWhatIsDone) {
  for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) put(n, pattern(3000));
  list({{"A.TXT"}, {"B.TXT"}, {"C.TXT"}});
  // A small file is written as its header and one body write: the fourth
  // write is the second file's body.
  io_fault_arm(IoFault::write, 4, ENOSPC);
  keys({kKeyF10, kKeyF1, kKeyEnter});
  EXPECT_EQ(encrypt_tagged(3), 0);
  EXPECT_TRUE(screen.script_empty());
  EXPECT_TRUE(any_shot_shows("Couldn't Write File"));
  EXPECT_TRUE(any_shot_shows("File Name: C:\\B.~00"));
  EXPECT_EQ(names(), (std::set<std::string>{"A.TXT", "A.~00", "B.TXT", "C.TXT"}));
  EXPECT_EQ(std::filesystem::file_size(host("A.~00")), encrypted_file_size(3000));
}

// A wipe that fails (here: the source is read-only) stops the batch after
// that file's run.
TEST_F(BatchTest, FailedWipeStopsTheBatch) {
  put("A.TXT", "first");
  put("B.TXT", "second");
  ::chmod(host("A.TXT").c_str(), 0444);
  operation_state.wipe_after_encrypt = 'Y';
  list({{"A.TXT"}, {"B.TXT"}});
  keys({kKeyF10});
  EXPECT_EQ(encrypt_tagged(2), 0);
  EXPECT_TRUE(screen.script_empty());
  EXPECT_EQ(names(), (std::set<std::string>{"A.TXT", "A.~00", "B.TXT"}));
  EXPECT_EQ(slurp("A.TXT"), "first");
  EXPECT_GE(screen.last_with("File does not exist or is read only."), 0);
}

// Three long-named files that show under aliases, two of them tagged, in a
// batch with wipe Y: exactly those two are encrypted and wiped, the untagged
// one stays byte for byte, and the outputs decrypt to the tagged files under
// their real names.
TEST_F(BatchTest, TaggedLongNamedFilesAreTheOnesEncryptedAndWiped) {
  const std::vector<std::string> all = {"quarterly a.xls", "quarterly b.xls", "quarterly c.xls"};
  for (size_t i = 0; i < all.size(); ++i) put(all[i], pattern(3000 + i, unsigned(i + 1)));
  operation_state.wipe_after_encrypt = 'Y';
  encrypt_all_but("quarterly b.xls", 3);
  const auto output = [](const std::string& host) {
    const std::string alias = dos_alias(host);
    return alias.substr(0, alias.find('.')) + ".~00";
  };
  EXPECT_EQ(names(), (std::set<std::string>{"quarterly b.xls", output(all[0]), output(all[2])}));
  EXPECT_EQ(slurp("quarterly b.xls"), pattern(3001, 2));

  decrypt_into_out();
  read_directory("C:", "\\", "*", ".~*");
  ASSERT_EQ(file_list.first_directory, 2);
  for (int i = 0; i < 2; ++i) file_list.entries[i].tagged = 1;
  keys({kKeyF10});
  EXPECT_EQ(decrypt_tagged(file_list.first_directory), 1);
  EXPECT_EQ(slurp("OUT/quarterly a.xls"), pattern(3000, 1));
  EXPECT_EQ(slurp("OUT/quarterly c.xls"), pattern(3002, 3));
}

// A batch at level 4: each tagged file becomes its real name and .age; the
// decrypt listing shows those (under their aliases) beside the files its
// mask finds, and a batch decrypts them back under their real names.
TEST_F(BatchTest, ALevel4BatchAndTheDecryptListingOfAgeFiles) {
  const std::vector<std::string> all = {"quarterly a.xls", "quarterly b.xls"};
  for (size_t i = 0; i < all.size(); ++i) put(all[i], pattern(70000 + i, unsigned(i + 1)));
  put("NOTES.TXT", "not tagged");
  operation_state.encrypt_level = kLevelAge;
  encrypt_all_but("NOTES.TXT", 3);
  EXPECT_EQ(names(), (std::set<std::string>{"NOTES.TXT", all[0], all[1], all[0] + ".age", all[1] + ".age"}));

  put("OLD.~00", "listed by the mask");
  read_directory("C:", "\\", "*", ".~*");
  ASSERT_EQ(file_list.first_directory, 1);
  read_directory("C:", "\\", "*", ".~*", true);
  ASSERT_EQ(file_list.first_directory, 3);
  std::set<std::string> listed, shown;
  for (int i = 0; i < 3; ++i) {
    listed.insert(file_list.entries[i].file.host_name());
    shown.insert(rtrim(std::string(file_list.entries[i].line, 12)));
  }
  EXPECT_EQ(listed, (std::set<std::string>{"OLD.~00", all[0] + ".age", all[1] + ".age"}));
  // The long names show under their aliases, as every long name does.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.count("OLD.~00"), 1u);
  for (const std::string& name : shown) EXPECT_TRUE(name == "OLD.~00" || name.ends_with(".AGE")) << name;

  decrypt_into_out();
  tag_all_but("OLD.~00");
  keys({kKeyF10});
  EXPECT_EQ(decrypt_tagged(file_list.first_directory), 1);
  EXPECT_TRUE(slurp("OUT/quarterly a.xls") == pattern(70000, 1));
  EXPECT_TRUE(slurp("OUT/quarterly b.xls") == pattern(70001, 2));
}

// A level 4 batch with wiping on, both ways: each tagged source is wiped
// once its .age file is whole, each .age file once its file is back; the
// files not tagged stay.
TEST_F(BatchTest, ALevel4BatchWipesEachSourceOnceItsOutputIsWhole) {
  const std::vector<std::string> all = {"quarterly a.xls", "quarterly b.xls"};
  for (size_t i = 0; i < all.size(); ++i) put(all[i], pattern(70000 + i, unsigned(i + 1)));
  put("NOTES.TXT", "not tagged");
  operation_state.encrypt_level = kLevelAge;
  operation_state.wipe_after_encrypt = operation_state.wipe_after_decrypt = 'Y';
  encrypt_all_but("NOTES.TXT", 3);
  EXPECT_EQ(names(), (std::set<std::string>{"NOTES.TXT", all[0] + ".age", all[1] + ".age"}));

  decrypt_into_out();
  read_directory("C:", "\\", "*", ".~*", true);
  ASSERT_EQ(file_list.first_directory, 2);
  for (int i = 0; i < 2; ++i) file_list.entries[i].tagged = 1;
  keys({kKeyF10});
  EXPECT_EQ(decrypt_tagged(file_list.first_directory), 1);
  EXPECT_EQ(names(), (std::set<std::string>{"NOTES.TXT", "OUT"}));
  EXPECT_TRUE(slurp("OUT/quarterly a.xls") == pattern(70000, 1));
  EXPECT_TRUE(slurp("OUT/quarterly b.xls") == pattern(70001, 2));
}

// Two encryptions of one file decrypted in one batch, "Automatically erase"
// Y: the second would replace what the first just wrote, so it is asked
// about; Esc there stops the batch and the first output stays.
TEST_F(BatchTest, ABatchNeverReplacesItsOwnOutputUnasked) {
  put("REPORT.TXT", pattern(4000, 1));
  ASSERT_EQ(encrypt("REPORT.TXT", "REPORT.~00"), 1);
  put("REPORT.TXT", pattern(4000, 2));
  ASSERT_EQ(encrypt("REPORT.TXT", "REPORT.~01"), 1);
  std::filesystem::create_directory(host("OUT"));
  std::strcpy(operation_state.decrypt_dest_dir, "C:\\OUT");
  operation_state.auto_erase_destination = 'Y';
  list({{"REPORT.~00"}, {"REPORT.~01"}});
  shots().clear();
  keys({kKeyF10, kKeyF1, kKeyEsc, kKeyF1, kKeyEnter});
  EXPECT_EQ(decrypt_tagged(file_list.first_directory), 0);
  EXPECT_TRUE(screen.script_empty());
  EXPECT_TRUE(any_shot_shows("OK to erase C:\\OUT\\REPORT.TXT (Y/N)?"));
  EXPECT_EQ(slurp("OUT/REPORT.TXT"), pattern(4000, 1));

  // Outside a batch the setting holds: the same file replaced unasked.
  operation_state.mode = 'D';
  std::strcpy(operation_state.decrypt_source_name, "REPORT.~01");
  EXPECT_EQ(run_file_operation(), 1);
  EXPECT_EQ(slurp("OUT/REPORT.TXT"), pattern(4000, 2));
}

// A tagged file whose stored name is another tagged file's never replaces
// it, even with "Automatically erase" Y: the question is asked with Y
// refused, and the other file is still there to be read.
TEST_F(BatchTest, ABatchNeverReplacesAFileItReads) {
  put("REPORT.TXT", pattern(4000, 3));
  ASSERT_EQ(encrypt("REPORT.TXT", "B.~00"), 1);
  const std::string b = slurp("B.~00");
  {
    put("SOURCE", pattern(3000, 4));
    const int in = ::open(host("SOURCE").c_str(), O_RDONLY);
    const int out = ::open(host("A.~00").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EncryptParams p;
    p.level = kLevelProp;
    p.source_name = "B.~00";  // A's plaintext would be named B.~00
    p.key = operation_state.key;
    ASSERT_EQ(encrypt_stream(in, out, p), StreamStatus::ok);
    ::close(in);
    ::close(out);
  }
  std::strcpy(operation_state.decrypt_dest_dir, "C:\\");
  operation_state.auto_erase_destination = 'Y';
  list({{"A.~00"}, {"B.~00"}});
  shots().clear();
  keys({kKeyF10, kKeyF1, 'y', kKeyF1, kKeyEsc, kKeyF1, kKeyEnter});
  EXPECT_EQ(decrypt_tagged(file_list.first_directory), 0);
  EXPECT_TRUE(screen.script_empty());
  EXPECT_TRUE(any_shot_shows("OK to erase C:\\B.~00 (Y/N)?"));
  // The Y refused says why, in the question's window.
  EXPECT_TRUE(any_shot_shows("This run reads that file: not erased.  N gives another name, Esc stops."));
  EXPECT_GE(screen.bells(), 1);
  EXPECT_EQ(slurp("B.~00"), b);
}

}  // namespace
}  // namespace krf
