#pragma once

// A real locale whose decimal separator is the comma, for the tests of the user's decimal
// separator: the machine's own de_DE.UTF-8 when it is installed, else one made with localedef
// (package locales) into a folder beside the system's temporary files, which LOCPATH then names
// for this process and every program it starts.

#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/params/Convert.h"

namespace pw::test {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

inline bool LocaleLoads(const char* name) {
    const locale_t loaded = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (!loaded) {
        return false;
    }
    freelocale(loaded);
    return true;
}

// Makes kCommaLocale loadable; empty when it is, else why it is not. The C library remembers a
// locale it did not find in a folder for the rest of the process, so a folder is asked only
// once it holds the locale's files.
inline std::string ProvideCommaLocale() {
    namespace fs = std::filesystem;
    if (LocaleLoads(kCommaLocale)) {
        return {};
    }
    std::error_code ec;
    const fs::path shared = fs::temp_directory_path() / "pw-test-locales";
    const auto holdsLocale = [&ec](const fs::path& folder) {
        return fs::exists(folder / kCommaLocale / "LC_NUMERIC", ec);
    };
    const auto loadsFrom = [](const fs::path& folder) {
        ::setenv("LOCPATH", folder.c_str(), 1);
        return LocaleLoads(kCommaLocale);
    };
    const bool sharedAsked = holdsLocale(shared);
    if (sharedAsked && loadsFrom(shared)) {
        return {};
    }
    // Several test processes may get here at once: each makes its own folder, and the first one
    // renamed into place serves the later ones. Where the shared folder holds files this C
    // library cannot read, the process keeps its own.
    const fs::path mine =
        fs::temp_directory_path() / ("pw-test-locales-" + std::to_string(::getpid()));
    fs::remove_all(mine, ec);
    fs::create_directories(mine, ec);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (mine / kCommaLocale).string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!sharedAsked && holdsLocale(mine)) {
        fs::rename(mine, shared, ec);
        if (holdsLocale(shared) && loadsFrom(shared)) {
            fs::remove_all(mine, ec);
            return {};
        }
    }
    if (holdsLocale(mine) && loadsFrom(mine)) {
        return {};
    }
    ::unsetenv("LOCPATH");
    return std::string("the locale ") + kCommaLocale +
           " is not installed and localedef could not make one (status " + std::to_string(status) +
           "; it needs the package locales)";
}

// Sets (or, with nullptr, removes) one environment variable for its lifetime and puts back
// what was there; the user's decimal separator is put back with it.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
        SetUserDecimalSeparator(separator_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
    char separator_ = UserDecimalSeparator();
};

// The numeric locale named by LC_ALL alone, as a user's environment names it, for the lifetime.
class ScopedLocale {
  public:
    explicit ScopedLocale(const char* locale)
        : all_("LC_ALL", locale), numeric_("LC_NUMERIC", nullptr), lang_("LANG", nullptr) {}

  private:
    ScopedEnvironment all_, numeric_, lang_;
};

}  // namespace pw::test
