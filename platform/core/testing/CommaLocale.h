// Tests that numbers ignore the user's locale need a locale whose decimal mark is a comma. Machines without a
// compiled one get one built from the system's locale sources (localedef) into a private folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace korvane::testing {

inline locale_t FindCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                           "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"}) {
    locale_t l = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (l == nullptr) continue;
    if (std::string(nl_langinfo_l(RADIXCHAR, l)) == ",") return l;
    freelocale(l);
  }
  return nullptr;
}

inline std::string& CommaLocaleFolder() {
  static std::string folder;  // removed when the tests end
  return folder;
}

// A locale whose decimal mark is a comma (free it with freelocale), or null when none can be had.
inline locale_t CommaLocale() {
  if (locale_t l = FindCommaLocale()) return l;
  std::string& folder = CommaLocaleFolder();
  if (folder.empty()) {
    char pattern[] = "/tmp/korvane-locale-XXXXXX";
    if (!mkdtemp(pattern)) return nullptr;
    folder = pattern;
    std::atexit([] { std::filesystem::remove_all(CommaLocaleFolder()); });
    const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return nullptr;
  }
  setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // The C library keeps its parsed copy of LOCPATH without a pointer the leak checker can see.
  __lsan_disable();
  locale_t l = FindCommaLocale();
  __lsan_enable();
  return l;
#else
  return FindCommaLocale();
#endif
}

// Switches the calling thread to a decimal-comma locale while it lives, and checks that printf follows the
// switch. Active() is false (and nothing is switched) when no such locale can be had.
class ThreadCommaLocale {
 public:
  ThreadCommaLocale() : comma_(CommaLocale()) {
    if (comma_ == nullptr) return;
    previous_ = uselocale(comma_);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    follows_ = std::string(probe) == "0,5";
  }
  ~ThreadCommaLocale() {
    if (comma_ == nullptr) return;
    uselocale(previous_);
    freelocale(comma_);
  }
  ThreadCommaLocale(const ThreadCommaLocale&) = delete;
  ThreadCommaLocale& operator=(const ThreadCommaLocale&) = delete;

  bool Active() const { return comma_ != nullptr; }
  bool PrintfFollows() const { return follows_; }

 private:
  locale_t comma_ = nullptr;
  locale_t previous_ = nullptr;
  bool follows_ = false;
};

}  // namespace korvane::testing
