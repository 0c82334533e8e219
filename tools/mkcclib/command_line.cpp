/*
 * Turns the program's arguments into one CommandLine, or into an error text that names the wrong
 * argument. ParseCommandLine walks the arguments once, gathers operands in a Given and hands each
 * option to ApplyOption, which writes partly to the result and partly to the Given. What depends
 * on the operands or on a combination of options waits until the walk is over, so options may come
 * in any order, before or after the operands. FinishDump or FinishBuild, chosen by the mode, then
 * makes those checks and fills in the rest.
 */
#include "tools/mkcclib/command_line.h"

#include <charconv>
#include <functional>

namespace tv::mkcclib {
namespace {

// Takes plain decimal digits for the whole text. std::from_chars stops at the first character that
// doesn't fit, so "24x" leaves `end` short of the text's end and is refused; a number too large
// for int64_t sets `ec`, and "-1" parses but fails the sign check.
std::optional<int64_t> ParseCount(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// What the options said, before the operands are known.
struct Given {
  std::vector<std::string> operands;
  // 0 means that no size was given: FinishBuild turns it into 24, FinishDump passes it on as it
  // is.
  int size = 0;
  bool skip_rows = false;
  int64_t header = 0;
  // Kept apart from `header` because 0 is a valid size: "--header=0" with --unicode must still be
  // refused.
  bool header_given = false;
  std::optional<int> face;
};

using ValueFn = std::function<Expected<std::string>()>;

// Applies option `name` (its value, for the options that take one, from
// `take_value`); false for an unknown option.
Expected<bool> ApplyOption(const std::string& name, const ValueFn& take_value, CommandLine* result,
                           Given* given) {
  // Each mode option overwrites `mode`; help needs no precedence here, since the caller returns as
  // soon as it sees kHelp.
  if (name == "-h" || name == "--help") {
    result->mode = CommandLine::Mode::kHelp;
  } else if (name == "-q" || name == "--quiet") {
    result->quiet = true;
  } else if (name == "--dump") {
    result->mode = CommandLine::Mode::kDump;
  } else if (name == "-u" || name == "--unicode") {
    result->build.unicode = true;
  } else if (name == "--skip-rows") {
    given->skip_rows = true;
    result->dump.skip_rows_given = true;
  } else if (name == "--no-bitmaps") {
    result->build.render.use_bitmaps = false;
  } else if (name == "--hinting") {
    result->build.render.hinting = true;
  } else if (name == "--no-hinting") {
    result->build.render.hinting = false;
  } else if (name == "-s" || name == "--size") {
    Expected<std::string> v = take_value();
    if (!v) return Error{v.error()};
    std::optional<int64_t> n = ParseCount(*v);
    // The bound is tested on the 64-bit value before the cast: 4294967320 is 2^32 + 24 and could
    // narrow to a valid 24.
    if (!n || *n > 96 || !IsRenderSize(static_cast<int>(*n))) {
      return Error{"size " + *v + " is not 16, 24, 48 or 96"};
    }
    given->size = static_cast<int>(*n);
  } else if (name == "--header") {
    Expected<std::string> v = take_value();
    if (!v) return Error{v.error()};
    std::optional<int64_t> n = ParseCount(*v);
    if (!n || *n > kMaxHeader) {
      return Error{"header size " + *v + " is not a number of bytes 0.." +
                   std::to_string(kMaxHeader)};
    }
    given->header = *n;
    given->header_given = true;
  } else if (name == "--face") {
    Expected<std::string> v = take_value();
    if (!v) return Error{v.error()};
    std::optional<int64_t> n = ParseCount(*v);
    if (!n || *n > 0xFFFF) return Error{"face index " + *v + " is not a number 0..65535"};
    given->face = static_cast<int>(*n);
  } else {
    return false;
  }
  return true;
}

Expected<CommandLine> FinishDump(CommandLine result, const Given& given) {
  // The first operand is the file and the others are codes, hence at least two.
  if (given.operands.size() < 2) return Error{"--dump needs a font file and at least one code"};
  result.dump.path = given.operands[0];
  result.dump.size = given.size;
  result.dump.skip_rows = given.skip_rows;
  result.dump.header = given.header;
  Expected<GbUnicodeTable> table = GbUnicodeTable::Build();
  if (!table) return Error{table.error()};
  // Codes keep the order of the operands, and the first bad one ends the parse with an error.
  for (size_t k = 1; k < given.operands.size(); ++k) {
    std::optional<DumpCode> code = ParseDumpCode(given.operands[k], *table);
    if (!code) {
      return Error{"code " + given.operands[k] +
                   " is neither four hexadecimal digits of GB2312, nor U+ and a code point, "
                   "nor one character"};
    }
    result.dump_codes.push_back(*code);
  }
  return result;
}

Expected<CommandLine> FinishBuild(CommandLine result, const Given& given) {
  if (given.operands.size() != 2) return Error{"expected a font and an output file"};
  result.build.font_path = given.operands[0];
  result.build.output_path = given.operands[1];
  result.build.render.size = given.size == 0 ? 24 : given.size;
  result.build.render.face_index = given.face;
  result.build.skip_rows = given.skip_rows;
  result.build.header = given.header;
  if (result.build.unicode) {
    // Tests the size as given, not the default filled in above; a build without -s has 24, which
    // both kinds of file allow.
    if (given.size == 16)
      return Error{"a Unicode font file has glyphs of 24, 48 or 96 dots, not 16"};
    if (given.skip_rows) {
      return Error{"--skip-rows is for a file in GB2312 order, not with --unicode"};
    }
    if (given.header_given) {
      return Error{"--header is for a file in GB2312 order, not with --unicode"};
    }
  } else if (given.size == 96) {
    return Error{"glyphs of 96 dots are for a Unicode font file (--unicode)"};
  }
  return result;
}

}  // namespace

Expected<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  Given given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      given.operands.insert(given.operands.end(), args.begin() + static_cast<long>(i) + 1,
                            args.end());
      break;
    }
    // A lone "-" and an empty argument count as operands.
    if (arg.size() < 2 || arg[0] != '-') {
      given.operands.push_back(arg);
      continue;
    }
    // Options with a value: "-s 24", "-s24", "--size 24", "--size=24".
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first "=", so a value may itself contain "=".
      if (size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    // Prefers the attached value, even an empty one: "--size=" fails as a bad size and doesn't
    // take the next argument. Otherwise it advances the loop's own `i`, so the value isn't read
    // again as an operand or option. A value may start with "-": "--header -1" reports header size
    // -1.
    auto take_value = [&]() -> Expected<std::string> {
      if (value) return *value;
      if (i + 1 >= args.size()) return Error{name + " needs a value"};
      return args[++i];
    };
    Expected<bool> known = ApplyOption(name, take_value, &result, &given);
    if (!known) return Error{known.error()};
    if (!*known) return Error{"unknown option " + arg};
    // Returns before the operand checks, so "f --help" succeeds, though an error in an earlier
    // argument is still reported first.
    if (result.mode == CommandLine::Mode::kHelp) return result;
  }
  if (result.mode == CommandLine::Mode::kDump) return FinishDump(std::move(result), given);
  return FinishBuild(std::move(result), given);
}

}  // namespace tv::mkcclib
