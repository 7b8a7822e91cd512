#include "shell/basDesktopAssociation.h"

#include <cctype>
#include <cstring>
#include <random>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/DesktopEnvironment.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace {

// The new content takes the old one's place only when it is complete (platform::ReplaceFile). A
// link at the target is followed, so a mimeapps.list kept elsewhere and linked in stays where it
// is.
bool ReplaceFile(const Text& target, const std::string& content) {
  Text real = target;
  if (platform::IsSymbolicLink(target) && !platform::ResolveLinks(target, real)) return false;
  try {
    platform::ReplaceFile(real, content);
    return true;
  } catch (const RuntimeError&) {
    return false;
  }
}

// The whole file, or false when it exists but cannot be read (an absent one reads as empty).
bool ReadWhole(const Text& name, std::string& content) {
  content.clear();
  const platform::NameStatus status = platform::StatusOf(name);
  if (!status.exists) return status.missing;
  if (status.kind != platform::FileKind::Regular) return false;
  try {
    content = platform::ReadWholeFile(name);
    return true;
  } catch (const RuntimeError&) {
    return false;
  }
}

// Entry files are UTF-8: a name with bytes of no valid sequence cannot be written in one.
bool ValidUtf8(const Text& text) {
  for (char16_t c : text)
    if (IsByteStandIn(c)) return false;
  return true;
}

// The same type and entry as the installed package's (packaging/linux), the entry starting this
// program by its path: the user's entry, under the same name, takes the place of the package's.
std::string MimeTypeXml(const std::string& type, const std::string& extension) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" +
         type +
         "\">\n"
         "    <comment>Tolva options file</comment>\n"
         "    <sub-class-of type=\"text/plain\"/>\n"
         "    <generic-icon name=\"text-x-generic\"/>\n"
         "    <glob pattern=\"*." +
         extension +
         "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string DesktopEntry(const std::string& exec, const std::string& type) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tolva\n"
         "GenericName=Text Search\n"
         "Comment=Opens a saved Tolva search\n"
         "Icon=tolva\n"
         "Exec=" +
         exec +
         " -f %f\n"
         "MimeType=" +
         type +
         ";\n"
         "Terminal=false\n"
         "Categories=Utility;TextTools;\n"
         "StartupWMClass=tolva\n"
         "NoDisplay=true\n";
}

// A tool that is not installed leaves its database as it was: nothing to report.
bool Rebuilt(const char16_t* tool, const Text& directory) {
  int status = platform::TheDesktopEnvironment().RunTool(tool, {directory});
  return status == 0 || status == platform::kToolMissing;
}

}  // namespace

std::string DesktopExecArgument(const Text& program) {
  // An argument is quoted only where it must be: some openers (xdg-open without a desktop) take
  // the first word of Exec as it stands.
  const std::string plain = ToUtf8(program);
  const bool quote =
      plain.empty() || plain.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
  std::string argument = quote ? "\"" : "";
  for (char c : plain) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    if (c == '%') argument += '%';
    argument += c;
  }
  if (quote) argument += '"';
  // The entry file's own escapes come on top of the quoting.
  std::string value;
  for (char c : argument) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string WithDefaultApplication(const std::string& list, const std::string& mimeType,
                                   const std::string& entry) {
  const std::string line = mimeType + "=" + entry + ";";
  // Lines that are added end as the file's first line ends.
  const std::size_t firstEnd = list.find('\n');
  const std::string eol =
      firstEnd != std::string::npos && firstEnd > 0 && list[firstEnd - 1] == '\r' ? "\r\n" : "\n";
  auto trimmed = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    return s;
  };
  bool inGroup = false, groupSeen = false;
  std::size_t insertAt = std::string::npos;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\n', start);
    std::size_t next = end == std::string::npos ? list.size() : end + 1;
    std::string text =
        trimmed(list.substr(start, (end == std::string::npos ? list.size() : end) - start));
    if (!text.empty() && text.front() == '[') {
      if (inGroup) break;
      inGroup = text == "[Default Applications]";
      if (inGroup) {
        groupSeen = true;
        insertAt = next;
      }
    } else if (inGroup) {
      std::size_t eq = text.find('=');
      if (eq != std::string::npos && trimmed(text.substr(0, eq)) == mimeType) {
        // The line replaced keeps its own end.
        const bool crlf = end != std::string::npos && end > start && list[end - 1] == '\r';
        std::string out = list.substr(0, start) + line;
        return out + (end == std::string::npos ? "" : crlf ? "\r\n" : "\n") + list.substr(next);
      }
      if (!text.empty()) insertAt = next;
    }
    start = next;
  }
  if (groupSeen) {
    std::string before = list.substr(0, insertAt);
    if (!before.empty() && before.back() != '\n') before += eol;
    return before + line + eol + list.substr(insertAt);
  }
  std::string out = list;
  if (!out.empty() && out.back() != '\n') out += eol;
  if (!out.empty()) out += eol;
  return out + "[Default Applications]" + eol + line + eol;
}

Text ProgramPath(const Text& executable) {
  Text name = executable;
  const Text windows = u".exe";
  if (name.size() > windows.size() && LCase(name.substr(name.size() - windows.size())) == windows)
    name.resize(name.size() - windows.size());
  return platform::ExecutableDirectory() + platform::PathSeparator() + name;
}

// A path that every opener takes as it stands in Exec: xdg-open without a desktop takes the
// first word as it is (no quotes, no escapes), and GLib refuses a "%" in it.
bool PlainInExec(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (unsigned char c : path)
    if (!(std::isalnum(c) || c >= 0x80 || std::strchr("/._-+,@:", c))) return false;
  return true;
}

std::string DesktopExecProgram(const Text& program, const Text& dataHome, bool& ok) {
  ok = true;
  const std::string plain = ToUtf8(program);
  if (PlainInExec(plain)) return plain;
  // Desktop entries are read only where "/" separates paths; elsewhere no link is made.
  if (platform::PathSeparator() != u'/') return DesktopExecArgument(program);
  // The link is made afresh beside its place and then takes it, so that it always leads to the
  // program that registered last, whatever was there.
  const Text dir = platform::JoinPath(dataHome, u"tolva");
  const Text link = platform::JoinPath(dir, u"tolva");
  const std::string linkText = ToUtf8(link);
  platform::MakeDirectories(dir);
  std::random_device random;
  ok = false;
  for (int attempt = 0; attempt < 8 && !ok; ++attempt) {
    const Text temporary = platform::JoinPath(
        dir, u"tolva." + DecimalText(static_cast<std::int64_t>(random())) + u".tmp");
    bool taken = false;
    if (!platform::MakeSymbolicLink(program, temporary, taken)) {
      if (taken) continue;
      break;
    }
    ok = platform::RenameFile(temporary, link);
    if (!ok) platform::DiscardFile(temporary);
    break;
  }
  // Without its link the program is named as it is, which the openers that unquote still take.
  if (!ok) return DesktopExecArgument(program);
  return PlainInExec(linkText) ? linkText : DesktopExecArgument(link);
}

bool CreateDesktopAssociation(const Text& extension, const Text& executable) {
  Text dataText, configText;
  if (!platform::TheDesktopEnvironment().Directories(dataText, configText)) return true;
  const Text program = ProgramPath(executable);
  if (!ValidUtf8(program) || !ValidUtf8(extension)) return false;
  const std::string type = ToUtf8(kOptionsMimeType), entry = ToUtf8(kDesktopEntryName);
  const Text mime = platform::JoinPath(dataText, u"mime");
  const Text packages = platform::JoinPath(mime, u"packages");
  const Text applications = platform::JoinPath(dataText, u"applications");
  const Text listPath = platform::JoinPath(configText, u"mimeapps.list");
  platform::MakeDirectories(packages);
  platform::MakeDirectories(applications);
  platform::MakeDirectories(configText);
  bool ok =
      ReplaceFile(platform::JoinPath(packages, u"tolva.xml"), MimeTypeXml(type, ToUtf8(extension)));
  bool linked = true;
  const std::string exec = DesktopExecProgram(program, dataText, linked);
  ok = ReplaceFile(platform::JoinPath(applications, kDesktopEntryName), DesktopEntry(exec, type)) &&
       linked && ok;
  std::string list;
  ok = ReadWhole(listPath, list) &&
       ReplaceFile(listPath, WithDefaultApplication(list, type, entry)) && ok;
  ok = Rebuilt(u"update-mime-database", mime) && ok;
  ok = Rebuilt(u"update-desktop-database", applications) && ok;
  return ok;
}
