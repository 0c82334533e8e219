#include "tools/mkcclib/command_line.h"

#include <charconv>

namespace mkcclib {
namespace {

std::optional<int64_t> ParseCount(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Expected<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  std::vector<std::string> operands;
  int size = 0;
  bool skip_rows = false;
  int64_t header = 0;
  bool header_given = false;
  std::optional<int> face;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    // Options with a value: "-s 24", "-s24", "--size 24", "--size=24".
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.rfind("--", 0) == 0) {
      if (size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    auto take_value = [&]() -> Expected<std::string> {
      if (value) return *value;
      if (i + 1 >= args.size()) return Error{name + " needs a value"};
      return args[++i];
    };

    if (name == "-h" || name == "--help") {
      result.mode = CommandLine::Mode::kHelp;
      return result;
    } else if (name == "-q" || name == "--quiet") {
      result.quiet = true;
    } else if (name == "--dump") {
      result.mode = CommandLine::Mode::kDump;
    } else if (name == "-u" || name == "--unicode") {
      result.build.unicode = true;
    } else if (name == "--skip-rows") {
      skip_rows = true;
      result.dump.skip_rows_given = true;
    } else if (name == "--no-bitmaps") {
      result.build.render.use_bitmaps = false;
    } else if (name == "--no-hinting") {
      result.build.render.hinting = false;
    } else if (name == "-s" || name == "--size") {
      Expected<std::string> v = take_value();
      if (!v) return Error{v.error()};
      std::optional<int64_t> n = ParseCount(*v);
      if (!n || !font_format::IsGlyphSize(static_cast<int>(*n)) || *n > 48) {
        return Error{"size " + *v + " is not 16, 24 or 48"};
      }
      size = static_cast<int>(*n);
    } else if (name == "--header") {
      Expected<std::string> v = take_value();
      if (!v) return Error{v.error()};
      std::optional<int64_t> n = ParseCount(*v);
      if (!n || *n > kMaxHeader) {
        return Error{"header size " + *v + " is not a number of bytes 0.." +
                     std::to_string(kMaxHeader)};
      }
      header = *n;
      header_given = true;
    } else if (name == "--face") {
      Expected<std::string> v = take_value();
      if (!v) return Error{v.error()};
      std::optional<int64_t> n = ParseCount(*v);
      if (!n || *n > 0xFFFF) return Error{"face index " + *v + " is not a number 0..65535"};
      face = static_cast<int>(*n);
    } else {
      return Error{"unknown option " + arg};
    }
  }

  if (result.mode == CommandLine::Mode::kDump) {
    if (operands.size() < 2) return Error{"--dump needs a font file and at least one code"};
    result.dump.path = operands[0];
    result.dump.size = size;
    result.dump.skip_rows = skip_rows;
    result.dump.header = header;
    Expected<GbUnicodeTable> table = GbUnicodeTable::Build();
    if (!table) return Error{table.error()};
    for (size_t k = 1; k < operands.size(); ++k) {
      std::optional<DumpCode> code = ParseDumpCode(operands[k], *table);
      if (!code) {
        return Error{"code " + operands[k] +
                     " is neither four hexadecimal digits of GB2312, nor U+ and a code point, "
                     "nor one character"};
      }
      result.dump_codes.push_back(*code);
    }
    return result;
  }

  if (operands.size() != 2) return Error{"expected a font and an output file"};
  result.build.font_path = operands[0];
  result.build.output_path = operands[1];
  result.build.render.size = size == 0 ? 24 : size;
  result.build.render.face_index = face;
  result.build.skip_rows = skip_rows;
  result.build.header = header;
  if (result.build.unicode) {
    if (size == 16) return Error{"a Unicode font file has glyphs of 24 or 48 dots, not 16"};
    if (skip_rows) return Error{"--skip-rows is for a file in GB2312 order, not with --unicode"};
    if (header_given) return Error{"--header is for a file in GB2312 order, not with --unicode"};
  }
  return result;
}

}  // namespace mkcclib
