#include "engine/setup_forms.hpp"

#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/operation_state.hpp"
#include "platform/dos_drives.hpp"
#include "tests/support/form_fixture.hpp"
#include "tests/support/temp_drive.hpp"

namespace krf {
namespace {

// The forms cover the screen; a field at interior row r, column c is at
// screen row r + 1, column c + 1.  Fields of the single-file encrypt form:
constexpr int kWipeRow = 2, kWipeColumn = 8, kLevelColumn = 41;
constexpr int kKeyRow = 11, kDestNameRow = 17, kFieldColumn = 8;

// A temporary host directory as drive C:, every working directory C:\.
class SetupFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    for (char* dir : {operation_state.encrypt_source_dir, operation_state.encrypt_dest_dir,
                      operation_state.decrypt_source_dir, operation_state.decrypt_dest_dir})
      std::strcpy(dir, "C:\\");
  }
  void touch(const std::string& rel) const { drive.write(rel, "x"); }
  void type(const std::string& text) {
    std::vector<KeyCode> keys;
    for (char c : text) keys.push_back(KeyCode(uint8_t(c)));
    queue(keys);
  }

  test::TempDrive drive{"krf_forms"};
};

bool ten_letters(const std::string& key) {
  if (key.size() != size_t(kRandomKeyLength)) return false;
  for (char c : key)
    if (!std::isalpha(uint8_t(c))) return false;
  return true;
}

TEST_F(SetupFormTest, EncryptSingleLayoutAndTheUniqueNameAtOnce) {
  touch("REPORT.~00");
  std::strcpy(operation_state.key, "secret");
  std::strcpy(operation_state.encrypt_source_name, "REPORT.DOC");
  operation_state.encrypt_level = 3;
  fill_background();
  const auto before = cells();
  // With a key the form starts on the destination name.
  queue({kKeyF1, kKeyEsc});
  EXPECT_EQ(encrypt_single_setup(), 0);
  EXPECT_STREQ(operation_state.encrypt_dest_name, "REPORT.~01");
  EXPECT_EQ(cells(), before);

  ASSERT_EQ(shots().size(), 1u);
  const std::string screen = shot_screen(0);
  EXPECT_TRUE(shot_shows(0, "═► Encrypt Single File Setup ◄═")) << screen;
  EXPECT_EQ(shot_text(0, 1, 1, 78), " Wipe source file (Y=yes N=no)?  Level (0=Prop 1=DES 2=Prop+ 3=DES+CBC 4=age)?");
  EXPECT_EQ(shot_text(0, kWipeRow, 1, 42), "   --> N                            --> 3 ");
  EXPECT_EQ(shot_text(0, kKeyRow, kFieldColumn, 7), "secret ");
  EXPECT_EQ(shot_text(0, kDestNameRow, 1, 78),
            "   --> REPORT.~01▬▬              (Will automatically update to a unique name!)");
  EXPECT_EQ(shot_text(0, 18, 1, 61), "                     (Automatically generated in batch mode!)");
  EXPECT_EQ(shot_text(0, 19, 1, 12), " Directions:");
  EXPECT_EQ(shot_text(0, 23, 15, 60), "* Press Ctrl+K to generate and substitue a new random key. *");
  EXPECT_EQ(shots()[0].help.count, 3);
  EXPECT_EQ(shots()[0].help.locations[0], 45);
}

TEST_F(SetupFormTest, OtherFormsLayout) {
  struct Case {
    const char* what;
    int (*form)();
    std::vector<std::pair<int, std::string>> rows;  // row, text from column 1
    uint16_t first_help;
  } cases[] = {
      {"encrypt tagged",
       &encrypt_tagged_setup,
       {{2, " Wipe source file (Y=yes N=no)?  Level (0=Prop 1=DES 2=Prop+ 3=DES+CBC 4=age)?"},
        {9, "   --> secret▬"},
        {12, "              the changes.  Press Enter on the key when done editing."},
        {22, "             ***  Do NOT walk away and possibly compromise your key!  ***"}},
       48},
      {"decrypt single",
       &decrypt_single_setup,
       {{5, "   --> N    (Recommend Y if you are decrypting multiple files at once!)"},
        {16, " Which encrypted file would you like to decrypt?"},
        {22, "              ***  Do NOT walk away and possibly compromise your key!  ***"}},
       40},
      {"decrypt tagged",
       &decrypt_tagged_setup,
       {{4, " Automatically erase the destination file(s) if they exist (Y=yes N=no)?"},
        {11, "   --> secret▬"},
        {22, "             take a while to decrypt all the tagged file(s)."}},
       43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shots().clear();
    std::strcpy(operation_state.key, "secret");
    queue({kKeyF1, kKeyEsc});
    EXPECT_EQ(c.form(), 0);
    ASSERT_EQ(shots().size(), 1u);
    const std::string screen = shot_screen(0);
    for (const auto& [r, line] : c.rows)
      EXPECT_EQ(shot_text(0, r, 1, 78).substr(0, line.size()), line) << "row " << r << "\n" << screen;
    EXPECT_EQ(shots()[0].help.locations[0], c.first_help);
  }
}

// Finishing checks the key first: Enter on the last field and F10 anywhere
// show "Key Too Short" and go back to the key field (the typed 'e' lands
// there and makes the key long enough).
TEST_F(SetupFormTest, ShortKeyIsRefusedAndTheCursorGoesToTheKey) {
  struct Case {
    const char* what;
    int (*form)();
    std::vector<KeyCode> to_finish;
  } cases[] = {
      {"encrypt, Enter on the last field", &encrypt_single_setup, {kKeyEnter}},
      {"encrypt, F10 on the first field", &encrypt_single_setup, {kKeyDown, kKeyF10}},
      {"decrypt, Enter on the last field", &decrypt_single_setup, {kKeyEnter}},
      {"encrypt tagged, F10", &encrypt_tagged_setup, {kKeyUp, kKeyF10}},
      {"decrypt tagged, Enter on the key", &decrypt_tagged_setup, {kKeyEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shots().clear();
    std::strcpy(operation_state.key, "abcd");
    std::strcpy(operation_state.encrypt_source_name, "A.TXT");
    std::strcpy(operation_state.decrypt_source_name, "A.~00");
    queue(c.to_finish);
    queue({kKeyF1, 'x', 'e', kKeyF10});
    EXPECT_EQ(c.form(), 1);
    EXPECT_STREQ(operation_state.key, "abcde");
    EXPECT_TRUE(term.script_empty());
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_shows(0, "► Key Too Short ◄")) << shot_screen(0);
  }
}

// Then the names, on the single-file forms: an empty name sends the cursor
// to its field.
TEST_F(SetupFormTest, EmptyNamesAreRefusedOnTheSingleFileForms) {
  struct Case {
    const char* what;
    int (*form)();
    const char* source;
    std::vector<KeyCode> fix;
    const char* dest;
  } cases[] = {
      // No source name: no destination name either; typing one makes both.
      {"encrypt, no source name", &encrypt_single_setup, "", {'a', '.', 'b', kKeyF10}, "A.~00"},
      // Emptying the destination name with a source name makes a new one,
      // so only an empty source leaves it empty: the source field first.
      {"decrypt, no source name", &decrypt_single_setup, "", {'a', '.', '~', '0', '1', kKeyF10}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shots().clear();
    std::strcpy(operation_state.key, "secret");
    std::strcpy(operation_state.encrypt_source_name, c.source);
    std::strcpy(operation_state.decrypt_source_name, c.source);
    operation_state.encrypt_dest_name[0] = 0;
    queue({kKeyF10, kKeyF1, 'x'});
    queue(c.fix);
    EXPECT_EQ(c.form(), 1);
    EXPECT_TRUE(term.script_empty());
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_TRUE(shot_shows(0, "► Filename Too Short ◄")) << shot_screen(0);
    if (c.dest) {
      EXPECT_STREQ(operation_state.encrypt_dest_name, c.dest);
    }
  }
  EXPECT_STREQ(operation_state.decrypt_source_name, "A.~01");
}

TEST_F(SetupFormTest, LevelAndYesNoFields) {
  struct Case {
    const char* what;
    std::vector<KeyCode> edit;  // on the level field
    int result;
    CipherLevel level;
  } cases[] = {
      {"emptied: level 0", {kKeyCtrlHome, kKeyF10}, 1, 0},
      {"a digit", {'1', kKeyF10}, 1, 1},
      {"age", {'4', kKeyF10}, 1, 4},
      {"other characters are refused", {'7', '5', 'a', kKeyF10}, 1, 2},
      {"Esc keeps the level", {kKeyCtrlHome, kKeyEsc}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::strcpy(operation_state.key, "secret");
    std::strcpy(operation_state.encrypt_source_name, "A.TXT");
    operation_state.encrypt_level = 2;
    operation_state.wipe_after_encrypt = 'N';
    // From the destination name: Down wraps to the wipe answer ('y' becomes
    // 'Y'), Enter to the level.
    queue({kKeyDown, 'y', kKeyEnter});
    queue(c.edit);
    EXPECT_EQ(encrypt_single_setup(), c.result);
    EXPECT_EQ(operation_state.encrypt_level, c.level);
    EXPECT_EQ(operation_state.wipe_after_encrypt, 'Y');
  }

  // An emptied yes/no answer keeps the setting.
  operation_state.auto_erase_destination = 'Y';
  std::strcpy(operation_state.decrypt_source_name, "A.~00");
  queue({kKeyDown, kKeyDown, kKeyCtrlHome, kKeyF10});
  EXPECT_EQ(decrypt_single_setup(), 1);
  EXPECT_EQ(operation_state.auto_erase_destination, 'Y');
}

// The destination name follows the destination directory when it changes,
// not when the same directory is entered again.
TEST_F(SetupFormTest, NewDestinationDirectoryMakesANewName) {
  touch("REPORT.~00");
  drive.make_dir("out");
  std::strcpy(operation_state.key, "secret");
  std::strcpy(operation_state.encrypt_source_name, "REPORT.DOC");
  // From the destination name up to the destination directory (3 Ups),
  // a new directory, then down to the name (Down 3): look.
  queue({kKeyUp, kKeyUp, kKeyUp, kKeyCtrlHome});
  type("c:\\out");
  queue({kKeyDown, kKeyDown, kKeyDown, kKeyF1});
  // A name of the user's own; the same directory again keeps it.
  queue({kKeyCtrlHome, 'm', 'i', 'n', 'e', kKeyUp, kKeyUp, kKeyUp, kKeyCtrlHome});
  type("C:\\OUT");
  queue({kKeyF10});
  EXPECT_EQ(encrypt_single_setup(), 1);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(shot_text(0, kDestNameRow, kFieldColumn, 10), "REPORT.~00");
  EXPECT_STREQ(operation_state.encrypt_dest_dir, "C:\\OUT");
  EXPECT_STREQ(operation_state.encrypt_dest_name, "MINE");

  // Emptying the destination name makes a new one; so does a changed source.
  queue({kKeyCtrlHome, kKeyUp, kKeyCtrlHome});
  type("memo.txt");
  queue({kKeyF10});
  EXPECT_EQ(encrypt_single_setup(), 1);
  EXPECT_STREQ(operation_state.encrypt_source_name, "MEMO.TXT");
  EXPECT_STREQ(operation_state.encrypt_dest_name, "MEMO.~00");
}

TEST_F(SetupFormTest, CtrlKGivesANewTenLetterKeyOnlyOnTheEncryptKeyField) {
  // No key: the form starts on the key field.
  queue({kKeyCtrlK, kKeyF1, kKeyCtrlK, kKeyEsc});
  EXPECT_EQ(encrypt_single_setup(), 0);
  ASSERT_EQ(shots().size(), 1u);
  std::string first = shot_text(0, kKeyRow, kFieldColumn, kRandomKeyLength);
  const std::string second = operation_state.key;
  EXPECT_TRUE(ten_letters(first)) << first;
  EXPECT_TRUE(ten_letters(second)) << second;
  EXPECT_NE(first, second);
  EXPECT_EQ(shot_text(0, kKeyRow, kFieldColumn + kRandomKeyLength, 1), "▬");

  struct Case {
    const char* what;
    int (*form)();
    std::vector<KeyCode> keys;
  } cases[] = {
      {"encrypt, source name field", &encrypt_single_setup, {kKeyUp, kKeyCtrlK, kKeyF10}},
      {"decrypt, key field", &decrypt_single_setup, {kKeyUp, kKeyCtrlK, kKeyF10}},
      {"encrypt tagged, key field", &encrypt_tagged_setup, {kKeyCtrlK, kKeyF10}},
      {"decrypt tagged, key field", &decrypt_tagged_setup, {kKeyCtrlK, kKeyF10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::strcpy(operation_state.key, "Mine5");
    std::strcpy(operation_state.encrypt_source_name, "A.TXT");
    std::strcpy(operation_state.decrypt_source_name, "A.~00");
    queue(c.keys);
    EXPECT_EQ(c.form(), 1);
    EXPECT_STREQ(operation_state.key, "Mine5");
  }
}

TEST_F(SetupFormTest, KeyIsTrimmedAndKeepsItsCase) {
  std::strcpy(operation_state.encrypt_source_name, "A.TXT");
  type("  My Key  ");
  queue({kKeyF10});
  EXPECT_EQ(encrypt_single_setup(), 1);
  EXPECT_STREQ(operation_state.key, "My Key");
}

TEST_F(SetupFormTest, UpFromTheFirstField) {
  std::strcpy(operation_state.key, "secret");
  std::strcpy(operation_state.encrypt_source_name, "A.TXT");
  std::strcpy(operation_state.decrypt_source_name, "A.~00");
  // Decrypt: from the name (start) Down wraps to the first field; Up from
  // there goes to the key, not the name.
  queue({kKeyDown, kKeyUp, 'Z', kKeyF10});
  EXPECT_EQ(decrypt_single_setup(), 1);
  EXPECT_STREQ(operation_state.key, "secretZ");
  EXPECT_STREQ(operation_state.decrypt_source_name, "A.~00");
  // Encrypt: Up from the first field goes to the destination name.
  queue({kKeyDown, kKeyUp, kKeyBackspace, 'X', kKeyF10});
  EXPECT_EQ(encrypt_single_setup(), 1);
  EXPECT_STREQ(operation_state.encrypt_dest_name, "A.~0X");
}

// The directories of the single-file decrypt form are trimmed and keep the
// case typed; the other directory fields are trimmed and up-cased.
TEST_F(SetupFormTest, DirectoriesAreTrimmedAndUpCasedAsEachFormSays) {
  struct Case {
    const char* what;
    int (*form)();
    int ups;  // from the starting field to the directory
    char* dir;
    const char* stored;
  } cases[] = {
      {"decrypt single, source directory", &decrypt_single_setup, 3, operation_state.decrypt_source_dir, "c:\\In\\Box"},
      {"decrypt single, destination directory", &decrypt_single_setup, 2, operation_state.decrypt_dest_dir,
       "c:\\In\\Box"},
      {"decrypt tagged, destination directory", &decrypt_tagged_setup, 1, operation_state.decrypt_dest_dir,
       "C:\\IN\\BOX"},
      {"encrypt single, source directory", &encrypt_single_setup, 4, operation_state.encrypt_source_dir,
       "C:\\IN\\BOX"},
      {"encrypt tagged, destination directory", &encrypt_tagged_setup, 1, operation_state.encrypt_dest_dir,
       "C:\\IN\\BOX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::strcpy(operation_state.key, "secret");
    std::strcpy(operation_state.encrypt_source_name, "A.TXT");
    std::strcpy(operation_state.decrypt_source_name, "A.~00");
    // A setting with blanks around it, as a configuration may hold it,
    // offered in the field and taken as it is.
    std::strcpy(c.dir, "  c:\\In\\Box  ");
    std::vector<KeyCode> keys(size_t(c.ups), kKeyUp);
    keys.push_back(kKeyF10);
    queue(keys);
    EXPECT_EQ(c.form(), 1);
    EXPECT_STREQ(c.dir, c.stored);
  }
}

TEST(RandomKey, LettersFromTheSystemsSource) {
  char a[kRandomKeyLength + 1] = {}, b[kRandomKeyLength + 1] = {};
  ASSERT_TRUE(make_random_key(a, kRandomKeyLength));
  ASSERT_TRUE(make_random_key(b, kRandomKeyLength));
  EXPECT_TRUE(ten_letters(a));
  EXPECT_TRUE(ten_letters(b));
  EXPECT_STRNE(a, b);
  char too_long[64] = "unchanged";
  EXPECT_FALSE(make_random_key(too_long, 50));
  EXPECT_STREQ(too_long, "unchanged");
}

}  // namespace
}  // namespace krf
