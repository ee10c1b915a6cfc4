// Identities, recipients, their files and the keygen text; the file key
// wrapped for them and unwrapped again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/age_base64.hpp"
#include "cipher/age_bech32.hpp"
#include "cipher/age_keys.hpp"
#include "cipher/age_wrap.hpp"

namespace krf::age {
namespace {

using Bytes = std::vector<uint8_t>;

// The identity and recipient in the age v1 specification's text.
constexpr char kSpecIdentity[] = "AGE-SECRET-KEY-1GFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPQ4EGAEX";
constexpr char kSpecRecipient[] = "age1zvkyg2lqzraa2lnjvqej32nkuu0ues2s82hzrye869xeexvn73equnujwj";

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value; after a
// failure the test goes on with whatever id holds. The same goes for recipient() and parsed().
X25519Identity new_identity() {
  X25519Identity id;
  EXPECT_TRUE(generate_identity(id));
  return id;
}

X25519Recipient recipient(const X25519Identity& id) {
  X25519Recipient r;
  EXPECT_TRUE(recipient_of(id, r));
  return r;
}

// For headers that must parse, so that a later malformed comes from unwrapping and not from the
// reader.
Header parsed(const std::string& text) {
  Header h;
  size_t len = 0;
  EXPECT_EQ(parse_header(reinterpret_cast<const uint8_t*>(text.data()), text.size(), h, len), HeaderParse::ok);
  return h;
}

TEST(AgeKeys, TheSpecificationsPairAgrees) {
  X25519Identity id;
  ASSERT_EQ(parse_identity(kSpecIdentity, id), KeyStringStatus::ok);
  EXPECT_EQ(format_recipient(recipient(id)), kSpecRecipient);
  EXPECT_EQ(format_identity(id), kSpecIdentity);
  X25519Recipient r;
  ASSERT_EQ(parse_recipient(kSpecRecipient, r), KeyStringStatus::ok);
  EXPECT_EQ(r, recipient(id));
}

TEST(AgeKeys, KeyStringsOfTheWrongCaseKindOrLengthAreRefused) {
  std::string lower_id = kSpecIdentity;
  for (char& c : lower_id) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string upper_rcp = kSpecRecipient;
  for (char& c : upper_rcp) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string mixed = kSpecRecipient;
  // Position 10 is an 'l', past the "age1" prefix, so this makes one capital among lower case,
  // which Bech32 forbids. Further down the same 'l' becomes 'q', which breaks the checksum.
  mixed[10] = char(std::toupper(static_cast<unsigned char>(mixed[10])));
  std::string flipped = kSpecRecipient;
  flipped[10] = flipped[10] == 'q' ? 'p' : 'q';
  const uint8_t b31[31] = {};
  // The checksum is right for these 31 bytes, so only the length is wrong.
  std::string short_rcp = bech32_encode("age", b31, sizeof b31);

  struct Case {
    std::string text;
    KeyStringStatus as_recipient, as_identity;
  };
  // Every text goes to both parsers. A string wholly in the other case is still good Bech32, so
  // the answer is wrong_kind, whereas mixed case is malformed. The kind is settled before the
  // length: the short recipient is wrong_kind, not bad_length, when read as an identity.
  const Case cases[] = {
      {kSpecRecipient, KeyStringStatus::ok, KeyStringStatus::wrong_kind},
      {kSpecIdentity, KeyStringStatus::wrong_kind, KeyStringStatus::ok},
      {lower_id, KeyStringStatus::wrong_kind, KeyStringStatus::wrong_kind},
      {upper_rcp, KeyStringStatus::wrong_kind, KeyStringStatus::wrong_kind},
      {mixed, KeyStringStatus::malformed, KeyStringStatus::malformed},
      {flipped, KeyStringStatus::malformed, KeyStringStatus::malformed},
      {short_rcp, KeyStringStatus::bad_length, KeyStringStatus::wrong_kind},
      {"", KeyStringStatus::malformed, KeyStringStatus::malformed},
      {std::string(kSpecRecipient) + " ", KeyStringStatus::malformed, KeyStringStatus::malformed},
      // Kinds of age keys this program does not take.
      {"AGE-SECRET-KEY-PQ-1HZLGZUPT4ETPKDEV8HSGFDCYZ4E522W0A7PU2LHT8EH9W6YLNC3SW78XKG", KeyStringStatus::wrong_kind,
       KeyStringStatus::unsupported},
      {"age1tag1qt8lw0ual6avlwmwatk888yqnmdamm7xfd0wak53ut6elz5c4swx2yqdj4e", KeyStringStatus::unsupported,
       KeyStringStatus::wrong_kind},
      {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGq3 user@host", KeyStringStatus::unsupported,
       KeyStringStatus::malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    X25519Recipient r;
    X25519Identity id;
    EXPECT_EQ(parse_recipient(c.text, r), c.as_recipient);
    EXPECT_EQ(parse_identity(c.text, id), c.as_identity);
  }
}

TEST(AgeKeys, KeygenTextReadsBackAsItsIdentity) {
  const X25519Identity id = new_identity();
  const std::string text = keygen_file_text(id, 1714557600, 7200);
  const std::string pub = format_recipient(recipient(id));
  // 1714557600 is 10:00 UTC, and the offset of 7200 seconds moves the clock to 12:00 and is
  // written as +02:00. Both lines above the identity are comments, which is why the file reads
  // back as one key.
  EXPECT_EQ(text, "# created: 2024-05-01T12:00:00+02:00\n# public key: " + pub + "\n" + format_identity(id) + "\n");
  std::vector<X25519Identity> ids;
  const KeyFileResult r = parse_identity_file(text, ids);
  EXPECT_EQ(r.status, KeyFileStatus::ok);
  ASSERT_EQ(ids.size(), 1u);
  // The secrets are copied into vectors because == on two arrays would compare their addresses.
  EXPECT_EQ(Bytes(ids[0].secret, ids[0].secret + 32), Bytes(id.secret, id.secret + 32));
}

TEST(AgeKeys, Rfc3339TimeAsKeygenWritesIt) {
  EXPECT_EQ(rfc3339_time(0, 0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(rfc3339_time(1714557600, 7200), "2024-05-01T12:00:00+02:00");
  // -16200 seconds is four and a half hours back, from 10:00 to 05:30; the sign is written once,
  // before the hours.
  EXPECT_EQ(rfc3339_time(1714557600, -16200), "2024-05-01T05:30:00-04:30");
  EXPECT_EQ(rfc3339_time(951782400, 0), "2000-02-29T00:00:00Z");
}

TEST(AgeKeys, KeyFilesSkipCommentsAndEmptyLinesAndNameTheBadLine) {
  const std::string a = format_identity(new_identity()), b = format_identity(new_identity());
  const std::string r1 = format_recipient(recipient(new_identity()));
  struct Case {
    std::string text;
    KeyFileStatus status;
    // line counts from 1 and includes comments and empty lines; it is 0 when no line is to blame.
    // keys is how many the caller gets, none after a bad line even if the lines before it were
    // good.
    size_t line, keys;
  };
  const Case identity_files[] = {
      {"# created: x\n# public key: y\n" + a + "\n", KeyFileStatus::ok, 0, 1},
      {a + "\r\n\r\n# two\r\n" + b, KeyFileStatus::ok, 0, 2},  // CRLF, no LF at the end
      {"\n# nothing\n\n", KeyFileStatus::no_keys, 0, 0},
      {"", KeyFileStatus::no_keys, 0, 0},
      {a + "\n" + r1 + "\n", KeyFileStatus::bad_line, 2, 0},
      {a + "\n " + b + "\n", KeyFileStatus::bad_line, 2, 0},  // a space before the key
      {"\n\nAGE-SECRET-KEY-PQ-1HZLGZUPT4ETPKDEV8HSGFDCYZ4E522W0A7PU2LHT8EH9W6YLNC3SW78XKG\n",
       KeyFileStatus::unsupported_line, 3, 0},
  };
  for (const Case& c : identity_files) {
    SCOPED_TRACE(c.text);
    std::vector<X25519Identity> ids;
    const KeyFileResult r = parse_identity_file(c.text, ids);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(ids.size(), c.keys);
  }
  // An identity among recipients is a bad line, but an ssh key is told apart as a kind that is
  // known and not taken.
  const Case recipient_files[] = {
      {"# team\n" + r1 + "\n" + kSpecRecipient + "\n", KeyFileStatus::ok, 0, 2},
      {r1 + "\n" + a + "\n", KeyFileStatus::bad_line, 2, 0},
      {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGq3\n", KeyFileStatus::unsupported_line, 1, 0},
  };
  for (const Case& c : recipient_files) {
    SCOPED_TRACE(c.text);
    std::vector<X25519Recipient> rs;
    const KeyFileResult r = parse_recipient_file(c.text, rs);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(rs.size(), c.keys);
  }
}

TEST(AgeWrap, EveryRecipientOfManyOpensTheFileAndNoStrangerDoes) {
  FileKey key;
  ASSERT_TRUE(new_file_key(key));
  std::vector<X25519Identity> ids{new_identity(), new_identity(), new_identity()};
  std::vector<X25519Recipient> rs;
  for (const auto& id : ids) rs.push_back(recipient(id));
  std::string text;
  ASSERT_TRUE(recipients_header(key, rs, text));
  const Header h = parsed(text);
  EXPECT_EQ(describe_header(h).x25519, 3u);
  for (const auto& id : ids) {
    Identities mine;
    mine.x25519 = {new_identity(), id};  // a wrong one first
    FileKey got;
    ASSERT_EQ(unwrap_file_key(h, mine, got), UnwrapResult::ok);
    EXPECT_EQ(Bytes(got.bytes, got.bytes + 16), Bytes(key.bytes, key.bytes + 16));
  }
  // Has an identity of its own and a passphrase, so neither kind may match, and a passphrase with
  // no scrypt stanza to try has to be no error.
  Identities stranger;
  stranger.x25519 = {new_identity()};
  stranger.passphrases.emplace_back(std::string_view("not a key"));
  FileKey got;
  EXPECT_EQ(unwrap_file_key(h, stranger, got), UnwrapResult::no_match);
  EXPECT_EQ(Bytes(got.bytes, got.bytes + 16), Bytes(16, 0));
}

TEST(AgeWrap, PassphraseRightWrongAndTheWorkFactorRefusedBeforeAnyDerivation) {
  FileKey key;
  ASSERT_TRUE(new_file_key(key));
  std::string text;
  // The 10 is the base-2 logarithm of scrypt's N, here 1024.
  ASSERT_TRUE(passphrase_header(key, SecretBytes(std::string_view("correct horse")), text, 10));
  const Header h = parsed(text);
  const HeaderSummary sum = describe_header(h);
  EXPECT_EQ(sum.scrypt, 1u);
  EXPECT_EQ(sum.scrypt_work_factor, 10u);
  EXPECT_TRUE(sum.well_formed);

  Identities right, wrong;
  right.passphrases.emplace_back(std::string_view("correct horse"));
  // The space at the end makes it another passphrase: nothing is trimmed.
  wrong.passphrases.emplace_back(std::string_view("correct horse "));
  FileKey got;
  EXPECT_EQ(unwrap_file_key(h, right, got), UnwrapResult::ok);
  EXPECT_EQ(Bytes(got.bytes, got.bytes + 16), Bytes(key.bytes, key.bytes + 16));
  EXPECT_EQ(unwrap_file_key(h, wrong, got), UnwrapResult::no_match);
  // The right passphrase, refused on the number alone.
  right.max_work_factor = 9;
  EXPECT_EQ(unwrap_file_key(h, right, got), UnwrapResult::work_factor_too_high);

  // 23: beyond what any reader here derives (8 GiB).  The stanza is a copy
  // of the good one with its number changed and a MAC under the same key.
  Stanza s = h.stanzas[0];
  // args holds the type, the salt and the work factor, in that order. scrypt needs about 128 * r *
  // N bytes; with r = 8 and N = 2^23 that is 2^33, the 8 GiB above.
  s.args[2] = "23";
  ASSERT_TRUE(write_header({s}, key, text));
  right.max_work_factor = kScryptMaxWorkFactor;
  EXPECT_EQ(unwrap_file_key(parsed(text), right, got), UnwrapResult::work_factor_too_high);
  EXPECT_EQ(describe_header(parsed(text)).scrypt_work_factor, 23u);
  // The writing side keeps to the bound as well, so it makes no stanza with this factor that its
  // own reader would refuse.
  EXPECT_FALSE(wrap_scrypt(key, right.passphrases[0], 23, s));
}

TEST(AgeWrap, MalformedStanzasAndTheMacAreToldApart) {
  FileKey key;
  ASSERT_TRUE(new_file_key(key));
  const X25519Identity id = new_identity();
  Stanza good, pass;
  ASSERT_TRUE(wrap_x25519(key, recipient(id), good));
  ASSERT_TRUE(wrap_scrypt(key, SecretBytes(std::string_view("pw")), 2, pass));
  // Both keys are at hand in each case, so a failure comes from the stanzas and not from a missing
  // key.
  Identities ids;
  ids.x25519 = {id};
  ids.passphrases.emplace_back(std::string_view("pw"));

  // Points whose shared secret is all zero: the identity point and a point
  // of order 8.
  const uint8_t zero[32] = {};
  // An X25519 secret is clamped to a multiple of 8, so multiplying a point of order 8 by it gives
  // zero for every identity.
  const uint8_t order8[32] = {0xe0, 0xeb, 0x7a, 0x7c, 0x3b, 0x41, 0xb8, 0xae, 0x16, 0x56, 0xe3,
                              0xfa, 0xf1, 0x9f, 0xc4, 0x6a, 0xda, 0x09, 0x8d, 0xeb, 0x9c, 0x32,
                              0xb1, 0xfd, 0x86, 0x62, 0x05, 0x16, 0x5f, 0x49, 0xb8, 0x00};
  auto with_share = [&](const uint8_t* share) {
    Stanza s = good;
    s.args[1] = b64_encode(share, 32);
    return s;
  };
  auto with_args = [](Stanza s, std::vector<std::string> args) {
    s.args = std::move(args);
    return s;
  };
  // A wrapped key is 16 bytes and a tag of 16; one more byte makes 33.
  Stanza long_body = good;
  long_body.body.push_back(0);

  struct Case {
    const char* why;
    std::vector<Stanza> stanzas;
    UnwrapResult want;
  };
  // 18446744073709551618 is 2^64 + 2, which would wrap to 2 in 64 bits, the very factor pass was
  // made with. Type names are matched with their case: "x25519" and "Scrypt" count as unknown and
  // are skipped. Beside scrypt, though, even an unknown type makes the header malformed.
  const Case cases[] = {
      {"the good one among others", {{{"grease", "x"}, {1, 2}}, good, {{"x25519", "y"}, {}}}, UnwrapResult::ok},
      {"an all-zero share", {with_share(zero)}, UnwrapResult::malformed},
      {"a low-order share", {with_share(order8)}, UnwrapResult::malformed},
      {"an extra argument", {with_args(good, {"X25519", good.args[1], "x"})}, UnwrapResult::malformed},
      {"a share of 31 bytes", {with_args(good, {"X25519", b64_encode(zero, 31)})}, UnwrapResult::malformed},
      {"a body of 33 bytes", {long_body}, UnwrapResult::malformed},
      {"scrypt alone", {pass}, UnwrapResult::ok},
      {"scrypt with another", {pass, good}, UnwrapResult::malformed},
      {"scrypt with grease", {{{"grease"}, {}}, pass}, UnwrapResult::malformed},
      {"scrypt with a leading zero", {with_args(pass, {"scrypt", pass.args[1], "02"})}, UnwrapResult::malformed},
      {"scrypt with 0", {with_args(pass, {"scrypt", pass.args[1], "0"})}, UnwrapResult::malformed},
      {"scrypt with a sign", {with_args(pass, {"scrypt", pass.args[1], "+2"})}, UnwrapResult::malformed},
      {"scrypt with a huge number", {with_args(pass, {"scrypt", pass.args[1], "18446744073709551618"})},
       UnwrapResult::malformed},
      {"scrypt without its number", {with_args(pass, {"scrypt", pass.args[1]})}, UnwrapResult::malformed},
      {"only stanzas of other types", {{{"Scrypt", "a", "2"}, {}}}, UnwrapResult::no_match},
  };
  for (const Case& c : cases) {
    std::string text;
    // The MAC is made afresh under the right key for each row, so a wrong MAC cannot hide the
    // fault being tested.
    ASSERT_TRUE(write_header(c.stanzas, key, text)) << c.why;
    FileKey got;
    EXPECT_EQ(unwrap_file_key(parsed(text), ids, got), c.want) << c.why;
  }

  // The right stanza under a MAC of another key.
  FileKey other;
  ASSERT_TRUE(new_file_key(other));
  std::string text;
  ASSERT_TRUE(write_header({good}, other, text));
  FileKey got;
  // The stanza opens and yields its key, and only then does the MAC disagree; that key must not
  // reach the caller, so got has to read as zeros.
  EXPECT_EQ(unwrap_file_key(parsed(text), ids, got), UnwrapResult::hmac_failure);
  EXPECT_EQ(Bytes(got.bytes, got.bytes + 16), Bytes(16, 0));

  // No stanza for a recipient whose secret would be all zero.
  X25519Recipient low;
  std::copy(order8, order8 + 32, low.share);
  Stanza s;
  // A key derived from an all-zero secret and public values could be computed by anyone, so
  // wrapping has to fail.
  EXPECT_FALSE(wrap_x25519(key, low, s));
}

}  // namespace
}  // namespace krf::age
