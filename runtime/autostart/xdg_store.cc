/*
 * Manages a launch-at-login desktop entry file in the XDG autostart folder. Each Exec argument is
 * escaped for the Exec grammar, and then the whole value is escaped again for desktop-entry
 * strings. enable creates the folder and replaces the file through a temporary copy and a rename.
 * disable unlinks the file, and is_enabled reads it back, looking only at the main group's Hidden
 * and X-GNOME-Autostart-enabled keys. xdg_launch_at_login wraps this in a maker that finds the
 * folder from the environment each time it runs.
 */
#include "runtime/autostart/xdg_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace runtime::autostart {

using runtime::Expected;
using runtime::unexpected;
using runtime::core::LaunchRegistration;
using runtime::core::os_error_from_errno;
using runtime::core::OsError;

namespace {

// A value of a desktop entry's string keys.
std::string escape_entry_value(std::string_view text) {
  // Backslash, newline, tab and carriage return become escape pairs. Only a space in the first
  // position becomes \s; every later space stays literal.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One argument of an Exec line, before the value's own escaping.
std::string exec_argument(std::string_view arg, bool always_quote) {
  static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string percent_safe;
  // Each % is doubled before any quoting, so the Exec line never holds a single % that could be
  // read as a field code.
  for (char c : arg) {
    percent_safe += c;
    if (c == '%') percent_safe += '%';
  }
  // An argument stays bare only when quoting is not forced, it is non-empty and it has no reserved
  // character. An empty argument becomes "" so it still counts as one argument.
  if (!always_quote && !arg.empty() && arg.find_first_of(reserved) == std::string_view::npos)
    return percent_safe;
  std::string quoted = "\"";
  for (char c : percent_safe) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// Strips spaces and tabs at both ends, plus a trailing carriage return, so lines of a CRLF file
// compare equal to plain ones.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

Expected<void, OsError> write_file(const std::filesystem::path& path, std::string_view content) {
  // Content goes to a sibling .tmp file that is then renamed over the target, so the entry is
  // replaced whole. A .tmp left by an earlier run is truncated and reused.
  const std::filesystem::path temporary = path.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return unexpected(os_error_from_errno(errno));
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      // An interrupted write is retried, and a short write just advances the offset.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return unexpected(os_error_from_errno(error));
    }
    written += static_cast<std::size_t>(n);
  }
  // A failed close skips the rename. On either failure the temporary file is removed and the
  // target keeps its previous content.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return unexpected(os_error_from_errno(error));
  }
  return {};
}

Expected<std::string, OsError> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(os_error_from_errno(errno));
  std::string content;
  char buffer[4096];
  for (;;) {
    // Reads in 4096-byte chunks until end of file, retrying on EINTR, and holds the whole file in
    // memory.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return unexpected(os_error_from_errno(error));
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace

std::optional<std::filesystem::path> xdg_autostart_dir(
    const std::function<std::optional<std::string>(const char*)>& environment) {
  // XDG_CONFIG_HOME counts only when it is set, non-empty and absolute; a relative value such as
  // config falls through to HOME.
  if (auto config = environment("XDG_CONFIG_HOME"); config && !config->empty() && config->front() == '/') {
    return std::filesystem::path(*config) / "autostart";
  }
  if (auto home = environment("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / ".config" / "autostart";
  }
  return std::nullopt;
}

std::string desktop_exec_value(const LaunchRegistration& registration) {
  // The executable path is always quoted, so /opt/app/run becomes "/opt/app/run". Each argument
  // then follows after a single space.
  std::string exec = exec_argument(registration.exe_path, true);
  for (const auto& arg : registration.launch_args) {
    exec += ' ';
    exec += exec_argument(arg, false);
  }
  return escape_entry_value(exec);
}

std::string desktop_entry_text(const LaunchRegistration& registration) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         escape_entry_value(registration.entry_name) +
         "\n"
         "Exec=" +
         desktop_exec_value(registration) +
         "\n"
         "Terminal=false\n"
         "StartupNotify=false\n";
}

// entry_path_ is built from dir_ rather than from autostart_dir, which has already been moved
// from. This works because dir_ is declared before entry_path_ and is therefore initialized first.
XdgLaunchAtLogin::XdgLaunchAtLogin(LaunchRegistration registration, std::filesystem::path autostart_dir,
                                   std::string_view app_identifier)
    : registration_(std::move(registration)),
      dir_(std::move(autostart_dir)),
      entry_path_(dir_ / (std::string(app_identifier) + ".desktop")) {}

Expected<void, OsError> XdgLaunchAtLogin::enable() {
  std::error_code error;
  // create_directories also succeeds when the folder already exists. enable then overwrites any
  // existing entry, including one marked Hidden.
  std::filesystem::create_directories(dir_, error);
  if (error) return unexpected(os_error_from_errno(error.value()));
  return write_file(entry_path_, desktop_entry_text(registration_));
}

Expected<void, OsError> XdgLaunchAtLogin::disable() {
  // A missing entry is reported as the unlink error instead of being ignored.
  if (::unlink(entry_path_.c_str()) != 0) return unexpected(os_error_from_errno(errno));
  return {};
}

Expected<bool, OsError> XdgLaunchAtLogin::is_enabled() {
  auto content = read_file(entry_path_);
  if (!content) {
    // Only a missing file means disabled; any other read error is passed on.
    if (content.error().code == ENOENT) return false;
    return unexpected(std::move(content).error());
  }
  bool in_main_group = false;
  std::string_view rest = *content;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trim(rest.substr(0, end));
    // A last line with no newline is still parsed, and rest is left empty afterwards.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Any group header switches the flag, so keys are only examined while inside [Desktop Entry].
    if (line.starts_with('[')) {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    // Only these exact values disable the entry. An entry with neither key, or with other values,
    // counts as enabled.
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

runtime::core::LaunchAtLoginMaker xdg_launch_at_login(std::string app_identifier) {
  return [app_identifier = std::move(app_identifier)](
             const LaunchRegistration& registration) -> std::unique_ptr<runtime::core::LaunchAtLogin> {
    // The environment is read on every call of the maker. When neither variable is usable, the
    // maker returns null instead of a store.
    auto dir = xdg_autostart_dir([](const char* name) -> std::optional<std::string> {
      const char* value = std::getenv(name);  // NOLINT: read once, at start-up
      if (!value) return std::nullopt;
      return std::string(value);
    });
    if (!dir) return nullptr;
    return std::make_unique<XdgLaunchAtLogin>(registration, std::move(*dir), app_identifier);
  };
}

}  // namespace runtime::autostart
