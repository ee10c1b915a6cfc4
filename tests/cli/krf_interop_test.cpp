// krf and krypsafe read each other's files: krf's own engine (on the headless
// screen, as the directory browser and the forms run it) and the built
// krypsafe program on the same directory.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_names.hpp"
#include "tests/engine/engine_fixture.hpp"
#include "tests/support/child_run.hpp"

namespace krf {
namespace {

using ::testing::HasSubstr;

// Runs krypsafe in the drive's root with the key on descriptor 3, in a
// session of its own (no terminal to ask on).  The exit status, and what it
// said on standard error.
int krypsafe(const std::string& cwd, const std::string& key, const std::vector<std::string>& args,
             std::string* said = nullptr) {
  const std::string key_file = cwd + "/../krypsafe_key_" + std::to_string(::getpid());
  const std::string err_file = key_file + ".err";
  std::ofstream(key_file, std::ios::binary) << key << "\n";
  test::ChildSetup c;
  c.cwd = cwd;
  c.new_session = true;
  c.fds = {test::ChildFd::file(3, key_file), test::ChildFd::write_to(2, err_file)};
  c.alarm = 120;
  std::vector<std::string> argv{"krypsafe"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.begin() + 2, {"--key-fd", "3"});
  const test::ChildEnd end = test::wait_child(test::spawn_program(c, KRYPSAFE_EXE, argv));
  if (said) *said = test::file_bytes(err_file);
  ::unlink(key_file.c_str());
  ::unlink(err_file.c_str());
  return end.status;
}

class KrfAndKrypsafe : public EngineTest {};

// krf encrypts a long-named file (chosen under its alias) at every level;
// krypsafe decrypts it elsewhere under its real name, with its permissions,
// and check finds the whole-file check right.
TEST_F(KrfAndKrypsafe, KrypsafeReadsWhatKrfWrote) {
  const std::string name = "Quarterly Report 2026.xlsx";
  const std::string alias = dos_alias(name);
  for (uint8_t level : {kLevelProp, kLevelDes, kLevelPropPlus, kLevelDesCbc}) {
    SCOPED_TRACE(int(level));
    const std::string data = pattern(3 * kChunkSize + 11, level + 1u);
    put(name, data);
    ::chmod(host(name).c_str(), 0750);
    ASSERT_EQ(encrypt(alias.c_str(), "KRF.~00", level), 1);

    std::string said;
    ASSERT_EQ(krypsafe(root(), "Secret key 1", {"decrypt", "-o", "back", "KRF.~00"}, &said), 0) << said;
    EXPECT_EQ(said, "KRF.~00 -> back/" + name + "\n");
    EXPECT_TRUE(slurp("back/" + name) == data);
    struct stat st {};
    ASSERT_EQ(::stat(host("back/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(krypsafe(root(), "Secret key 1", {"check", "KRF.~00"}, &said), 0);
    EXPECT_THAT(said, HasSubstr("whole-file check right"));
    // With another key: refused, as krf refuses it.
    EXPECT_EQ(krypsafe(root(), "Secret key 2", {"decrypt", "-o", "back2", "KRF.~00"}, &said), 1);
    EXPECT_EQ(said, "krypsafe: KRF.~00: not the same key as used to encrypt the file, or not an encrypted file\n");
    std::filesystem::remove_all(host("back"));
    std::filesystem::remove(host("KRF.~00"));
  }
}

// krypsafe encrypts with a UTF-8 key; krf's engine decrypts with the same
// key as krf's key field holds it (code page 437), under the real name.
TEST_F(KrfAndKrypsafe, KrfReadsWhatKrypsafeWrote) {
  const std::string name = "Grüße aus Köln.txt";
  const std::string data = pattern(70000, 9);
  std::filesystem::create_directories(host("src"));
  put("src/" + name, data);
  std::string said;
  ASSERT_EQ(krypsafe(root(), "Schlüssel für Köln", {"encrypt", "-l", "des", "-o", "ENC", "src/" + name}, &said), 0)
      << said;
  std::string encrypted;
  for (const auto& e : std::filesystem::directory_iterator(host("ENC"))) encrypted = e.path().filename().string();
  ASSERT_EQ(encrypted.substr(encrypted.size() - 4), ".~00");

  std::strcpy(operation_state.key, "Schl\x81ssel f\x81r K\x94ln");
  std::strcpy(operation_state.decrypt_source_dir, "C:\\ENC");
  std::filesystem::create_directories(host("DEC"));
  std::strcpy(operation_state.decrypt_dest_dir, "C:\\DEC");
  ASSERT_EQ(decrypt(encrypted.c_str()), 1);
  EXPECT_EQ(operation_state.decipher_level, kLevelDes);
  EXPECT_TRUE(slurp("DEC/" + name) == data);
}

}  // namespace
}  // namespace krf
