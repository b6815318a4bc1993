// Build step: turns every .cvp and .cvm file under the factory folder into the rows of the built-in
// factory table, sorted byte-wise by relative path, as a C++ source. Fails, naming the file, on
// anything the installer could not install as it is: another kind of file, a path that is not UTF-8
// or holds ':', '\' or "..", a .cvp that is not a patch document of kind "patch", a .cvm that is
// not JSON. README.md files are ignored. The output is rewritten only when it changes.
#include "io/BoundedJson.h"
#include "io/WholeFile.h"
#include "presets/PatchDocument.h"
#include "presets/Utf8Text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Row {
  std::string path;
  std::string text;
};

int Fail(const std::string& what)
{
  std::fprintf(stderr, "factory table: %s\n", what.c_str());
  return 1;
}

// A relative path the table can carry: UTF-8, no ':' or '\', no ".." element.
bool IsAcceptablePath(const std::string& path)
{
  if (!cv9::IsValidUtf8(path) || path.find_first_of(":\\") != std::string::npos)
    return false;
  for (const fs::path& element : fs::path(path))
    if (element == "..")
      return false;
  return true;
}

// The bytes as the body of a C++ string literal: printable ASCII as it is, everything else (and
// the characters a literal gives meaning to) as three-digit octal escapes; a line per text line.
std::string Literal(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\%03o", u);
    out += escaped;
    if (c == '\n')
      out += "\"\n\"";
  }
  out += "\"";
  return out;
}

std::string Source(const std::vector<Row>& rows)
{
  std::ostringstream out;
  out << "// Generated from resources/factory/ by the factory table build step. Do not edit.\n"
      << "#include \"presets/FactoryTable.h\"\n\nnamespace cv9 {\n\n";
  if (rows.empty()) {
    out << "const std::span<const FactoryPreset> kFactoryPresets{};\n";
  } else {
    out << "namespace {\nconstexpr FactoryPreset kRows[] = {\n";
    for (const Row& row : rows)
      out << "{std::string_view(" << Literal(row.path) << ", " << row.path.size() << "),\n std::string_view("
          << Literal(row.text) << ", " << row.text.size() << ")},\n";
    out << "};\n} // namespace\n\nconst std::span<const FactoryPreset> kFactoryPresets{kRows};\n";
  }
  out << "\n} // namespace cv9\n";
  return out.str();
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
    return Fail("usage: cv9-factory-table FACTORY_FOLDER OUT.cpp");
  const fs::path folder = argv[1];
  const fs::path output = argv[2];
  std::vector<Row> rows;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(folder);
    const std::string rel = relative.generic_string();
    const std::string named = cv9::EscapeInvalidUtf8(rel);
    if (it->is_directory(ec) && !it->is_symlink(ec))
      continue;
    if (relative.filename() == "README.md")
      continue;
    if (!it->is_regular_file(ec) || it->is_symlink(ec))
      return Fail(named + ": not a regular file");
    const std::string ext = relative.extension().string();
    if (ext != ".cvp" && ext != ".cvm")
      return Fail(named + ": only .cvp and .cvm files (and README.md) belong here");
    if (!IsAcceptablePath(rel))
      return Fail(named + ": the path must be UTF-8 without ':', '\\' or '..'");
    Row row{rel, {}};
    if (!cv9::ReadTextFile(it->path(), row.text))
      return Fail(named + ": cannot be read");
    nlohmann::json document;
    if (!cv9::ParseJsonBounded(row.text, document))
      return Fail(named + ": not JSON");
    if (ext == ".cvp" && !cv9::IsLoadablePatch(document))
      return Fail(named + ": not a patch document with \"kind\" \"patch\"");
    rows.push_back(std::move(row));
  }
  if (ec)
    return Fail(folder.string() + ": " + ec.message());
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.path < b.path; });

  const std::string source = Source(rows);
  std::string old;
  if (cv9::ReadTextFile(output, old) && old == source)
    return 0;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << source;
  out.close();
  return out ? 0 : Fail(output.string() + ": cannot be written");
}
