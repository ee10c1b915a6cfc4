// Level 4: krf's key as an age passphrase, the output named after the
// source's real name, and age files among those decrypted.
#include <gmock/gmock.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cipher/age_keys.hpp"
#include "engine/engine.hpp"
#include "filerun/file_job.hpp"
#include "platform/dos_chosen.hpp"
#include "platform/dos_names.hpp"
#include "tests/engine/engine_fixture.hpp"

namespace krf {
namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A face that answers nothing: runs made here, outside krf's window.
struct QuietFace : JobFace {
  bool go_on(Damage, const JobProgress&) override { return false; }
  OverwriteReply output_exists(JobOutput&) override { return OverwriteReply::stop; }
};

class AgeLevelTest : public EngineTest {};

// A long-named file at level 4 becomes its real name and .age in the
// destination directory, whatever the form's destination name; the window
// names the output; decrypting gives the file back under its real name.
// The key as typed in code page 437 is the passphrase in UTF-8.
TEST_F(AgeLevelTest, ALongNamedFileGoesToItsRealNameDotAgeAndComesBack) {
  const std::string plain = pattern(200000, 3);
  put("quarterly report.xls", plain);
  std::strcpy(operation_state.key, "Cl\x82 secr\x8Ate");  // "Clé secrète"
  const std::string alias = dos_alias("quarterly report.xls");
  ASSERT_EQ(encrypt(alias.c_str(), "QUARTER.~00", kLevelAge), 1);
  EXPECT_EQ(names(), (std::set<std::string>{"quarterly report.xls", "quarterly report.xls.age"}));
  EXPECT_EQ(slurp("quarterly report.xls.age").rfind("age-encryption.org/v1\n", 0), 0u);
  EXPECT_GE(screen.last_with("╚═ Destination: quarterly report.xls.age ═"), 0);
  const std::string age_alias = dos_alias("quarterly report.xls.age");
  EXPECT_GE(screen.last_with(" Destination: C:\\" + age_alias), 0);
  EXPECT_GE(screen.last_with("*** Operation successful! ***"), 0);
  // Counted in age's chunks of 64 KiB.
  EXPECT_GE(screen.last_with(" File blocks: 4  (200000 bytes)"), 0);
  EXPECT_GE(screen.last_with(" On block: 4    Block size: 65536 "), 0);

  // Read back by the file run itself with the passphrase in UTF-8.
  {
    std::filesystem::create_directory(host("CHECK"));
    JobRequest rq;
    rq.encrypting = false;
    rq.source_path = host("quarterly report.xls.age");
    rq.out_dir = host("CHECK");
    const std::string utf8 = "Cl\xC3\xA9 secr\xC3\xA8te";
    rq.set_passphrase(utf8.data(), utf8.size());
    QuietFace face;
    const JobResult r = run_file(rq, face);
    ASSERT_TRUE(r.ok()) << int(r.failure);
    EXPECT_EQ(slurp("CHECK/quarterly report.xls"), plain);
    std::filesystem::remove_all(host("CHECK"));
  }

  std::filesystem::remove(host("quarterly report.xls"));
  screen.forget();
  ASSERT_EQ(decrypt(age_alias.c_str()), 1);
  EXPECT_GE(screen.last_with("╚═ Destination: quarterly report.xls ═"), 0);
  EXPECT_GE(screen.last_with(" File blocks: 4  ("), 0);
  EXPECT_TRUE(slurp("quarterly report.xls") == plain);
}

// Another key is refused before anything is written, in the same words as
// for krf's own files.
TEST_F(AgeLevelTest, AnotherKeyIsRefusedBeforeAnythingIsWritten) {
  put("NOTES.TXT", pattern(5000, 4));
  ASSERT_EQ(encrypt("NOTES.TXT", "NOTES.~00", kLevelAge), 1);
  std::filesystem::remove(host("NOTES.TXT"));
  const std::string alias = dos_alias("NOTES.TXT.age");
  const std::set<std::string> before = names();
  std::strcpy(operation_state.key, "Secret key 2");
  shots().clear();
  screen.queue_keys({kKeyF1, 'x'});
  EXPECT_EQ(decrypt(alias.c_str()), 0);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(rtrim(shot_text(0, 7, 5, 70)), " Decrypting header from file using your key.");
  EXPECT_EQ(rtrim(shot_text(0, 8, 5, 70)), " Deriving the file key from your key (this takes a moment).");
  EXPECT_EQ(rtrim(shot_text(0, 9, 5, 70)), " Not the same key as used to encrypt the file or");
  EXPECT_EQ(rtrim(shot_text(0, 10, 5, 70)), " file not encrypted!  Aborting decryption operation!");
  EXPECT_EQ(names(), before);
}

// A file encrypted to X25519 recipients has no key krf could take: the
// window says which command decrypts it.
TEST_F(AgeLevelTest, AFileForX25519RecipientsIsReferredToTheCommandLine) {
  put("DATA.BIN", pattern(3000, 5));
  {
    age::X25519Identity id;
    age::X25519Recipient to;
    ASSERT_TRUE(age::generate_identity(id));
    ASSERT_TRUE(age::recipient_of(id, to));
    JobRequest rq;
    rq.level = kLevelAge;
    rq.source_path = host("DATA.BIN");
    rq.source_name = "DATA.BIN";
    rq.out_dir = root();
    rq.recipients.push_back(to);
    QuietFace face;
    ASSERT_TRUE(run_file(rq, face).ok());
  }
  std::filesystem::remove(host("DATA.BIN"));
  const std::set<std::string> before = names();
  shots().clear();
  screen.queue_keys({kKeyF1, 'x'});
  EXPECT_EQ(decrypt(dos_alias("DATA.BIN.age").c_str()), 0);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(rtrim(shot_text(0, 8, 5, 70)), " This file is encrypted to X25519 recipients, not with a key!  To");
  EXPECT_EQ(rtrim(shot_text(0, 9, 5, 70)), " decrypt it, use:  krypsafe decrypt --identity KEYFILE FILE");
  EXPECT_EQ(names(), before);
}

// A chunk that does not verify ends the run with nothing kept and no
// question about going on.
TEST_F(AgeLevelTest, ADamagedAgeFileIsRefusedWithNothingKept) {
  put("LOG.TXT", pattern(150000, 6));
  ASSERT_EQ(encrypt("LOG.TXT", "LOG.~00", kLevelAge), 1);
  std::filesystem::remove(host("LOG.TXT"));
  std::string sealed = slurp("LOG.TXT.age");
  sealed[sealed.size() - 70000] ^= 0x01;
  put("LOG.TXT.age", sealed);
  const std::set<std::string> before = names();
  screen.forget();
  screen.queue_keys({'x'});
  EXPECT_EQ(decrypt(dos_alias("LOG.TXT.age").c_str()), 0);
  EXPECT_GE(screen.last_with(" File is not the same as when it was encrypted: a block of it does"), 0);
  EXPECT_LT(screen.last_with("Proceed anyways"), 0);
  EXPECT_EQ(names(), before);
}

// The progress window of level 4 and its abandon question, both ways: N
// goes on, Y leaves nothing behind; the estimate comes from level 4's own
// rate.
TEST_F(AgeLevelTest, AbandonedBothWaysNoGoesOnYesLeavesNothing) {
  constexpr size_t kSize = 5 * 1024 * 1024;
  operation_state.prop_rate = 1000;
  operation_state.des_rate = 100;
  operation_state.age_rate = 50000;  // 5 MiB: trunc(5242880 / 50000) + 4 = 108 seconds
  put("REPORT.DOC", pattern(kSize, 7));
  auto abandon_script = [&] {
    screen.queue_keys({'x'});
    screen.queue_pause_ticks(1);
    screen.queue_keys({kKeyF1, 'N', 'z'});
    screen.queue_pause_ticks(1);
    screen.queue_keys({kKeyF1, 'Y'});
  };
  abandon_script();
  EXPECT_EQ(encrypt("REPORT.DOC", "REPORT.~00", kLevelAge), 0);
  EXPECT_TRUE(screen.script_empty());
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_THAT(shot_screen(0), ::testing::HasSubstr("OK to abandon encryption/decryption (Y/N)? "));
  EXPECT_THAT(shot_screen(1), ::testing::HasSubstr("OK to abandon encryption/decryption (Y/N)? "));
  EXPECT_GE(screen.last_with("Estimated time: 108 seconds"), 0);
  EXPECT_EQ(names(), std::set<std::string>{"REPORT.DOC"});

  ASSERT_EQ(encrypt("REPORT.DOC", "REPORT.~00", kLevelAge), 1);
  std::filesystem::remove(host("REPORT.DOC"));
  const std::set<std::string> before = names();
  shots().clear();
  screen.forget();
  abandon_script();
  EXPECT_EQ(decrypt(dos_alias("REPORT.DOC.age").c_str()), 0);
  EXPECT_TRUE(screen.script_empty());
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_THAT(shot_screen(1), ::testing::HasSubstr("OK to abandon encryption/decryption (Y/N)? "));
  EXPECT_GE(screen.last_with("Estimated time: 108 seconds"), 0);  // the .age file, a little longer
  EXPECT_EQ(names(), before);
}

// An existing output at level 4, both ways: replaced at once with
// "Automatically erase" Y, after a yes otherwise, and kept when the question
// is left with Esc.
TEST_F(AgeLevelTest, AnExistingOutputIsReplacedOnlyWhenAgreed) {
  const std::string data = pattern(70000, 8);
  const struct {
    char auto_erase;
    std::vector<KeyCode> keys;
    bool replaced;
  } cases[] = {
      {'Y', {}, true},
      {'N', {'y'}, true},
      {'N', {kKeyEsc, kKeyF1, 'x'}, false},
  };
  for (bool encrypting : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(encrypting ? "encrypting" : "decrypting") + ", auto-erase " + c.auto_erase +
                   (c.replaced ? ", replaced" : ", kept"));
      for (const auto& n : names()) std::filesystem::remove(host(n));
      put("PLAN.TXT", data);
      if (!encrypting) {
        ASSERT_EQ(encrypt("PLAN.TXT", "PLAN.~00", kLevelAge), 1);
        put("PLAN.TXT", "OLD");
      } else {
        put("PLAN.TXT.age", "OLD");
      }
      const std::string output = encrypting ? "PLAN.TXT.age" : "PLAN.TXT";
      operation_state.auto_erase_destination = c.auto_erase;
      shots().clear();
      for (KeyCode k : c.keys) screen.queue_key(k);
      const int result = encrypting ? encrypt("PLAN.TXT", "PLAN.~00", kLevelAge)
                                    : decrypt(dos_alias("PLAN.TXT.age").c_str());
      EXPECT_EQ(result, c.replaced ? 1 : 0);
      EXPECT_TRUE(screen.script_empty());
      if (!c.replaced) {
        EXPECT_EQ(slurp(output), "OLD");
      } else if (encrypting) {
        EXPECT_EQ(slurp(output).rfind("age-encryption.org/v1\n", 0), 0u);
      } else {
        EXPECT_TRUE(slurp(output) == data);
      }
      for (const auto& n : names()) EXPECT_NE(n.rfind(".krf-", 0), 0u) << n;
    }
  }
}

// A level 4 file keeps its name when it is encrypted again: a file chosen
// under that name before, which this program has since replaced on the
// user's yes, is no longer there, and the name is taken as what it names
// now -- the new file.  A file replaced by someone else is still refused.
TEST_F(AgeLevelTest, AChosenFileThisProgramReplacedIsTakenAsItsNameNamesIt) {
  put("PLAN.TXT", pattern(9000, 9));
  ASSERT_EQ(encrypt("PLAN.TXT", "PLAN.~00", kLevelAge), 1);
  const std::string alias = dos_alias("PLAN.TXT.age");
  ASSERT_EQ(dos_choose("C:\\" + alias, operation_state.decrypt_source), DosErr::ok);
  put("PLAN.TXT", pattern(9000, 10));
  operation_state.auto_erase_destination = 'Y';
  ASSERT_EQ(encrypt("PLAN.TXT", "PLAN.~00", kLevelAge), 1);
  std::filesystem::create_directory(host("OUT"));
  std::strcpy(operation_state.decrypt_dest_dir, "C:\\OUT");
  EXPECT_EQ(decrypt(alias.c_str()), 1);
  EXPECT_TRUE(slurp("OUT/PLAN.TXT") == pattern(9000, 10));

  // Chosen again, then replaced from outside: refused, nothing written.
  ASSERT_EQ(dos_choose("C:\\" + alias, operation_state.decrypt_source), DosErr::ok);
  put("COPY.AGE", slurp("PLAN.TXT.age"));  // a file of its own, then under the name
  std::filesystem::rename(host("COPY.AGE"), host("PLAN.TXT.age"));
  std::filesystem::remove(host("OUT/PLAN.TXT"));
  screen.forget();
  screen.queue_keys({'x'});
  EXPECT_EQ(decrypt(alias.c_str()), 0);
  EXPECT_GE(screen.last_with("Couldn't find: C:\\" + alias), 0);
  EXPECT_TRUE(std::filesystem::is_empty(host("OUT")));
}

}  // namespace
}  // namespace krf
