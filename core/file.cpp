/*
 * Reads and writes regular files through one buffer that also holds the file's name: the first
 * data_size bytes are data, and the zero-terminated name lies directly behind them. A file is
 * initialised, named, opened, read or written, and closed, and the name can change only while it
 * is not open. position is the logical place in the file and buffer_start the file offset of the
 * buffer's first byte. Reads get their bytes through fill_window, while writes collect in the
 * buffer until flush. Failed input and output returns 0 and sets last_error, but reading or
 * writing in the wrong state is fatal.
 */
#include "core/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/file_memory.h"
#include "core/messages.h"
#include "core/report.h"

namespace {

// Every report of the file class: group "system", unit "connect", the
// message and the empty name piece.
[[noreturn]] void file_fatal(const char* code, const char* message) {
  report_begin("system", "connect", code);
  report_message(message);
  report_name_piece("");
  report_end();
}

// A name or path change of an open file: formatted with arguments, so the
// message gets no trailing blank.
[[noreturn]] void file_fatal_still_open(const char* code, const char* function) {
  report_begin("system", "connect", code);
  report_message_format("%s: %s", function, "A nev es path valtoztatas elott le kell zarni a file-t !");
  report_name_piece("");
  report_end();
}

// The window of a block search.
constexpr std::int32_t search_window = 1000;

// Longest temporary name that open_write_replacing builds.
constexpr std::size_t temp_name_size = 4096;

// The 5 bytes are ".tmp" and its zero, so the longest name that fits has 4091 characters; a longer
// one gives 0 and leaves out unwritten.
int temp_name(char* out, const char* full_name) {
  std::size_t n = std::strlen(full_name);
  if (n + 5 > temp_name_size) return 0;
  std::memcpy(out, full_name, n);
  std::memcpy(out + n, ".tmp", 5);
  return 1;
}

int is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// After a rename the folder's entry is synced too, so that after a crash of
// the system the folder names the new file. A folder that cannot be opened
// for it (no read permission) or a file system that cannot sync one
// (EINVAL) is left as it is; a failed sync is a failed write.
int sync_folder_of(const char* full_name) {
  const char* slash = std::strrchr(full_name, '/');
  char folder[temp_name_size];
  if (slash == nullptr) {
    std::memcpy(folder, ".", 2);
  } else {
    // For "/data/x.bin" the slash is at 5 and the folder is "/data". For "/x.bin" the slash is at
    // 0, and one character is kept so that the folder is "/" and not empty.
    std::size_t n = slash == full_name ? 1 : static_cast<std::size_t>(slash - full_name);
    if (n >= sizeof folder) return 0;
    std::memcpy(folder, full_name, n);
    folder[n] = '\0';
  }
  int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  int ok = fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

// These predicates for skip_while answer nonzero for a character to pass over. The first two pass
// blanks and so stop at a ';', and the last two pass text and stop there as well.
int skip_no_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
int skip_no_space_in_line(char c) { return c == ' ' || c == '\t'; }
int skip_space(char c) { return !(c == ' ' || c == '\t' || c == ';' || c == '\n' || c == '\r'); }
int skip_line_end(char c) { return !(c == ';' || c == '\n' || c == '\r'); }

}  // namespace

// ---- opening data files ------------------------------------------------------

std::FILE* open_data_file(const char* name, const char* mode) {
  if (!name || !mode || (mode[0] != 'r' && mode[0] != 'w')) {
    errno = EINVAL;
    return nullptr;
  }
  // Only the first letter of mode counts; the stream is opened in binary either way.
  const bool write = mode[0] == 'w';
  // What is there is looked at first, so that a device is not even opened;
  // the opened descriptor is checked again, since the name may change hands.
  struct stat info;
  if (stat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  // O_NONBLOCK: opening a named pipe returns at once instead of waiting for
  // its other end (for writing it fails when there is none).
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // O_TRUNC is left out because the old content must survive until the descriptor has proved to be
  // a regular file; ftruncate empties it below. O_NOFOLLOW makes a write fail when the last part
  // of the name is a symbolic link.
  flags |= write ? (O_WRONLY | O_CREAT | O_NOFOLLOW) : O_RDONLY;
  int fd = ::open(name, flags, 0666);
  if (fd < 0) return nullptr;
  int status = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? 0 : EINVAL;
  if (status == 0 && write && ftruncate(fd, 0) != 0) status = errno;
  if (status == 0) {
    // Non-blocking mode was wanted only for the opening, so it is taken off before the stream is
    // handed out.
    int current = fcntl(fd, F_GETFL);
    if (current < 0 || fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) status = errno;
  }
  // From here a successful stream owns the descriptor. Otherwise it is closed by hand, and errno
  // is set after that because close may change it.
  std::FILE* stream = status == 0 ? fdopen(fd, write ? "wb" : "rb") : nullptr;
  if (!stream) {
    if (status == 0) status = errno;
    ::close(fd);
    errno = status;
  }
  return stream;
}

// ---- construction and buffer ----------------------------------------------

void file::init() {
  // Overwrites the fields without releasing what they held, so it must not run on a file that has
  // a buffer or an open stream. No buffer is taken yet; get_buffer does that on first need.
  point.init(&file::control);
  global_file_memory.add_file(this);
  state = file_state_no_name;
  stream = nullptr;
  last_error = file_error_none;
  position = 0;
  length = 0;
  buffer = nullptr;
  data_size = file_default_data_size;
  valid = 0;
  buffer_start = 0;
  name_length = 0;
  name_index = 0;
  replacing = 0;
  write_failed = 0;
}

void file::set_buffer_size(std::int32_t size) {
  if (size < file_min_buffer_size)
    file_fatal("E3319", "file::set_buffer_size: A kivant buffer meret nem lehet kisebb, mint 32 !");
  // reset closes the file and forgets its name. It must run before data_size is assigned, because
  // it adds the name's length back to data_size. Without a buffer there is no name either, so the
  // size is merely noted for get_buffer.
  if (buffer) {
    reset();
    data_size = size;
    buffer = static_cast<char*>(global_file_memory.alloc(size));
    buffer_start = 0;
    valid = 0;
  } else {
    data_size = size;
  }
}

// A file without a buffer has no name, so data_size is then the size of the whole allocation.
// Setting a name calls this first, which is why an opened file can rely on having a buffer.
char* file::get_buffer() {
  if (!buffer) {
    buffer = static_cast<char*>(global_file_memory.alloc(data_size));
    buffer_start = 0;
    valid = 0;
  }
  return buffer;
}

void file::reset() {
  // Closing comes first, since it still needs the buffer for unwritten data and for the name. The
  // error it records is cleared two lines below, so a caller who wants to know whether the last
  // write succeeded must call close itself.
  if (state == file_state_reading || state == file_state_writing) close();
  state = file_state_no_name;
  last_error = file_error_none;
  // The name's bytes go back to the data, so that a buffer taken later has
  // the whole size again instead of shrinking by each forgotten name.
  data_size += name_length;
  name_length = 0;
  name_index = 0;
  if (buffer) {
    global_file_memory.free(buffer);
    buffer = nullptr;
  }
}

void file::destroy() {
  reset();
  point.disconnect_all();
}

// Lets linked units control the file by command. msg_file_close keeps the name, so the file can be
// opened again, while msg_remove gives up name and buffer too. file_fatal does not return, so the
// default case needs no result.
std::int32_t file::control(connect_point* point, command* cmd) {
  file* self = unit_of<file>(point, offsetof(file, point));
  switch (command_int(cmd, 0)) {
    case msg_remove:
      self->reset();
      return 0;
    case msg_file_close:
      self->close();
      return 0;
    default:
      file_fatal("E5227", "file::control: Nem kiertekelheto command !");
  }
}

// ---- names ------------------------------------------------------------------

void file::set_full_name(const char* text) {
  if (state == file_state_reading || state == file_state_writing)
    file_fatal("E3320", "file::set_full_name: A nev es path valtoztatas elott le kell zarni a file-t !");
  get_buffer();
  std::size_t text_length = text ? std::strlen(text) : 0;
  if (text_length + 1 < 2) file_fatal("E3321", "file::set_full_name: A file nev hossza 0 !");
  // data_size + name_length is constant while the buffer lives, so the room of the old name counts
  // as free. With a total of 1000, "a/b.txt" takes 8 bytes, leaving data_size 992 and name_index
  // 994. At least one data byte must remain.
  std::int64_t total = static_cast<std::int64_t>(data_size) + name_length;
  std::int64_t new_data = total - static_cast<std::int64_t>(text_length + 1);
  if (new_data <= 0) file_fatal("E3323", "file::set_full_name: A nev nem fer a buffer-be !");
  data_size = static_cast<std::int32_t>(new_data);
  name_length = static_cast<std::int32_t>(text_length + 1);
  // memmove allows the text to overlap its destination, as when it points into the present name.
  std::memmove(buffer + data_size, text, text_length + 1);
  // The bare name begins behind the last separator among the characters
  // from the last down to the second.
  name_index = data_size;
  for (std::int32_t i = name_length - 2; i >= 1; --i) {
    if (is_separator(buffer[data_size + i])) {
      name_index = data_size + i + 1;
      break;
    }
  }
  if (state == file_state_no_name) state = file_state_closed;
  // The buffered bytes belong to the former name and may now be partly covered by the new one, so
  // the window is emptied.
  buffer_start = 0;
  valid = 0;
}

void file::set_name(const char* text) {
  if (state == file_state_reading || state == file_state_writing) {
    file_fatal_still_open("E3324", "file::set_name");
  }
  get_buffer();
  if (name_length == 0) {
    set_full_name(text);
    return;
  }
  std::size_t text_length = text ? std::strlen(text) : 0;
  if (text_length + 1 < 2) file_fatal("E3325", "file::set_name: A file nev hossza 0 !");
  // The bare name must end at the buffer's end, so the path in front of it shifts by the
  // difference in length. With a total of 1000, "dir/a.txt" starts at 990 with its bare name at
  // 994. Setting "long.txt" (9 bytes) gives new_index 991 and diff -3: the path moves to 987,
  // which becomes data_size, and name_length grows from 10 to 13.
  std::int64_t total = static_cast<std::int64_t>(data_size) + name_length;
  std::int64_t new_index = total - static_cast<std::int64_t>(text_length + 1);
  std::int64_t diff = new_index - name_index;
  if (diff != 0) {
    if (data_size + diff <= 0) file_fatal("E3326", "file::set_name: A nev nem fer a buffer-be !");
    std::int32_t path_length = name_index - data_size;
    std::memmove(buffer + data_size + diff, buffer + data_size, static_cast<std::size_t>(path_length));
    data_size = static_cast<std::int32_t>(data_size + diff);
    name_length = static_cast<std::int32_t>(name_length - diff);
    name_index = static_cast<std::int32_t>(new_index);
  }
  std::memmove(buffer + name_index, text, text_length + 1);
  if (state == file_state_no_name) state = file_state_closed;
  buffer_start = 0;
  valid = 0;
}

void file::set_path(const char* text) {
  if (state == file_state_reading || state == file_state_writing) {
    file_fatal_still_open("E3327", "file::set_path");
  }
  get_buffer();
  if (name_length == 0) {
    set_full_name(text);
    return;
  }
  // The bare name stays where it is and only the bytes in front of it change, so name_index is
  // kept. For "dir/a.txt" at 990, the path "x/" gives new_data 990 + 4 - 2 = 992. The text is used
  // as it stands, with no separator added, and null or empty text removes the path.
  std::size_t new_path = text ? std::strlen(text) : 0;
  std::int32_t old_path = name_index - data_size;
  std::int64_t new_data = static_cast<std::int64_t>(data_size) + old_path - static_cast<std::int64_t>(new_path);
  if (new_data <= 0) file_fatal("E3329", "file::set_path: A nev nem fer a buffer-be !");
  std::int64_t total = static_cast<std::int64_t>(data_size) + name_length;
  data_size = static_cast<std::int32_t>(new_data);
  name_length = static_cast<std::int32_t>(total - new_data);
  if (new_path) std::memmove(buffer + data_size, text, new_path);
  buffer_start = 0;
  valid = 0;
}

// The pointer leads into the buffer itself, so it holds only until the name is changed or the file
// is reset.
const char* file::get_full_name() {
  if (name_length == 0) file_fatal("E3330", "file::get_full_name: Nincs file nev definialva !");
  return buffer + data_size;
}

const char* file::get_name() {
  if (name_length == 0) file_fatal("E3331", "file::get_name: Nincs file nev definialva !");
  return buffer + name_index;
}

// ---- opening and closing ------------------------------------------------------

int file::open_stream(const char* mode, std::int32_t failure, std::int32_t to_temp) {
  // Does the part of opening that reading and writing share. The state is left to the callers,
  // because open_read can still fail after this has succeeded.
  if (state == file_state_no_name) {
    last_error = file_error_no_name;
    return 0;
  }
  // An open file keeps its stream and its way of closing (a replacing write
  // still renames its temporary file when it is closed).
  if (state == file_state_reading || state == file_state_writing) {
    last_error = file_error_already_open;
    return 0;
  }
  replacing = to_temp;
  const char* name = buffer + data_size;
  char temp[temp_name_size];
  // Data goes to the temporary name, so the file under the real name stays as it was until close
  // renames over it.
  if (replacing) {
    if (!temp_name(temp, name)) {
      replacing = 0;
      last_error = failure;
      return 0;
    }
    name = temp;
  }
  std::FILE* s = open_data_file(name, mode);
  if (!s) {
    replacing = 0;
    last_error = failure;
    return 0;
  }
  stream = s;
  write_failed = 0;
  position = 0;
  buffer_start = 0;
  valid = 0;
  last_error = file_error_none;
  return 1;
}

int file::open_read() {
  // open_data_file takes regular files only: a folder, a named pipe or a
  // device is no data.
  if (!open_stream("rb", file_error_open_read, 0)) return 0;
  // The length is measured once, here, and later bounds every position and refill. It must fit 32
  // bits, so a file above 2147483647 bytes is refused. The stream is left at its end, which does
  // no harm because fill_window seeks before it reads.
  long end = -1;
  if (std::fseek(stream, 0, SEEK_END) == 0) end = std::ftell(stream);
  if (end < 0 || end > INT32_MAX) {
    std::fclose(stream);
    stream = nullptr;
    last_error = file_error_open_read;
    return 0;
  }
  length = static_cast<std::int32_t>(end);
  state = file_state_reading;
  return 1;
}

int file::open_write() {
  if (!open_stream("wb", file_error_open_write, 0)) return 0;
  state = file_state_writing;
  return 1;
}

int file::open_write_replacing() {
  if (!open_stream("wb", file_error_open_write, 1)) return 0;
  state = file_state_writing;
  return 1;
}

void file::close() {
  std::int32_t error = file_error_none;
  if (state == file_state_reading || state == file_state_writing) {
    if (state == file_state_writing) {
      // write_failed remembers a flush that failed earlier, even if a later call has cleared
      // last_error since.
      if (!flush() || write_failed) error = file_error_write;
      if (replacing && error == file_error_none) {
        // The data must be on the disk before the rename; otherwise a crash could leave the real
        // name pointing at incomplete content. A plain write does without this sync.
        if (std::fflush(stream) != 0 || fsync(fileno(stream)) != 0) error = file_error_write;
      }
      if (std::fclose(stream) != 0 && error == file_error_none) error = file_error_write;
      if (replacing) {
        char temp[temp_name_size];
        // The name cannot have changed while the file was open, so this builds the same temporary
        // name that open_stream used, and it is known to fit.
        temp_name(temp, buffer + data_size);
        if (error == file_error_none) {
          if (std::rename(temp, buffer + data_size) != 0 || !sync_folder_of(buffer + data_size))
            error = file_error_write;
        }
        // After any failure before the rename, the old file is still whole and only the temporary
        // one is deleted. If just the folder sync failed, the temporary name is already gone and
        // this finds nothing.
        if (error != file_error_none) std::remove(temp);
        replacing = 0;
      }
    } else {
      std::fclose(stream);
    }
    stream = nullptr;
    state = file_state_closed;
  }
  // The first error found is the one kept. The file counts as closed even after an error, and
  // closing a file that is not open merely clears last_error.
  last_error = error;
}

void file::discard() {
  if (state == file_state_writing) {
    // flush is skipped on purpose: bytes still in the buffer are dropped. Bytes flushed before
    // remain in a file written directly, while a replacing write loses its temporary file and
    // leaves the old file untouched.
    std::fclose(stream);
    stream = nullptr;
    if (replacing) {
      char temp[temp_name_size];
      if (temp_name(temp, buffer + data_size)) std::remove(temp);
      replacing = 0;
    }
    state = file_state_closed;
  } else if (state == file_state_reading) {
    close();
  }
  last_error = file_error_none;
}

int file::flush() {
  if (state != file_state_writing) return 1;
  // Unwritten bytes start at buffer[0]: with buffer_start 4096 and position 4196, 100 bytes are
  // written and buffer_start becomes 4196. After a failure buffer_start stays, and write_failed
  // makes close report the error.
  std::int32_t pending = position - buffer_start;
  if (pending == 0) return 1;
  if (std::fwrite(buffer, 1, static_cast<std::size_t>(pending), stream) != static_cast<std::size_t>(pending)) {
    last_error = file_error_write;
    write_failed = 1;
    return 0;
  }
  buffer_start = position;
  return 1;
}

// ---- positioning ----------------------------------------------------------------

void file::seek(std::int32_t to) {
  if (state != file_state_reading) file_fatal("E3332", "file::seek: Nincs nyitva a file !");
  // Moving the position touches neither stream nor buffer; the next fill_window decides whether
  // anything must be read.
  set_position(to);
}

void file::seek_start() {
  if (state != file_state_reading) file_fatal("E3334", "file::seek_start: Nincs nyitva a file !");
  position = 0;
}

void file::seek_move(std::int32_t amount) {
  if (state != file_state_reading) file_fatal("E3335", "file::seek_move: Nincs nyitva a file !");
  // The sum is formed in 64 bits and clamped, so 2000000000 + 2000000000 becomes INT32_MAX instead
  // of wrapping to a negative value, and set_position then cuts it to the length.
  set_position(static_cast<std::int32_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(position) + amount, INT32_MIN, INT32_MAX)));
}

std::int32_t file::tell() {
  if (state != file_state_reading) file_fatal("E3336", "file::tell: Nincs nyitva a file !");
  return position;
}

// Keeps position within 0 to length, where length itself means the end of the file.
void file::set_position(std::int32_t to) {
  if (to < 0)
    position = 0;
  else if (to >= length)
    position = length;
  else
    position = to;
}

// ---- the read buffer -----------------------------------------------------------

void file::fill_window(std::int32_t* index, std::int32_t* count, std::int32_t at, std::int32_t wanted) {
  if (state != file_state_reading) {
    *index = 0;
    *count = 0;
    return;
  }
  std::int64_t d = static_cast<std::int64_t>(at) - buffer_start;
  // Everything wanted is already buffered: with buffer_start 1000, valid 500, at 1200 and wanted
  // 100, the index is 200 and nothing is read.
  if (d >= 0 && d + wanted <= valid) {
    *index = static_cast<std::int32_t>(d);
    *count = wanted;
    return;
  }
  std::int32_t read_index = 0;
  std::int32_t amount = data_size;
  bool kept_in_front = false;
  if (d >= 0) {
    // Moving forward keeps the overlapping tail. With data_size 1000, a full buffer from offset 0
    // and at 900, the last 100 bytes go to the front and up to 900 more are read behind them, from
    // offset 1000.
    std::int64_t tail = valid - d;
    if (tail < 1) {
      valid = 0;
    } else {
      if (d != 0) std::memmove(buffer, buffer + d, static_cast<std::size_t>(tail));
      valid = static_cast<std::int32_t>(tail);
      read_index = valid;
      amount = data_size - valid;
    }
  } else {
    // Moving backward keeps the overlapping head. With data_size 1000, a full buffer from offset
    // 5000 and at 4800, d is -200 and k is 800: those bytes shift up by 200 and only the 200 in
    // front are read. k is cut to valid so that no stale bytes count as kept, and without an
    // overlap the whole window is read anew.
    std::int64_t k = data_size + d;
    if (k > 0 && k > valid) k = valid;
    if (k > 0) {
      std::memmove(buffer - d, buffer, static_cast<std::size_t>(k));
      valid = static_cast<std::int32_t>(k);
      amount = static_cast<std::int32_t>(-d);
      kept_in_front = true;
    } else {
      valid = 0;
    }
  }
  buffer_start = at;
  std::int64_t from = static_cast<std::int64_t>(buffer_start) + read_index;
  // The request is cut at the end of the file, so a shorter read below is a real error and not the
  // normal end.
  if (from + amount > length) amount = static_cast<std::int32_t>(std::max<std::int64_t>(0, length - from));
  if (amount > 0) {
    // A failed seek is tolerated when the stream already stands at the right offset.
    bool placed = std::fseek(stream, static_cast<long>(from), SEEK_SET) == 0;
    if (!placed && std::ftell(stream) != from) {
      last_error = file_error_seek;
      valid = 0;
      *index = 0;
      *count = 0;
      return;
    }
    std::size_t got = std::fread(buffer + read_index, 1, static_cast<std::size_t>(amount), stream);
    if (got == static_cast<std::size_t>(amount)) {
      valid += amount;
    } else {
      last_error = file_error_read;
      // The kept bytes no longer start at buffer[0]: nothing valid is left.
      if (kept_in_front) valid = 0;
    }
  }
  *index = 0;
  *count = std::min(wanted, valid);
}

void file::get_read_window(char** window, std::int32_t* count, std::int32_t wanted) {
  std::int32_t index = 0;
  fill_window(&index, count, position, wanted);
  *window = buffer + index;
}

// ---- reading -------------------------------------------------------------------------

int file::read(void* destination, std::int32_t count) {
  if (state != file_state_reading) file_fatal("E3337", "file::read(2): Nincs nyitva a file !");
  last_error = file_error_none;
  char* out = static_cast<char*>(destination);
  std::int32_t copied = 0;
  // A block larger than the data part arrives in several windows. If the file ends midway the
  // result is 0, but the bytes copied so far stay in the destination and position has moved past
  // them.
  while (copied < count) {
    if (position >= length) return 0;
    std::int32_t want = count - copied;
    std::int32_t index = 0, got = 0;
    fill_window(&index, &got, position, want);
    // A refill error counts only if too few bytes came; kept bytes can still satisfy the request.
    if (got < want && last_error != file_error_none) return 0;
    if (got <= 0) return 0;
    std::memcpy(out + copied, buffer + index, static_cast<std::size_t>(got));
    copied += got;
    set_position(position + got);
  }
  return 1;
}

int file::read_value(void* value, std::int32_t width, const char* state_code, const char* state_text,
                     const char* short_code, const char* short_text) {
  if (state != file_state_reading) file_fatal(state_code, state_text);
  last_error = file_error_none;
  std::int32_t index = 0, got = 0;
  fill_window(&index, &got, position, width);
  if (got >= width) {
    std::memcpy(value, buffer + index, static_cast<std::size_t>(width));
    set_position(position + width);
    return 1;
  }
  // A read error leaves the position alone. A value cut off by the end of the file, such as 4
  // bytes wanted with 2 left, moves to the end and gives 0. What remains is a short window in
  // mid-file, as when the name leaves fewer than 4 data bytes, and that is fatal.
  if (last_error != file_error_none) return 0;
  set_position(position + got);
  if (position >= length) return 0;
  file_fatal(short_code, short_text);
}

int file::read(std::uint8_t* value) {
  return read_value(value, 1, "E3338", "file::read(b): Nincs nyitva a file !", "E0033",
                    "file::read(byte): Valami csoda folytan hiba nelkul tudtunk beolvasni byte-ot !");
}

int file::read(char* value) {
  return read_value(value, 1, "E3339", "file::read(b): Nincs nyitva a file !", "E0034",
                    "file::read(char): Valami csoda folytan hiba nelkul tudtunk beolvasni char-ot !");
}

int file::read(std::int32_t* value) {
  return read_value(value, 4, "E3340", "file::read(l): Nincs nyitva a file !", "E0035",
                    "file::read(long): Valami csoda folytan hiba nelkul tudtunk beolvasni long-ot !");
}

int file::read(float* value) {
  return read_value(value, 4, "E3341", "file::read(f): Nincs nyitva a file !", "E0036",
                    "file::read(float): Valami csoda folytan hiba nelkul tudtunk beolvasni float-ot !");
}

// ---- writing ----------------------------------------------------------------------------

int file::write(const void* source, std::int32_t count) {
  if (state != file_state_writing) file_fatal("E3342", "file::write(2): Nincs nyitva a file !");
  last_error = file_error_none;
  const char* in = static_cast<const char*>(source);
  while (count > 0) {
    std::int32_t pending = position - buffer_start;
    std::int32_t placed;
    // A piece that does not fit forces a flush, after which the buffer is filled from its start.
    // With data_size 1000, 900 bytes pending and 2500 to write, the 900 are flushed, two pieces of
    // 1000 follow, and the last 500 wait in the buffer.
    if (count > data_size - pending) {
      if (!flush()) return 0;
      placed = std::min(count, data_size);
      std::memcpy(buffer, in, static_cast<std::size_t>(placed));
    } else {
      placed = count;
      std::memcpy(buffer + pending, in, static_cast<std::size_t>(placed));
    }
    position += placed;
    in += placed;
    count -= placed;
  }
  return 1;
}

int file::write_value(const void* value, std::int32_t width, const char* state_code, const char* state_text,
                      const char* room_code, const char* room_text) {
  if (state != file_state_writing) file_fatal(state_code, state_text);
  last_error = file_error_none;
  // A value is not split across two flushes. An empty buffer that is still too small means the
  // data part is narrower than the value, which is fatal.
  if (position - buffer_start + width > data_size) {
    if (!flush()) return 0;
    if (width > data_size) file_fatal(room_code, room_text);
  }
  std::memcpy(buffer + (position - buffer_start), value, static_cast<std::size_t>(width));
  position += width;
  return 1;
}

int file::write(std::uint8_t value) {
  return write_value(&value, 1, "E3343", "file::write(b): Nincs nyitva a file !", "E0037",
                     "file::write(byte): Valami csoda folytan hiba nem tudtunk a byte-nak helyet csinalni!");
}

int file::write(char value) {
  return write_value(&value, 1, "E3344", "file::write(b): Nincs nyitva a file !", "E0038",
                     "file::write(char): Valami csoda folytan hiba nem tudtunk a char-nak helyet csinalni!");
}

int file::write(std::int32_t value) {
  return write_value(&value, 4, "E3345", "file::write(l): Nincs nyitva a file !", "E0039",
                     "file::write(long): Valami csoda folytan hiba nem tudtunk a long-nak helyet csinalni!");
}

int file::write(float value) {
  return write_value(&value, 4, "E3346", "file::write(f): Nincs nyitva a file !", "E0040",
                     "file::write(float): Valami csoda folytan hiba nem tudtunk a float-nak helyet csinalni!");
}

// Offers room for text to be placed directly in the buffer. Nothing is committed here; position
// moves when write_from_buffer is called. If the room behind the pending bytes is too small they
// are flushed and the window starts at buffer[0], and count may still be below wanted when
// data_size is.
void file::get_write_window(char** window, std::int32_t* count, std::int32_t wanted) {
  get_buffer();
  std::int32_t pending = position - buffer_start;
  if (static_cast<std::int64_t>(pending) + wanted <= data_size) {
    *window = buffer + pending;
    *count = wanted;
    return;
  }
  *window = buffer;
  if (!flush()) {
    *count = 0;
    last_error = file_error_write;
    return;
  }
  *count = std::min(wanted, data_size);
}

int file::write_from_buffer(const char* text) {
  if (state != file_state_writing) file_fatal("E3347", "file::write_from_buffer: Nincs nyitva a file !");
  // The text was formatted into the write window at the position: commit at
  // most the room left in the buffer, never past its data part.
  std::int32_t pending = position - buffer_start;
  std::size_t room = static_cast<std::size_t>(data_size - pending);
  // The terminating zero is not counted, so the next write begins on top of it.
  position += static_cast<std::int32_t>(strnlen(text, room));
  last_error = file_error_none;
  return 1;
}

// ---- text scanning --------------------------------------------------------------------

// 1 when the count bytes of block stand in the file at position at, 0 when
// they do not, -1 when the file ends or a refill fails first.
int file::compare_at(std::int32_t at, const char* block, std::int32_t count) {
  std::int32_t done = 0;
  // Compares in pieces, so the block may be longer than one window. Each refill can replace the
  // buffer, so the caller's pointers into it are void afterwards.
  while (done < count) {
    if (at + done >= length) return -1;
    std::int32_t index = 0, got = 0;
    std::int32_t want = std::min(count - done, search_window);
    fill_window(&index, &got, at + done, want);
    if (got <= 0 || (got < want && last_error != file_error_none)) return -1;
    if (std::memcmp(buffer + index, block + done, static_cast<std::size_t>(got)) != 0) return 0;
    done += got;
  }
  return 1;
}

int file::search(const void* block, std::int32_t count) {
  if (state != file_state_reading) file_fatal("E3350", "file::search(2): Nincs nyitva a file !");
  if (count <= 0) file_fatal("E3351", "file::search(2): Ures block keresese nem lehetseges !");
  last_error = file_error_none;
  const char* wanted = static_cast<const char*>(block);
  std::int32_t start = position;
  std::int32_t at = position;
  while (at < length) {
    std::int32_t index = 0, got = 0;
    fill_window(&index, &got, at, search_window);
    if (got <= 0 || last_error != file_error_none) break;
    // This is provisional: a match sets the position right behind the block, and every failing way
    // out puts it back to start.
    position = at + got;
    std::int32_t i = 0;
    bool reread = false;
    while (i < got) {
      const char* w = buffer + index;
      const void* hit = std::memchr(w + i, wanted[0], static_cast<std::size_t>(got - i));
      if (!hit) break;
      i = static_cast<std::int32_t>(static_cast<const char*>(hit) - w);
      std::int32_t candidate = at + i;
      if (i + count <= got) {
        if (std::memcmp(w + i, wanted, static_cast<std::size_t>(count)) == 0) {
          set_position(candidate + count);
          return 1;
        }
      } else {
        // The candidate crosses the window's end, so it is compared through refills. With 1000
        // bytes in the window, a hit at 998 and a block of 4, the last 2 bytes lie beyond; on a
        // mismatch the scan resumes at offset 999.
        int r = compare_at(candidate, wanted, count);
        if (r == 1) {
          set_position(candidate + count);
          return 1;
        }
        // If the block runs past the end from here, a later start would too, so the search can
        // stop.
        if (r < 0) {
          // A refill failed, or the block would run past the end of the file.
          position = start;
          return 0;
        }
        // The window was replaced: go on from the byte behind the candidate.
        at = candidate + 1;
        reread = true;
        break;
      }
      ++i;
    }
    // Windows need no overlap, because candidates crossing the end were already checked.
    if (!reread) at += got;
  }
  position = start;
  return 0;
}

int file::search(const char* text) {
  if (state != file_state_reading) file_fatal("E3352", "file::search(1): Nincs nyitva a file !");
  // The terminating zero is not part of what is sought, and an empty text is fatal in the search
  // it calls.
  return search(text, static_cast<std::int32_t>(std::strlen(text)));
}

void file::skip_while(int (*skip)(char), const char* code, const char* text) {
  char c = 0;
  while (position < length) {
    if (!read(&c)) {
      if (last_error != file_error_none) file_fatal(code, text);
      break;
    }
    if (!skip(c)) break;
  }
  // The character that stopped the loop has been read already, so the position steps back onto it:
  // in "  ab" three characters are read and the position returns from 3 to 2.
  seek_move(-1);
}

void file::go_no_space() { skip_while(skip_no_space, "E0041", "file::go_no_space: Hiba tortent !"); }

void file::go_no_space_in_line() {
  skip_while(skip_no_space_in_line, "E0042", "file::go_no_space_in_line: Hiba tortent !");
}

void file::go_space() { skip_while(skip_space, "E0043", "file::go_space: Hiba tortent !"); }

// The position stays on the ';' or line end itself, so calling this again without moving on stays
// there.
void file::go_line_end() { skip_while(skip_line_end, "E0044", "file::go_line_end: Hiba tortent !"); }
