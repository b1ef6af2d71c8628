/*
 * Formats and parses numbers, translates text-mode line ends and finds files by name ignoring
 * case. Number texts come from to_chars, or from printf run under a C locale set for the calling
 * thread, and are read back with from_chars behind a layer of rules. Text-mode files are stdio
 * streams over a descriptor, with their own read-ahead. Path lookup shares a small cache of folder
 * listings under one mutex, and a cached listing counts only while the folder's lstat still agrees
 * with it.
 */
#include "platform/core/Crt.h"

#include "platform/core/File.h"
#include "platform/core/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>
#include <mutex>
#include <vector>

// to_chars writes lower case, so the whole text is raised afterwards: 1e20 at precision 6 goes
// from "1e+20" to "1E+20", and "inf" to "INF". A text longer than the buffer falls back to printf.
std::string PrintfG(double value, int precision) {
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  if (ec != std::errc()) return StringPrintf("%.*G", precision, value);
  std::string out(buf, end);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The largest doubles have 309 digits before the point, so with a sign and the point the buffer
// still holds 89 decimals. Anything longer takes the printf route.
std::string PrintfFixed(double value, int precision) {
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
  if (ec != std::errc()) return StringPrintf("%.*f", precision, value);
  return std::string(buf, end);
}

std::string GcvtString(double value, int digits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  digits = std::clamp(digits, 1, 40);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);  // "-d.ddde+XX": digits and exponent, rounded once
  std::string_view s(buf);
  std::string sign;
  if (s.front() == '-') {
    sign = "-";
    s.remove_prefix(1);
  }
  const size_t e = s.find('e');
  std::string mantissa;
  for (char c : s.substr(0, e))  // digits only: the decimal mark may follow the user's locale
    if (c >= '0' && c <= '9') mantissa += c;
  const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  // Zero keeps its point and its sign: "0." or "-0.".
  if (mantissa == "0") return sign + "0.";

  std::string out = sign;
  // The exponent is the one after rounding: 9.99 with 2 digits prints as "1.0e+01", so it is laid
  // out as "10." and not in exponent form.
  if (exponent < -4 || exponent >= digits) {
    out += mantissa[0];
    out += '.';
    out += mantissa.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
  }
  if (exponent >= 0) {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    // Puts back integer zeros that were stripped with the trailing ones: 5000 has the mantissa "5"
    // and exponent 3, so three zeros return.
    if (mantissa.size() < intDigits) mantissa.append(intDigits - mantissa.size(), '0');
    return out + mantissa.substr(0, intDigits) + "." + mantissa.substr(intDigits);
  }
  // One zero fewer than the exponent's size follows the point: 0.05 has exponent -2 and gives
  // "0.05".
  return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
}

// The buffer must hold the text and its terminator. With the digits capped at 40 that is at most
// 48 bytes: a sign, 40 digits, the point, an exponent such as "e-308" and the null.
char* _gcvt(double value, int digits, char* buffer) {
  const std::string s = GcvtString(value, digits);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return buffer;
}

// The precision is capped so that the result fits the buffer: 340 decimals need at most 348
// characters.
std::string ExponentString(double value, int precision) {
  char buffer[400];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                               std::clamp(precision, 0, 340));
  std::string s(buffer, r.ec == std::errc() ? r.ptr : buffer);
  const size_t e = s.find_last_of('e');
  // Counts the digits after the 'e' and its sign, and pads them to three: "1.000000e+00" has two,
  // so one zero goes in. "nan" and "inf" contain no 'e' and pass through unchanged.
  if (e != std::string::npos && e + 2 < s.size()) {
    const size_t digits = s.size() - (e + 2);
    if (digits < 3) s.insert(e + 2, 3 - digits, '0');
  }
  return s;
}

namespace {
// Created once, at the first call, and kept for the life of the process, so no caller frees it.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}
}  // namespace

void StringAppendV(std::string& out, const char* format, va_list args) {
  // The locale is switched for this thread only, so other threads keep theirs.
  const locale_t previous = uselocale(CLocale());
  char small[256];
  va_list copy;
  va_copy(copy, args);
  // The first pass works on a copy, because formatting uses up a va_list and a long text needs
  // `args` again. Up to 255 characters fit here; from 256 on the second pass is taken.
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed > 0 && static_cast<size_t>(needed) < sizeof small) {
    out.append(small, static_cast<size_t>(needed));
  } else if (needed > 0) {
    const size_t start = out.size();
    // Formats straight into the grown string. The size passed is one larger than the text because
    // vsnprintf also writes a null, which lands on the string's own terminator.
    out.resize(start + static_cast<size_t>(needed));
    std::vsnprintf(out.data() + start, static_cast<size_t>(needed) + 1, format, args);
  }
  // Has to run on each way out, or the calling thread would be left in the C locale.
  uselocale(previous);
}

std::string StringPrintfV(const char* format, va_list args) {
  std::string out;
  StringAppendV(out, format, args);
  return out;
}

void StringAppendF(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringAppendV(out, format, args);
  va_end(args);
}

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = StringPrintfV(format, args);
  va_end(args);
  return out;
}

std::string TextModeWrite(std::string_view text) {
  std::string out;
  // Room for one line end in 16 characters; a guess that saves reallocations and sets no limit.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string TextModeRead(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1A') break;
    // Drops a CR only when an LF follows directly. "\r\r\n" therefore reads as "\r\n", which
    // undoes what TextModeWrite makes of "\r\n", and a lone CR stays.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += c;
  }
  return out;
}

namespace {

// A text-mode stream: line ends translated on the way to and from the descriptor.
struct TextStream {
  // Owned by this object once CrtFopen has made the stream; TextClose closes it.
  int fd = -1;
  std::string raw;  // bytes read but not yet handed out
  size_t rawPos = 0;
  bool rawEof = false;
  // Set when a Ctrl-Z is met. Reads then report end of file until a seek clears it.
  bool ctrlZ = false;
};

// The read callback of the stream. Each pass either refills the read-ahead or deals with one byte
// of it, and a result of 0 means end of file.
ssize_t TextRead(void* cookie, char* buf, size_t size) {
  auto* ts = static_cast<TextStream*>(cookie);
  size_t out = 0;
  while (out < size && !ts->ctrlZ) {
    // Keep at least two bytes ahead so a CR LF split across reads is still seen as one line end.
    if (ts->raw.size() - ts->rawPos < 2 && !ts->rawEof) {
      ts->raw.erase(0, ts->rawPos);
      ts->rawPos = 0;
      char chunk[8192];
      const ssize_t n = ::read(ts->fd, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Bytes already translated are handed over first; a lasting error is met again at the next
        // call, which then returns -1.
        return out > 0 ? static_cast<ssize_t>(out) : -1;
      }
      if (n == 0) ts->rawEof = true;
      ts->raw.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (ts->rawPos >= ts->raw.size()) break;  // end of file
    const char c = ts->raw[ts->rawPos];
    if (c == '\x1A') {
      ts->ctrlZ = true;
      break;
    }
    if (c == '\r' && ts->rawPos + 1 < ts->raw.size() && ts->raw[ts->rawPos + 1] == '\n') {
      // Skips the CR alone; the next pass hands out the LF. A CR that is the file's last byte has
      // no successor and is kept.
      ++ts->rawPos;
      continue;
    }
    buf[out++] = c;
    ++ts->rawPos;
  }
  return static_cast<ssize_t>(out);
}

// write may take fewer bytes than offered, so the rest is offered again until nothing is left. An
// interrupted call is repeated.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t TextWrite(void* cookie, const char* buf, size_t size) {
  auto* ts = static_cast<TextStream*>(cookie);
  const std::string translated = TextModeWrite(std::string_view(buf, size));
  // Success reports the size stdio passed in, not the longer translated one, since stdio compares
  // the result with its own count.
  return WriteAll(ts->fd, translated.data(), translated.size()) ? static_cast<ssize_t>(size) : -1;
}

int TextSeek(void* cookie, off64_t* pos, int whence) {
  auto* ts = static_cast<TextStream*>(cookie);
  // Positions are those of the file's bytes; read-ahead is dropped and the descriptor repositioned.
  off64_t target = *pos;
  // The descriptor is ahead of the reader by the bytes still unread. With 8192 bytes read and 100
  // used, a relative seek of 0 must go back 8092.
  if (whence == SEEK_CUR) target -= static_cast<off64_t>(ts->raw.size() - ts->rawPos);
  const off64_t r = ::lseek64(ts->fd, target, whence);
  if (r < 0) return -1;
  // Reached only after a successful seek, so a failed one leaves the read-ahead usable.
  ts->raw.clear();
  ts->rawPos = 0;
  ts->rawEof = false;
  ts->ctrlZ = false;
  *pos = r;
  return 0;
}

int TextClose(void* cookie) {
  auto* ts = static_cast<TextStream*>(cookie);
  const int r = ::close(ts->fd);
  delete ts;
  return r;
}

}  // namespace

// A binary mode goes to fopen directly. Otherwise the file is opened as a descriptor and wrapped
// in a stream whose callbacks translate line ends.
FILE* CrtFopen(const char* path, const char* mode) {
  if (!path || !mode || !*mode || !std::strchr("rwa", mode[0])) {
    errno = EINVAL;
    return nullptr;
  }
  const bool plus = std::strchr(mode, '+') != nullptr;
  const bool binary = std::strchr(mode, 'b') != nullptr;
  const std::string native = NativePath(path);
  // Rebuilt from the first letter and the '+', which drops the 't' that the mode may carry: "rt+"
  // becomes "r+".
  std::string cleanMode(1, mode[0]);
  if (plus) cleanMode += '+';
  if (binary) return std::fopen(native.c_str(), (cleanMode + "b").c_str());

  int flags = plus ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  const int fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto* ts = new TextStream;
  ts->fd = fd;
  // From here on fclose reaches TextClose, which releases both the descriptor and the object. If
  // no stream was made, both are released below.
  FILE* f = fopencookie(ts, cleanMode.c_str(), cookie_io_functions_t{TextRead, TextWrite, TextSeek, TextClose});
  if (!f) {
    // Saved because the clean-up calls may change errno before the caller reads it.
    const int err = errno;
    ::close(fd);
    delete ts;
    errno = err;
  }
  return f;
}

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Gathers the digits in 64 bits and clamps at the end, so "2147483648" gives 2147483647 while
// "-2147483648" is exact. Null and texts without digits give 0.
int32_t ParseInt32(const char* text) {
  if (!text) return 0;
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Stops soon after the 32-bit range is left, so the 64-bit value cannot overflow however many
    // digits follow.
    if (value > int64_t(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t CrtAtoi(const char* text) { return ParseInt32(text); }
int32_t CrtAtol(const char* text) { return ParseInt32(text); }

namespace {

// Checks the rules and the sign by hand, then leaves the digits to from_chars. `value` is written
// only just before success is returned, so a refused text leaves it as it was.
template <class T>
const char* ParseCNumberT(const char* first, const char* last, T& value, const CNumberRules& rules) {
  if (!first || first > last) return nullptr;
  const char* p = first;
  if (rules.skipSpace)
    while (p < last && IsCSpace(*p)) ++p;
  bool negative = false;
  if (p < last && (*p == '-' || (rules.plusSign && *p == '+'))) negative = *p++ == '-';
  // from_chars would take a '-' of its own, so a second sign is refused here: "+-5" is no number.
  if (p == last || *p == '+' || *p == '-') return nullptr;
  // The prefix counts only with a hexadecimal digit after it, directly or behind a point.
  // Otherwise "0x" reads as the number 0, ending before the 'x'.
  const bool hex = rules.hex && last - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                   (std::isxdigit(static_cast<unsigned char>(p[2])) ||
                    (p[2] == '.' && last - p > 3 && std::isxdigit(static_cast<unsigned char>(p[3]))));
  const bool digits = std::isdigit(static_cast<unsigned char>(*p)) ||
                      (*p == '.' && p + 1 < last && std::isdigit(static_cast<unsigned char>(p[1])));
  // Without `infNan` the text must begin like a number, so from_chars gets no chance to accept
  // "inf" or "nan".
  if (!hex && !digits && !rules.infNan) return nullptr;
  // from_chars expects hexadecimal digits without their "0x".
  const char* from = hex ? p + 2 : p;
  T v{};
  const std::from_chars_result r =
      std::from_chars(from, last, v, hex ? std::chars_format::hex : std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return nullptr;
  if (r.ec == std::errc::result_out_of_range) {
    if (rules.inRange) return nullptr;
    // Too large or too small for the type: the exponent's sign says which (a mantissa of hundreds of digits
    // without one is too large).
    const char mark = hex ? 'p' : 'e';
    // Subtracting 32 gives the upper-case letter in ASCII. "1e-400" has a '-' after the mark and
    // becomes 0 for a double, while "1e400" becomes infinity.
    const char* e = std::find_if(from, r.ptr, [mark](char c) { return c == mark || c == mark - 32; });
    const bool tiny = e != r.ptr && e + 1 < r.ptr && e[1] == '-';
    v = tiny ? T(0) : std::numeric_limits<T>::infinity();
  }
  if (rules.whole && r.ptr != last) return nullptr;
  // The sign is applied last, so "-0" and negative values too small for the type give a negative
  // zero.
  value = negative ? -v : v;
  return r.ptr;
}

}  // namespace

const char* ParseCNumber(const char* first, const char* last, double& value, const CNumberRules& rules) {
  return ParseCNumberT(first, last, value, rules);
}

const char* ParseCNumber(const char* first, const char* last, float& value, const CNumberRules& rules) {
  return ParseCNumberT(first, last, value, rules);
}

double CrtAtof(const char* text) {
  if (!text) return 0.0;
  // Decimal forms only: hexadecimal, infinities and NaNs read as 0.
  CNumberRules rules;
  rules.infNan = false;
  double value = 0.0;
  return ParseCNumber(text, text + std::strlen(text), value, rules) ? value : 0.0;
}

// Produces the digits lowest first and reverses them at the end. A radix outside 2 to 36 gives an
// empty string. Outside radix 10 a negative value shows its 32-bit pattern: -1 in radix 16 is
// "ffffffff".
std::string CrtLtoa(int32_t value, int radix) {
  if (radix < 2 || radix > 36) return {};
  const bool negative = radix == 10 && value < 0;
  // Negated as unsigned, because INT32_MIN has no positive int32_t counterpart; here it becomes
  // 2147483648.
  uint32_t v = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  std::string out;
  // The body runs at least once, so 0 gives "0".
  do {
    const uint32_t d = v % static_cast<uint32_t>(radix);
    out += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= static_cast<uint32_t>(radix);
  } while (v);
  if (negative) out += '-';
  std::reverse(out.begin(), out.end());
  return out;
}

namespace {

// lstat does not follow a link, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat own;
  return ::lstat(path.c_str(), st ? st : &own) == 0;
}

// An empty folder stands for the current one, so the name stays relative. The root's slash is not
// doubled.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The listings of a few small folders, kept while each folder stays as it was listed: a file that is missing (an
// instrument's default settings) is looked for again at every open. A folder changed within two seconds of its
// listing is listed anew each time, as a second change in the same clock tick would leave its time unchanged.
struct Listing {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec changed {};
  std::vector<std::string> names;
  // Paths below the folder found missing at its first component, each with what it resolved to.
  std::vector<std::pair<std::string, std::string>> missing;
};
constexpr size_t kListings = 8, kListedNames = 256, kMissingPaths = 16;
// Guards gListings and all it holds. It is not held while a folder is read or looked at on disk,
// so a slow folder does not block other lookups.
std::mutex gListingsLock;
std::vector<Listing> gListings;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Adding, removing or renaming an entry changes the folder's modification time, and device and
// inode tell a folder from another put in its place under the same path.
bool SameFolder(const Listing& l, const std::string& dir, const struct stat& st) {
  return l.path == dir && l.dev == st.st_dev && l.ino == st.st_ino && SameTime(l.changed, st.st_mtim);
}

// A folder that cannot be opened gives an empty list, the same as one without matches.
std::vector<std::string> ListFolder(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

// The entries of `dir` equal to `name` ignoring case; `st`, when given, is the folder's own lstat.
std::vector<std::string> MatchesNoCase(const std::string& dir, const std::string& name, const struct stat* st) {
  std::vector<std::string> matches;
  const bool cacheable = st && S_ISDIR(st->st_mode);
  if (cacheable) {
    std::lock_guard<std::mutex> lock(gListingsLock);
    for (const Listing& l : gListings)
      if (SameFolder(l, dir, *st)) {
        for (const std::string& n : l.names)
          if (EqualsNoCase(n, name)) matches.push_back(n);
        // Returns even without a match: a current listing is proof that the name is absent.
        return matches;
      }
  }
  std::vector<std::string> names = ListFolder(dir);
  for (const std::string& n : names)
    if (EqualsNoCase(n, name)) matches.push_back(n);
  if (cacheable) {
    struct timespec now {};
    std::lock_guard<std::mutex> lock(gListingsLock);
    // Another thread may have listed the same folder meanwhile; removing its entry keeps one
    // listing for each path.
    std::erase_if(gListings, [&](const Listing& l) { return l.path == dir; });
    // A folder changed at second 100 is kept from second 103 on, not at 102. The time stored was
    // taken before the listing, so a change made during it shows up as a mismatch at the next
    // lookup.
    if (names.size() <= kListedNames && ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
        st->st_mtim.tv_sec + 2 < now.tv_sec) {
      // New listings go to the back, so the front one has been held longest.
      if (gListings.size() >= kListings) gListings.erase(gListings.begin());
      gListings.push_back({dir, st->st_dev, st->st_ino, st->st_mtim, std::move(names), {}});
    }
  }
  return matches;
}

// A path found missing below a folder that is unchanged since: one look at the folder instead of one at each
// component and a listing.
bool KnownMissing(const std::string& native, std::string& resolved) {
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(gListingsLock);
    for (const Listing& l : gListings)
      for (const auto& [path, result] : l.missing)
        if (path == native) {
          // Copies are taken because the listing may be replaced while the lock is released for
          // the lstat below.
          folder = l.path;
          resolved = result;
        }
  }
  struct stat st;
  if (folder.empty() || !Exists(folder, &st)) return false;
  std::lock_guard<std::mutex> lock(gListingsLock);
  // The listing is looked up afresh under the new lock. If the folder has changed or its listing
  // is gone, the answer is false and the caller searches in full.
  return std::any_of(gListings.begin(), gListings.end(), [&](const Listing& l) { return SameFolder(l, folder, st); });
}

// Records nothing unless a listing of the folder in this very state is cached. The notes live
// inside that listing and vanish with it, so they cannot outlast a change of the folder.
void NoteMissing(const std::string& folder, const struct stat& st, const std::string& native,
                 const std::string& resolved) {
  std::lock_guard<std::mutex> lock(gListingsLock);
  for (Listing& l : gListings)
    if (SameFolder(l, folder, st) && l.missing.size() < kMissingPaths) l.missing.emplace_back(native, resolved);
}

// FindFileNoCase with what the caller knows: whether the exact name may exist, and the folder's lstat.
std::optional<std::string> FindNoCase(const std::string& dir, const std::string& name, bool tryExact,
                                      const struct stat* dirStat) {
  if (name.empty()) return std::nullopt;
  // `tryExact` is false when the caller has already seen the exact name fail, which saves an
  // lstat.
  if (tryExact && Exists(Join(dir, name))) return Join(dir, name);
  std::vector<std::string> matches = MatchesNoCase(dir, name, dirStat);
  if (matches.empty()) return std::nullopt;
  // The smallest name is taken because readdir promises no order; the choice stays the same from
  // call to call.
  return Join(dir, *std::min_element(matches.begin(), matches.end()));
}

}  // namespace

std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name) {
  // With no lstat passed on, the cache is left out and the folder is read whenever the exact name
  // is missing.
  return FindNoCase(NativePath(folder.c_str()), name, true, nullptr);
}

std::string ResolvePathNoCase(const std::string& path) {
  bool exists = false;
  return ResolvePathNoCase(path, exists);
}

// Suppose "/data" exists and holds "sub/a.txt", and the path is "/data/Sub/A.txt". The path fails
// as written, the search backwards stops at "/data", "Sub" is matched to "sub" in its listing, and
// "A.txt" is then looked for in "/data/sub", which gives "/data/sub/a.txt".
std::string ResolvePathNoCase(const std::string& path, bool& exists) {
  const std::string native = NativePath(path.c_str());
  exists = false;
  if (native.empty()) return native;
  std::string known;
  if (KnownMissing(native, known)) return known;
  exists = Exists(native);
  if (exists) return native;
  std::string current = native.front() == '/' ? "/" : "";
  size_t start = 0;
  // The longest leading folder that exists as written is what the search below would find: only the rest is
  // looked for, a folder listing at a time. The component after it is known not to exist as written.
  struct stat folder {};
  bool folderKnown = false;
  // Shortens the path by one component at a time and stops before the root's own slash, which
  // `current` already stands for.
  for (size_t cut = native.rfind('/'); cut != std::string::npos && cut > 0; cut = native.rfind('/', cut - 1)) {
    if (Exists(native.substr(0, cut), &folder)) {
      current = native.substr(0, cut);
      start = cut + 1;
      folderKnown = true;
      break;
    }
  }
  const std::string deepest = folderKnown ? current : std::string();
  bool resolving = true, missingBelowDeepest = false;
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    start = end + 1;
    // Doubled and trailing slashes give empty parts, which are dropped.
    if (part.empty()) continue;
    // "." and ".." are joined as written. After the first component without a match the rest is
    // joined too, as there is no folder left to search.
    if (resolving && part != "." && part != "..") {
      if (const auto found = FindNoCase(current, part, !folderKnown, folderKnown ? &folder : nullptr)) {
        current = *found;
        folderKnown = false;
        continue;
      }
      // Still true only for the first component below the deepest existing folder. A miss further
      // down depends on other folders, whose changes this one's time would not show.
      missingBelowDeepest = folderKnown;
      resolving = false;
    }
    folderKnown = false;
    current = Join(current, part);
  }
  exists = resolving;
  if (missingBelowDeepest) NoteMissing(deepest, folder, native, current);
  return current;
}

namespace {

// Three two-digit fields of the local time, as "AA?BB?CC" in a 9-character buffer.
char* LocalTimeFields(char* buffer, char separator, int (*fields)(const std::tm&, int)) {
  // `fields` returns the number for position 0, 1 or 2, so date and time share the layout.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", fields(tm, 0), separator, fields(tm, 1), separator,
                fields(tm, 2));
  // Three two-digit fields and two separators make exactly 8 characters; the ninth byte is the
  // terminator.
  std::memcpy(buffer, text, 8);
  buffer[8] = '\0';
  return buffer;
}

}  // namespace

char* _strdate(char* buffer) {
  return LocalTimeFields(buffer, '/', [](const std::tm& tm, int i) {
    // tm_mon counts from 0, hence the 1 added. tm_year counts from 1900, so 2024 is 124 and prints
    // as "24".
    return i == 0 ? tm.tm_mon + 1 : i == 1 ? tm.tm_mday : tm.tm_year % 100;
  });
}

char* _strtime(char* buffer) {
  return LocalTimeFields(buffer, ':', [](const std::tm& tm, int i) {
    return i == 0 ? tm.tm_hour : i == 1 ? tm.tm_min : tm.tm_sec;
  });
}

namespace {

// Copies at most capacity - 1 characters and always terminates a non-null output. Equal pointers
// give an empty string, and the capacity must be at least 1.
void CopyPart(char* out, size_t capacity, const char* begin, const char* end) {
  if (!out) return;
  const size_t n = std::min(static_cast<size_t>(end - begin), capacity - 1);
  std::memcpy(out, begin, n);
  out[n] = '\0';
}

}  // namespace

// "C:\\dir.x\\a.b.c" splits into "C:", "\\dir.x\\", "a.b" and ".c". Parts that are absent come out
// as empty strings, and a null path is split like an empty one.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (!path) path = "";
  const char* p = path;
  const char* const end = path + std::strlen(path);
  if (end - p >= 2 && p[1] == ':') {
    CopyPart(drive, _MAX_DRIVE, p, p + 2);
    p += 2;
  } else {
    CopyPart(drive, _MAX_DRIVE, p, p);
  }
  const char* lastSep = nullptr;
  for (const char* q = p; q < end; ++q)
    if (*q == '\\' || *q == '/') lastSep = q;
  const char* nameStart = lastSep ? lastSep + 1 : p;
  CopyPart(dir, _MAX_DIR, p, nameStart);
  const char* dot = nullptr;
  // Starts at the file name, so a dot in a folder's name is not taken for an extension. For ".cfg"
  // the name is empty and the extension is ".cfg".
  for (const char* q = nameStart; q < end; ++q)
    if (*q == '.') dot = q;
  const char* nameEnd = dot ? dot : end;
  CopyPart(fname, _MAX_FNAME, nameStart, nameEnd);
  CopyPart(ext, _MAX_EXT, nameEnd, end);
}

// The path is put together in a string of its own and copied at the end, so a part may lie in the
// output buffer. A result over 259 characters is cut.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  std::string out;
  if (drive && *drive) {
    // Only the first character is used, so "C" and "C:" both give "C:".
    out += drive[0];
    out += ':';
  }
  if (dir && *dir) {
    out += dir;
    if (out.back() != '\\' && out.back() != '/') out += '\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != '.') out += '.';
    out += ext;
  }
  CopyPart(path, _MAX_PATH, out.data(), out.data() + out.size());
}
