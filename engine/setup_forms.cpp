/*
 * Each setup screen is a table of fields, and one routine, run_setup_form, draws it and runs it
 * until the user finishes or cancels. The text fields point straight into operation_state, while
 * one-character answers pass through a local buffer and are stored after each edit. After an edit
 * the loop first updates the state and, where the form has one, the generated destination name,
 * and only then lets the form decide the next field. Finishing is granted only when failing_field
 * finds nothing to object to. The same file makes the random key and the unique output name that
 * the encrypt form offers.
 */
#include "engine/setup_forms.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_record.hpp"
#include "engine/engine.hpp"
#include "config/operation_state.hpp"
#include "common/secure_clear.hpp"
#include "engine/entry_checks.hpp"
#include "filerun/host_names.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"
#include "platform/paths.hpp"
#include "ui/form.hpp"
#include "ui/keys.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

// What a field edits, and so what is done with the value after editing.
enum class Edits : uint8_t {
  wipe_after_encrypt,
  wipe_after_decrypt,
  auto_erase_destination,
  encrypt_level,
  encrypt_source_dir,
  encrypt_dest_dir,
  decrypt_source_dir,
  decrypt_dest_dir,
  key,
  encrypt_source_name,
  encrypt_dest_name,
  decrypt_source_name,
};

// What is done to a value once edited, where a form differs from the usual
// steps of what the field edits.
enum class After : uint8_t { usual, trim_only };

// One field: the text printed before it (its question and the arrow, or
// nothing), what it edits, a note printed after it on its line, and what is
// done to the value after editing.
struct FieldSpec {
  const char* before;
  Edits edits;
  // Null for most fields; write_form_text accepts that and writes nothing.
  const char* after = nullptr;
  After post = After::usual;
};

// A whole form as data. The three starting positions are indexes into fields, counted from 0, so
// inserting or moving a field means adjusting them by hand. help_count is likewise written by hand
// and has to match the length of the help array.
struct FormSpec {
  const char* title;
  const uint16_t* help;
  uint16_t help_count;
  const FieldSpec* fields;
  int field_count;
  const char* const* closing;  // directions and notes below the fields
  int closing_count;
  int start_without_key;  // starting field when no key is kept
  int start_with_key;
  int up_from_first;  // where Up goes from the first field
  bool single_file;   // names to check; on the encrypt form, the destination name kept unique
  bool random_key;    // Ctrl+K on the key field
};

constexpr const char* kArrow = "\n   --> ";
// It has no line feed, so the level is asked on the same row as the wipe answer, beneath the
// second half of the question.
constexpr const char* kSecondArrow = "                            --> ";
// The questions are macros, not constants, because they are joined to neighbouring string literals
// at compile time, which works only with literals. They are undefined again once the tables are
// built.
#define KRF_WIPE_ENCRYPT_QUESTION " Wipe source file (Y=yes N=no)?"
#define KRF_LEVEL_QUESTION "  Level (0=Prop 1=DES 2=Prop+ 3=DES+CBC 4=age)?"
#define KRF_WIPE_DECRYPT_QUESTION " Wipe source file after decryption (Y=yes N=no)?"
constexpr const char* kRecommendErase = "    (Recommend Y if you are decrypting multiple files at once!)";

// Each closing text begins with its own line feed, so the pieces can be combined in different
// orders per form without any of them ending a row for the next.
constexpr const char* kDirections1 = "\n Directions:  Use the keypad up and down arrows to move the cursor over the";
constexpr const char* kDirections2 = "\n              desired item.  Press enter, up arrow, or down arrow to accept";
constexpr const char* kDirectionsLastName =
    "\n              the changes.  Press Enter on last filename when done editing.";
constexpr const char* kDirectionsKey = "\n              the changes.  Press Enter on the key when done editing.";
constexpr const char* kDirectionsF10 = "\n              * Press F10 to immediately finish and accept all defaults. *";
constexpr const char* kDirectionsCtrlK = "\n              * Press Ctrl+K to generate and substitue a new random key. *";
constexpr const char* kDoNotWalkAway = "\n             ***  Do NOT walk away and possibly compromise your key!  ***";
constexpr const char* kDoNotWalkAwayDirections =
    "\n              ***  Do NOT walk away and possibly compromise your key!  ***";

// ---- Encrypt single file ----
constexpr FieldSpec kEncryptSingleFields[] = {
    {KRF_WIPE_ENCRYPT_QUESTION KRF_LEVEL_QUESTION "\n   --> ", Edits::wipe_after_encrypt},
    {kSecondArrow, Edits::encrypt_level},
    {"\n\n Where are your unencrypted files located?\n   --> ", Edits::encrypt_source_dir},
    {"\n\n Where should the file be placed after it is encrypted?  Which directory?\n   --> ", Edits::encrypt_dest_dir},
    {"\n\n What key should be used to encrypt the file (up to 40 characters)?\n   --> ", Edits::key},
    {"\n\n Which file would you like to encrypt?  Source file name:\n   --> ", Edits::encrypt_source_name},
    {"\n\n What should it be called after encryption?  Destination file name:\n   --> ", Edits::encrypt_dest_name,
     "              (Will automatically update to a unique name!)"
     "\n                     (Automatically generated in batch mode!) 4=age: NAME.age"},
};
constexpr const char* kEncryptSingleClosing[] = {kDirections1, kDirections2, kDirectionsLastName, kDirectionsF10,
                                                 kDirectionsCtrlK};

// ---- Encrypt tagged files ----
constexpr FieldSpec kEncryptTaggedFields[] = {
    {"\n" KRF_WIPE_ENCRYPT_QUESTION KRF_LEVEL_QUESTION "\n   --> ", Edits::wipe_after_encrypt},
    {kSecondArrow, Edits::encrypt_level},
    {"\n\n Where should the file(s) be placed after encrypted?  Which directory?\n   --> ", Edits::encrypt_dest_dir},
    {"\n\n What key should be used to encrypt the file(s) (up to 40 characters)?\n   --> ", Edits::key},
};
constexpr const char* kEncryptTaggedClosing[] = {
    kDirections1,
    kDirections2,
    kDirectionsKey,
    kDirectionsF10,
    "\n\n Notes:  1.  All of the files you tagged on the directory screen will be",
    "\n             encrypted one at a time.  A unique destination filename will",
    "\n             be generated with a tilde ~ as the first character of the",
    "\n             extension.",
    "\n         2.  The same key will be used to encrypt all the files.",
    "\n         3.  Level 4 (age, which we recommend) names each file NAME.age",
    "\n             instead, NAME being the file's own name.",
    kDoNotWalkAway,
};

// ---- Decrypt single file ----
constexpr FieldSpec kDecryptSingleFields[] = {
    {KRF_WIPE_DECRYPT_QUESTION "\n   --> ", Edits::wipe_after_decrypt},
    {"\n\n Automatically erase the destination file if it exists (Y=yes N=no)?\n   --> ", Edits::auto_erase_destination,
     kRecommendErase},
    // The directories typed here are only trimmed: their case stays as typed.
    {"\n\n Where are your encrypted files located?\n   --> ", Edits::decrypt_source_dir, nullptr, After::trim_only},
    {"\n\n Where should the file be placed after it is decrypted?  Which directory?\n   --> ", Edits::decrypt_dest_dir,
     nullptr, After::trim_only},
    {"\n\n What key should be used to decrypt the file (up to 40 characters)?\n   --> ", Edits::key},
    {"\n\n Which encrypted file would you like to decrypt?\n   --> ", Edits::decrypt_source_name},
};
constexpr const char* kDecryptSingleClosing[] = {kDirections1, kDirections2, kDirectionsLastName, kDirectionsF10,
                                                 kDoNotWalkAwayDirections};

// ---- Decrypt tagged files ----
constexpr FieldSpec kDecryptTaggedFields[] = {
    {KRF_WIPE_DECRYPT_QUESTION "\n   --> ", Edits::wipe_after_decrypt},
    {"\n\n Automatically erase the destination file(s) if they exist (Y=yes N=no)?\n   --> ",
     Edits::auto_erase_destination, kRecommendErase},
    {"\n\n Where should the file(s) be placed after decryption?  Which directory?\n   --> ", Edits::decrypt_dest_dir},
    {"\n\n What key should be used to decrypt the file(s) (up to 40 characters)?\n   --> ", Edits::key},
};
constexpr const char* kDecryptTaggedClosing[] = {
    kDirections1,
    kDirections2,
    kDirectionsLastName,
    kDirectionsF10,
    "\n\n Notes:  1.  All of the files you tagged on the directory screen will be",
    "\n             decrypted one at a time.  The original filename and date will",
    "\n             be extracted from the file header and used.",
    "\n         2.  The same key will be used to decrypt all the files.",
    "\n         3.  If the files have been encrypted using DES encryption, it may",
    "\n             take a while to decrypt all the tagged file(s).",
};

#undef KRF_WIPE_ENCRYPT_QUESTION
#undef KRF_LEVEL_QUESTION
#undef KRF_WIPE_DECRYPT_QUESTION

// Takes the length from the array's type, so the counts in the specs below follow their tables
// when an entry is added or removed. A plain pointer does not compile here.
template <size_t N>
constexpr int count_of(const auto(&)[N]) {
  return int(N);
}

// Field 4 is the key and field 6, the last, is the destination name. With a key already kept the
// form therefore opens on its last field, where a single Enter accepts everything; without one it
// opens where input is still needed.
constexpr FormSpec kEncryptSingle{.title = "\x10 Encrypt Single File Setup \x11",
                                  .help = kHelpEncryptSingle,
                                  .help_count = 3,
                                  .fields = kEncryptSingleFields,
                                  .field_count = count_of(kEncryptSingleFields),
                                  .closing = kEncryptSingleClosing,
                                  .closing_count = count_of(kEncryptSingleClosing),
                                  .start_without_key = 4,
                                  .start_with_key = 6,
                                  .up_from_first = 6,
                                  .single_file = true,
                                  .random_key = true};
// The key, field 3, is also the last field, so both starting positions and the Up wrap coincide.
// There are no names to check, since this form has no name fields.
constexpr FormSpec kEncryptTagged{.title = "\x10 Encrypt Tagged File(s) Setup \x11",
                                  .help = kHelpEncryptTagged,
                                  .help_count = 2,
                                  .fields = kEncryptTaggedFields,
                                  .field_count = count_of(kEncryptTaggedFields),
                                  .closing = kEncryptTaggedClosing,
                                  .closing_count = count_of(kEncryptTaggedClosing),
                                  .start_without_key = 3,
                                  .start_with_key = 3,
                                  .up_from_first = 3,
                                  .single_file = false,
                                  .random_key = false};
// Field 4 is the key and field 5 the encrypted file's name. With a key kept, only the name is left
// to confirm.
constexpr FormSpec kDecryptSingle{.title = "\x10 Decrypt Single File Setup \x11",
                                  .help = kHelpDecryptSingle,
                                  .help_count = 3,
                                  .fields = kDecryptSingleFields,
                                  .field_count = count_of(kDecryptSingleFields),
                                  .closing = kDecryptSingleClosing,
                                  .closing_count = count_of(kDecryptSingleClosing),
                                  .start_without_key = 4,
                                  .start_with_key = 5,
                                  .up_from_first = 4,  // the key, not the name
                                  .single_file = true,
                                  .random_key = false};
constexpr FormSpec kDecryptTagged{.title = "\x10 Decrypt Tagged File(s) Setup \x11",
                                  .help = kHelpDecryptTagged,
                                  .help_count = 2,
                                  .fields = kDecryptTaggedFields,
                                  .field_count = count_of(kDecryptTaggedFields),
                                  .closing = kDecryptTaggedClosing,
                                  .closing_count = count_of(kDecryptTaggedClosing),
                                  .start_without_key = 3,
                                  .start_with_key = 3,
                                  .up_from_first = 3,
                                  .single_file = false,
                                  .random_key = false};

// Writes form text into the current window.  A line that fills the window's
// width exactly has already moved the cursor to the next line, so the line
// feed that follows it is dropped rather than leaving an empty line.
void write_form_text(const char* text) {
  Window* w = window_layer.current;
  if (!w || !text) return;
  // The wrap is remembered only within one call. A text that starts with a line feed therefore
  // always moves down, even if the previous call ended by filling a row.
  bool wrapped = false;
  while (*text) {
    if (*text == '\n') {
      if (!wrapped) screen_write("\n");
      wrapped = false;
      ++text;
      continue;
    }
    const char* end = std::strchr(text, '\n');
    const size_t length = end ? size_t(end - text) : std::strlen(text);
    screen_write(std::string_view(text, length));
    // At least one character has just been written, so a cursor in column 0 can only mean that the
    // row was filled and the cursor went on to the next.
    wrapped = w->cursor_column == 0;
    text += length;
  }
}

// How a field is edited: the most characters it holds, the characters it takes, and the form_
// flags applied to the value afterwards.
struct FieldEditing {
  int width;
  const char* allowed;
  uint8_t post;
};

constexpr const char* kYesNo = "yYnN";
constexpr const char* kLevelDigits = "01234";

// The widths of the text fields are one less than the sizes of their buffers, which leaves room
// for the closing NUL. The switch lists every enumerator and has no default, so a compiler can
// warn when a new one is forgotten.
FieldEditing editing_of(Edits e) {
  switch (e) {
    case Edits::wipe_after_encrypt:
    case Edits::wipe_after_decrypt:
    case Edits::auto_erase_destination:
      return {1, kYesNo, form_upcase};
    case Edits::encrypt_level:
      return {1, kLevelDigits, form_keep};
    case Edits::encrypt_source_dir:
    case Edits::encrypt_dest_dir:
    case Edits::decrypt_source_dir:
    case Edits::decrypt_dest_dir:
      return {kDirField - 1, kPathCharacters, form_trim | form_upcase};
    case Edits::key:
      // The key is trimmed but never upcased, unlike directories and names: its letters stay in
      // the case they were typed in.
      return {kKeyFieldSize - 1, "", form_trim};
    case Edits::encrypt_source_name:
    case Edits::encrypt_dest_name:
    case Edits::decrypt_source_name:
      return {kNameField - 1, kNameCharacters, form_trim | form_upcase};
  }
  return {1, "", form_keep};
}

// Finds the stored answer behind a yes/no field. Null means that the field is of another kind, and
// callers use it as that test.
char* yes_no_setting(Edits e) {
  switch (e) {
    case Edits::wipe_after_encrypt:
      return &operation_state.wipe_after_encrypt;
    case Edits::wipe_after_decrypt:
      return &operation_state.wipe_after_decrypt;
    case Edits::auto_erase_destination:
      return &operation_state.auto_erase_destination;
    default:
      return nullptr;
  }
}

// The text a field edits in place.  Single characters (yes/no answers, the
// level) are offered through a small buffer of the form's own.
char* text_of(Edits e, char (&one_char)[2]) {
  // The pointers lead into operation_state itself, so an edited text needs no copying back. A
  // yes/no setting is a lone character without a NUL and the level is a number, so neither can be
  // edited as a string where it is stored.
  switch (e) {
    case Edits::encrypt_source_dir:
      return operation_state.encrypt_source_dir;
    case Edits::encrypt_dest_dir:
      return operation_state.encrypt_dest_dir;
    case Edits::decrypt_source_dir:
      return operation_state.decrypt_source_dir;
    case Edits::decrypt_dest_dir:
      return operation_state.decrypt_dest_dir;
    case Edits::key:
      return operation_state.key;
    case Edits::encrypt_source_name:
      return operation_state.encrypt_source_name;
    case Edits::encrypt_dest_name:
      return operation_state.encrypt_dest_name;
    case Edits::decrypt_source_name:
      return operation_state.decrypt_source_name;
    default:
      return one_char;
  }
}

// Puts the current values of the single-character fields in their buffers.
void offer_current_values(const FormSpec& desc, char (*one_char)[2]) {
  for (int i = 0; i < desc.field_count; ++i) {
    const Edits e = desc.fields[i].edits;
    if (const char* setting = yes_no_setting(e)) {
      one_char[i][0] = *setting;
      one_char[i][1] = 0;
    } else if (e == Edits::encrypt_level) {
      // Level 4 is offered as the character 4. A value above 9 has no single digit and gives an
      // empty field.
      one_char[i][0] = operation_state.encrypt_level <= 9 ? char('0' + operation_state.encrypt_level) : 0;
      one_char[i][1] = 0;
    }
  }
}

}  // namespace

// Empties dest before source_name is read, so the two must not be the same buffer. The X joined to
// the directory is only a last component to split off: dos_resolve_parent then yields the host
// directory that would hold it.
int make_unique_name(char* dest, const char* source_name, const char* dest_dir) {
  dest[0] = '\0';
  std::string host_dir, last;
  char probe[kDosMaxPath + 1];
  // A directory that cannot be found has every name free: the run says it
  // cannot create the output there.
  if (join_path(probe, dest_dir, "X") && dos_resolve_parent(probe, host_dir, last) != DosErr::ok) host_dir.clear();
  // Receives the last candidate, so that the field can still show a name when all are taken. It is
  // used only if the returned name is empty.
  std::string tried;
  const std::string name =
      host_dir.empty() ? unique_encrypted_name("/nonexistent/", source_name, &tried)
                       : unique_encrypted_name(host_dir, source_name, &tried);
  std::snprintf(dest, kNameField, "%s", (name.empty() ? tried : name).c_str());
  return name.empty() ? 0 : 1;
}

namespace {

// The result is ignored: when no name is free, the last one tried stays in the field for the user
// to change.
void new_destination_name() {
  make_unique_name(operation_state.encrypt_dest_name, operation_state.encrypt_source_name,
                   operation_state.encrypt_dest_dir);
}

// Returns -1 when the form has no such field. That answer also serves to tell the forms apart, as
// only the single-file encrypt form has a source or destination name to encrypt.
int index_of(const FormSpec& desc, Edits e) {
  for (int i = 0; i < desc.field_count; ++i)
    if (desc.fields[i].edits == e) return i;
  return -1;
}

// The field whose value stops the form from ending, or -1 when all pass.
// Each failing check has already told the user.
int failing_field(const FormSpec& desc) {
  // The key is checked on every form, and first, so a bad key is reported before a bad name. The
  // result is a field index, which the caller uses to put the cursor on the offending field.
  if (!check_key_length(operation_state.key)) return index_of(desc, Edits::key);
  if (!desc.single_file) return -1;
  const bool encrypting = index_of(desc, Edits::encrypt_source_name) >= 0;
  if (!check_file_name(encrypting ? operation_state.encrypt_source_name : operation_state.decrypt_source_name))
    return index_of(desc, encrypting ? Edits::encrypt_source_name : Edits::decrypt_source_name);
  if (encrypting && !check_file_name(operation_state.encrypt_dest_name))
    return index_of(desc, Edits::encrypt_dest_name);
  return -1;
}

int run_setup_form(const FormSpec& desc) {
  ScopedUiState saved_ui;
  cursor_hide();
  help_context_set(desc.help_count, desc.help);

  Window w;
  window_open(w, 0, 0, 24, 79, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(w, desc.title);
  window_show(w);

  // One buffer per field, indexed like the fields. The form works on these buffers for as long as
  // it runs, so they must outlive it, and they are filled before the fields are added.
  char one_char[Form::kMaxFields][2] = {};
  offer_current_values(desc, one_char);
  Form form;
  form.enter_on_last_finishes = true;
  for (int i = 0; i < desc.field_count; ++i) {
    const FieldSpec& f = desc.fields[i];
    FieldEditing how = editing_of(f.edits);
    // Replaces the usual flags entirely, so upcasing is dropped along with them. This is why the
    // single-file decrypt form keeps the case of a directory while the tagged one upcases it.
    if (f.post == After::trim_only) how.post = form_trim;
    write_form_text(f.before);
    form.add_field(how.width, how.width == 1 ? 1 : 2, how.allowed, text_of(f.edits, one_char[i]), how.post);
    // Steps past the full width of the field, so that a note or the next question on the same row
    // starts beyond the space for the answer.
    window_set_cursor(w, w.cursor_row, w.cursor_column + how.width);
    write_form_text(f.after);
  }
  for (int i = 0; i < desc.closing_count; ++i) write_form_text(desc.closing[i]);

  const bool keeps_unique_name = index_of(desc, Edits::encrypt_dest_name) >= 0;
  // The name is made afresh each time the form opens, because a name that was free earlier may
  // have been taken since. Whatever name the state still held is replaced.
  if (keeps_unique_name) new_destination_name();
  const int key_field = index_of(desc, Edits::key);
  form.current = operation_state.key[0] ? desc.start_with_key : desc.start_without_key;

  int result = 0;
  for (;;) {
    // Repeated on every round so that a yes/no field the user emptied shows its stored answer
    // again.
    offer_current_values(desc, one_char);
    const int field = form.current;
    const Edits edits = desc.fields[field].edits;
    // Ctrl+K ends the edit of the key field only; elsewhere the editor
    // refuses it like any other key it does not take.
    form.ending_keys[3] = desc.random_key && field == key_field ? kKeyCtrlK : kKeyEnter;

    // Holds the value before the edit, to detect a change. The key is left out, which avoids a
    // second copy of it on the stack; changed means nothing for that field, and no branch reads it
    // there.
    char before[kDirField] = {};
    if (edits != Edits::key) std::strncpy(before, form.fields[field].text, sizeof before - 1);

    const KeyCode key = form.edit();
    if (key != kKeyEsc) {
      const char* value = form.fields[field].text;
      const bool changed = std::strcmp(before, value) != 0;
      if (char* setting = yes_no_setting(edits)) {
        // An emptied answer leaves the setting as it was: Y stays Y.
        if (value[0]) *setting = value[0];
      } else if (edits == Edits::encrypt_level) {
        // An emptied field means level 0.
        operation_state.encrypt_level = value[0] ? CipherLevel(value[0] - '0') : kLevelProp;
      } else if (keeps_unique_name) {
        // The proposed name depends on the source name and the destination directory, so
        // REPORT.TXT gives REPORT.~00, or REPORT.~01 if the first exists there. A change to
        // either, or to the source directory, replaces even a name typed by hand. An unchanged
        // source name renews it only if the destination is empty, and clearing the destination
        // asks for a new proposal, provided there is a source name.
        if ((edits == Edits::encrypt_source_dir || edits == Edits::encrypt_dest_dir) && changed)
          new_destination_name();
        else if (edits == Edits::encrypt_source_name && (changed || !operation_state.encrypt_dest_name[0]))
          new_destination_name();
        else if (edits == Edits::encrypt_dest_name && !value[0] && operation_state.encrypt_source_name[0])
          new_destination_name();
      }
    }

    // Comes after the values are stored, so that a finish with F10 is checked against what was
    // just typed.
    const FormStep step = form.step(key);
    if (step == FormStep::cancel) break;
    if (step == FormStep::previous_field && field == 0) form.current = desc.up_from_first;
    // The new key is written directly into the state, which is the text of the key field. If it
    // cannot be made, the old key remains and only a beep tells the user.
    if (step == FormStep::other && key == kKeyCtrlK && field == key_field) {
      if (!make_random_key(operation_state.key, kRandomKeyLength)) beep();
    }
    if (step == FormStep::finish) {
      // A failed check does not close the form: the cursor goes to the field at fault and the loop
      // continues. On the single-file encrypt form a bad key leads to field 4.
      const int failing = failing_field(desc);
      if (failing < 0) {
        result = 1;
        break;
      }
      form.current = failing;
    }
  }

  // Both ways out of the loop, cancel and finish, arrive here, so the window is closed either way.
  // A return from inside the loop would skip this.
  window_hide(w);
  window_close(w);
  return result;
}

}  // namespace

bool make_random_key(char* dest, size_t length) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr unsigned kAlphabet = sizeof kLetters - 1;       // 52
  // The largest multiple of 52 that fits in a byte's 256 values. Each letter then has exactly four
  // byte values; without the limit the first 48 letters would have five and turn up more often.
  constexpr unsigned kLimit = 256 / kAlphabet * kAlphabet;  // 208: bytes above are redrawn
  // Zeroed at the start, so the byte after the last letter is already the NUL that is copied with
  // them. The length must stay below the size of this buffer, and dest needs length + 1 bytes.
  char made[kKeyFieldSize] = {};
  if (!dest || length >= sizeof made) return false;
  unsigned char pool[64];
  size_t filled = 0;
  bool ok = true;
  while (filled < length) {
    const ssize_t got = getrandom(pool, sizeof pool, 0);
    // A signal may interrupt the call, which is then simply repeated. Any other error gives up,
    // and the letters drawn so far are discarded.
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // Only the bytes actually delivered are used, and the outer loop fetches more if too few pass.
    // A byte of 200 gives 200 % 52 = 44, the letter S; a byte of 210 is skipped.
    for (ssize_t i = 0; i < got && filled < length; ++i)
      if (pool[i] < kLimit) made[filled++] = kLetters[pool[i] % kAlphabet];
  }
  // Copied only once complete, so a failure halfway leaves the caller's key whole. Both buffers
  // hold key material and are cleared whether or not it succeeded.
  if (ok) std::memcpy(dest, made, length + 1);
  secure_clear(pool, sizeof pool);
  secure_clear(made, sizeof made);
  return ok;
}

int encrypt_single_setup() { return run_setup_form(kEncryptSingle); }
int encrypt_tagged_setup() { return run_setup_form(kEncryptTagged); }
int decrypt_single_setup() { return run_setup_form(kDecryptSingle); }
int decrypt_tagged_setup() { return run_setup_form(kDecryptTagged); }

}  // namespace krf
