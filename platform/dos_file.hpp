// DOS files: the open forms the program uses, large-block I/O with 64-bit
// sizes and offsets, stamps by handle, and delete.
//
// A DosFile is the handle: it owns the host descriptor and closes it when it
// goes out of scope (or is moved from).  Every failure comes back as a DosErr.
// Only regular files (or links to them) open as files; directories, devices,
// FIFOs and sockets are refused without blocking.  A file with the read-only
// attribute opens for reading only and cannot be deleted, as under DOS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/dos_time.hpp"
#include "common/posix_file.hpp"
#include "platform/dos_error.hpp"

namespace krf {

struct DosFile {
  Fd fd;                    // the host descriptor
  bool stamp_set = false;   // a stamp set by handle is put back as the file closes
  DosStamp stamp;

  DosFile() = default;
  explicit DosFile(int host_fd) : fd(host_fd) {}
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();  // closes, ignoring errors; call dos_close to see them

  bool is_open() const { return fd.open(); }
};

// Opens a host path as a handle: without blocking on a FIFO or a device,
// only a regular file and, with `expect` known, only that very file; what
// is anything else is `refused`.
DosErr dos_open_host_file(const std::string& host_path, int flags, DosFile& file, const HostIdentity& expect = {},
                          DosErr refused = DosErr::access_denied);

// Open an existing file for binary reading ("rb").
DosErr dos_open_read(std::string_view path, DosFile& file);
// Create a file, or truncate an existing one, for binary writing ("wb").  A
// new file gets the last component exactly as given; that must be a valid
// 8.3 name (invalid_name otherwise).
DosErr dos_create(std::string_view path, DosFile& file);
// Open an existing file for binary reading and writing in place ("rb+").
DosErr dos_open_update(std::string_view path, DosFile& file);

// Reads up to size bytes; got is less than size only at the end of the file.
DosErr dos_read(DosFile& file, void* buf, size_t size, size_t& got);
// Writes all size bytes (disk_full when the disk takes fewer).
DosErr dos_write(DosFile& file, const void* buf, size_t size);

enum class DosSeek { set, cur, end };
// Moves the file position; position, when given, gets the new one.
DosErr dos_seek(DosFile& file, int64_t offset, DosSeek origin = DosSeek::set, int64_t* position = nullptr);
// The file's length in bytes.
DosErr dos_file_length(const DosFile& file, int64_t& length);
// Changes the file's length (cuts it, or extends it with zeros).
DosErr dos_set_length(DosFile& file, int64_t length);
// Forces the file's data to the disk.
DosErr dos_commit(DosFile& file);
// Closes the file, reporting a failure to write it out.  Closing a file that
// is not open is invalid_handle.
DosErr dos_close(DosFile& file);

// The last-write date and time of an open file.
DosErr dos_get_stamp(const DosFile& file, DosStamp& stamp);
// Sets them; they stay when the file is written to before it closes.
DosErr dos_set_stamp(DosFile& file, DosStamp stamp);

// Deletes a file (not a directory).  access_denied for a read-only file.
DosErr dos_delete(std::string_view path);

}  // namespace krf
