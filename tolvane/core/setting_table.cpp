/*
 * Turns user-given values into fields of PrintSettings, and back into text for messages, by the
 * rules of one constant table. A caller finds a row by key, job option or letter and passes it,
 * with the settings, to the Store function of the row's type. StoreNumber, StoreDecimal and
 * StoreChoice check the value, write through the row's accessor and return what became of it;
 * StoreFlag and StoreText write unchecked. The rows hold no current values: the PrintSettings
 * passed in is what changes. Writing ENCODING, ORIENTATION or PAPERSIZE can touch other fields
 * too, so go through the row, not the field.
 */
#include "tolvane/core/setting_table.h"

#include <cmath>
#include <type_traits>

#include "common/text_util.h"
#include "tolvane/core/reader_options.h"

namespace tv::tolvane {
namespace {

// Field access for the rows, from a pointer to the field.
template <auto Field>
int64_t GetField(const PrintSettings& s) {
  return static_cast<int64_t>(s.*Field);
}
// The cast narrows silently, so v has to fit the field already. For numbers StoreNumber sees to
// that, provided the row's `bits` are no wider than the field.
template <auto Field>
void PutField(PrintSettings& s, int64_t v) {
  using T = std::remove_reference_t<decltype(s.*Field)>;
  s.*Field = static_cast<T>(v);
}
template <auto Field>
double GetDecimal(const PrintSettings& s) {
  return s.*Field;
}
template <auto Field>
void PutDecimal(PrintSettings& s, double v) {
  s.*Field = v;
}

// Number, Flag, Choice, Decimal and Text complete a row from its designated initializers: they set
// the type together with the accessors that type needs, so the two cannot disagree. Each pair of
// template accessors is a plain function made for one field, which lets the table be a
// compile-time constant.
template <auto Field>
constexpr SettingDescriptor Number(SettingDescriptor d) {
  d.type = SettingType::kNumber;
  d.get = &GetField<Field>;
  d.put = &PutField<Field>;
  return d;
}
template <auto Field>
constexpr SettingDescriptor Flag(SettingDescriptor d) {
  d.type = SettingType::kFlag;
  d.get = &GetField<Field>;
  d.put = &PutField<Field>;
  return d;
}
// Only for a choice whose write touches its own field and nothing else. Rows with side effects
// (ENCODING, ORIENTATION, PAPERSIZE) are written out in the table with a `put` of their own, which
// this would overwrite.
template <auto Field>
constexpr SettingDescriptor Choice(SettingDescriptor d) {
  d.type = SettingType::kChoice;
  d.get = &GetField<Field>;
  d.put = &PutField<Field>;
  return d;
}
template <auto Field>
constexpr SettingDescriptor Decimal(SettingDescriptor d) {
  d.type = SettingType::kDecimal;
  d.get_decimal = &GetDecimal<Field>;
  d.put_decimal = &PutDecimal<Field>;
  return d;
}
// A text field is reached by member pointer instead of get and put, so those stay null on a text
// row and must not be called.
constexpr SettingDescriptor Text(SettingDescriptor d, std::string PrintSettings::*field) {
  d.type = SettingType::kText;
  d.text = field;
  return d;
}

// ENCODING holds BIG5 among its names, shown as the encoding the files are
// read by: BIG5 is a flag of its own that wins over ENCODING, and any other
// name turns it off.
int64_t GetEncoding(const PrintSettings& s) {
  // Asks ReaderOptionsOf instead of repeating the precedence of BIG5 here, so the encoding shown
  // is the one the text layer is given.
  return static_cast<int64_t>(ReaderOptionsOf(s).encoding);
}
void PutEncoding(PrintSettings& s, int64_t v) {
  const auto encoding = static_cast<TextEncoding>(v);
  // Choosing BIG5 leaves ENCODING as it was. After UTF8 and then BIG5, turning the BIG5 flag off
  // brings UTF8 back.
  s.BIG5 = encoding == TextEncoding::kBig5;
  if (!s.BIG5) s.ENCODING = encoding;
}

// A `false` marks an alias: accepted as input but left out of messages. Within one value the
// listed name must come before its aliases, because ShownValue takes the first entry with the
// value: UTF-8 is stored as kUtf8 and shown as UTF8.
constexpr SettingChoice kEncodings[] = {
    {"AUTO", int64_t(TextEncoding::kAuto)},
    {"GB", int64_t(TextEncoding::kGbHz)},
    {"GB2312", int64_t(TextEncoding::kGbHz), false},
    {"HZ", int64_t(TextEncoding::kGbHz), false},
    {"BIG5", int64_t(TextEncoding::kBig5)},
    {"UTF8", int64_t(TextEncoding::kUtf8)},
    {"UTF-8", int64_t(TextEncoding::kUtf8), false},
    {"GB18030", int64_t(TextEncoding::kGb18030)},
    {"GBK", int64_t(TextEncoding::kGb18030), false},
    {"CP936", int64_t(TextEncoding::kGb18030), false},
    {"UTF16", int64_t(TextEncoding::kUtf16)},
    {"UTF-16", int64_t(TextEncoding::kUtf16), false},
    {"UTF16LE", int64_t(TextEncoding::kUtf16Le)},
    {"UTF-16LE", int64_t(TextEncoding::kUtf16Le), false},
    {"UTF16BE", int64_t(TextEncoding::kUtf16Be)},
    {"UTF-16BE", int64_t(TextEncoding::kUtf16Be), false},
    {"SJIS", int64_t(TextEncoding::kShiftJis)},
    {"SHIFT_JIS", int64_t(TextEncoding::kShiftJis), false},
    {"CP932", int64_t(TextEncoding::kShiftJis), false},
    {"EUCJP", int64_t(TextEncoding::kEucJp)},
    {"EUC-JP", int64_t(TextEncoding::kEucJp), false},
    {"EUCKR", int64_t(TextEncoding::kEucKr)},
    {"EUC-KR", int64_t(TextEncoding::kEucKr), false},
    {"CP949", int64_t(TextEncoding::kEucKr), false},
};

// Also refits PAGESIZE and LINEWIDTH where they still stand at what fitted the page before: on
// unset paper 44 lines of 84 bytes become 32 of 114 in landscape.
void PutOrientation(PrintSettings& s, int64_t v) {
  FitLinesToOrientation(s, static_cast<Orientation>(v));
}

constexpr SettingChoice kOrientations[] = {
    {"PORTRAIT", int64_t(Orientation::kPortrait)},
    {"LANDSCAPE", int64_t(Orientation::kLandscape)},
};

// Refits the lines as PutOrientation does, each of the two on its own: with PAGESIZE set to 40,
// choosing A5 keeps the 40 but takes LINEWIDTH from 84 to 54.
void PutPaperSize(PrintSettings& s, int64_t v) { FitLinesToPaper(s, static_cast<PaperSize>(v)); }

// The order is that of the names in messages. NONE is a real choice that puts the paper back to
// unset, not a failed lookup.
constexpr SettingChoice kPaperSizes[] = {
    {"A4", int64_t(PaperSize::kA4)},       {"LETTER", int64_t(PaperSize::kLetter)},
    {"LEGAL", int64_t(PaperSize::kLegal)}, {"EXECUTIVE", int64_t(PaperSize::kExecutive)},
    {"A5", int64_t(PaperSize::kA5)},       {"B5", int64_t(PaperSize::kB5)},
    {"NONE", int64_t(PaperSize::kUnset)},
};

constexpr SettingChoice kLineBreaks[] = {
    {"OFF", int64_t(LineBreak::kOff)},
    {"RULES", int64_t(LineBreak::kRules)},
};

// Messages that list the choices give these names as spelled here, while ShownValue upper-cases
// the current one.
constexpr SettingChoice kEvictions[] = {
    {"Queue", int64_t(Eviction::kQueue)},
    {"Farthest", int64_t(Eviction::kFarthest)},
};

using P = PrintSettings;
constexpr Beyond kCap = Beyond::kCap;
constexpr Beyond kRefuse = Beyond::kRefuse;
constexpr Beyond kFallback = Beyond::kFallback;

// Lookups return the first match, so a key, a job option, or a letter among flags or among
// non-flags must not occur twice. P serves both PAGEPOS and PAUSE because only one is a flag.
// Range rules apply after the cut to `bits`: PAGESIZE needs no `above`, since 8 bits end at 255,
// and COPIES can never be out of range, 256 being stored as 0. The last row has a letter but no
// key, so the configuration file cannot reach it.
constexpr SettingDescriptor kSettingTable[] = {
    Text({.key = "OUTPUT"}, &P::OutputName),
    Text({.key = "GLIMRA"}, &P::FontFileName),
    Number<&P::HZHEADER>({.key = "HZHEADER", .bits = 32, .min = INT32_MIN, .max = INT32_MAX}),
    Number<&P::HZSIZE>({.key = "HZSIZE",
                        .bits = 8,
                        .min = 24,
                        .max = 48,
                        .ends_only = true,
                        .below = kFallback,
                        .above = kFallback,
                        .fallback = 24}),
    Flag<&P::HZSKIP>({.key = "HZSKIP"}),
    Number<&P::HPSOFT>({.key = "HPSOFT",
                        .job_option = "TolvaneSoftFonts",
                        .job_what = "the soft fonts the printer holds",
                        .bits = 8,
                        .min = 1,
                        .max = 87,
                        .below = kRefuse,
                        .above = kCap}),
    Choice<&P::EVICTION>({.key = "EVICTION",
                          .job_option = "TolvaneEviction",
                          .unknown = kFallback,
                          .fallback = int64_t(Eviction::kQueue),
                          .choices = kEvictions}),
    Flag<&P::COMPRESS>({.key = "COMPRESS", .job_option = "TolvaneCompress"}),
    Flag<&P::PJL>({.key = "PJL", .job_option = "TolvanePjl"}),
    Number<&P::RESOLUTION>({.key = "RESOLUTION",
                            .job_option = "TolvaneResolution",
                            .job_what = "the printer's resolution",
                            .bits = 16,
                            .min = 300,
                            .max = 600,
                            .ends_only = true,
                            .below = kFallback,
                            .above = kFallback,
                            .fallback = 600}),
    // Seconds, 0 (no limit) to a day: a negative value, or one that is no
    // number, is refused; more than a day is a day.
    Number<&P::STALLTIME>({.key = "STALLTIME",
                           .bits = 32,
                           .min = 0,
                           .max = 86400,
                           .below = kRefuse,
                           .above = kCap,
                           .unreadable_refused = true}),
    Number<&P::COPIES>({.key = "COPIES", .letter = 'C', .bits = 8, .min = 0, .max = 255}),
    Number<&P::LEFTMARGIN>({.key = "LEFTMARGIN", .letter = 'L', .bits = 8, .min = 0, .max = 255}),
    Number<&P::TOPMARGIN>({.key = "TOPMARGIN", .letter = 'T', .bits = 16, .min = 0, .max = 65535}),
    // The line-spacing command divides by it.
    Decimal<&P::LINESPACING>({.key = "LINESPACING",
                              .letter = 'H',
                              .what = "line spacing",
                              .min = 0,
                              .below = kFallback,
                              .fallback = 4.8,
                              .tell_fallback = true}),
    // A line of no room holds no character.
    Number<&P::LINEWIDTH>({.key = "LINEWIDTH",
                           .letter = 'W',
                           .what = "line width",
                           .unit = "bytes",
                           .bits = 8,
                           .min = 1,
                           .max = 254,
                           .below = kRefuse,
                           .above = kCap}),
    // A page of no lines would never take a byte of the input.
    Number<&P::PAGESIZE>({.key = "PAGESIZE",
                          .letter = 'S',
                          .what = "page size",
                          .unit = "lines",
                          .bits = 8,
                          .min = 1,
                          .max = 255,
                          .below = kRefuse}),
    Flag<&P::PAGENUM>({.key = "PAGENUM", .letter = 'N'}),
    Number<&P::PAGEPOS>({.key = "PAGEPOS",
                         .letter = 'P',
                         .bits = 8,
                         .min = 1,
                         .max = 6,
                         .below = kFallback,
                         .above = kFallback,
                         .fallback = 2}),
    Flag<&P::FILENAME>({.key = "FILENAME", .letter = 'F', .job_option = "TolvaneTitle"}),
    Flag<&P::PAUSE>({.key = "PAUSE", .letter = 'P'}),
    Flag<&P::BIG5>({.key = "BIG5", .letter = '5'}),
    {.key = "ENCODING",
     .letter = 'E',
     .what = "encoding",
     .type = SettingType::kChoice,
     .choices = kEncodings,
     .get = &GetEncoding,
     .put = &PutEncoding},
    Flag<&P::BEEP>({.key = "BEEP", .letter = 'B'}),
    Flag<&P::HEADER>({.key = "HEADER", .job_option = "TolvaneHeader"}),
    Choice<&P::LINEBREAK>({.key = "LINEBREAK",
                           .job_option = "TolvaneLineBreak",
                           .what = "line breaking",
                           .choices = kLineBreaks}),
    // Set before the printer is: the soft fonts are made for the sheet.
    Number<&P::NUP>(
        {.key = "NUP", .bits = 8, .min = 1, .max = 2, .below = kRefuse, .above = kRefuse}),
    // Set before the printer is: the soft fonts are made in it.
    {.key = "ORIENTATION",
     .what = "orientation",
     .type = SettingType::kChoice,
     .choices = kOrientations,
     .get = &GetField<&P::ORIENTATION>,
     .put = &PutOrientation},
    // Set before the printer is: the page-size command is part of the set-up.
    {.key = "PAPERSIZE",
     .what = "paper size",
     .type = SettingType::kChoice,
     .choices = kPaperSizes,
     .get = &GetField<&P::PAPERSIZE>,
     .put = &PutPaperSize},
    Flag<&P::ContinuousNumbering>({.letter = 'K'}),
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (tv::UpperCaseChar(a[i]) != tv::UpperCaseChar(b[i])) return false;
  }
  return true;
}

// Below 32 bits the result is unsigned: in 8 bits 300 becomes 44 and -1 becomes 255. At 32 bits
// the sign is kept, so that a STALLTIME of -1 is still below 0 and refused instead of being taken
// for a huge number and capped to a day.
int64_t LowBits(int bits, int64_t v) {
  if (bits >= 32) return static_cast<int32_t>(v);
  return static_cast<int64_t>(static_cast<uint64_t>(v) & ((uint64_t{1} << bits) - 1));
}

// A number as messages show it: whole numbers without a fraction.
std::string Shown(double v) {
  // The bound keeps the cast within int64_t, and infinity, which equals its own floor, out of it.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    return std::to_string(static_cast<int64_t>(v));
  }
  // std::to_string gives six decimals, so 4.8 arrives as 4.800000 and loses its zeros.
  std::string text = std::to_string(v);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

// "a, b or c" of the listed names.
std::string ListedNames(const SettingDescriptor& d) {
  std::string text;
  size_t count = 0;
  // Counted beforehand so that the loop knows the last listed name, the one that takes " or ",
  // even when aliases follow it.
  for (const SettingChoice& c : d.choices) count += c.listed ? 1 : 0;
  size_t i = 0;
  for (const SettingChoice& c : d.choices) {
    if (!c.listed) continue;
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += c.name;
    ++i;
  }
  return text;
}

}  // namespace

// The span views a constant array of static storage, so it and pointers to its rows stay valid for
// the whole run.
std::span<const SettingDescriptor> SettingTable() { return kSettingTable; }

const SettingDescriptor* SettingOfKey(std::string_view key) {
  for (const SettingDescriptor& d : kSettingTable) {
    // Without the test for an empty key, an empty name would match the row that has none.
    if (!d.key.empty() && SameName(d.key, key)) return &d;
  }
  return nullptr;
}

const SettingDescriptor* SettingOfJobOption(std::string_view name) {
  // Many rows have no job option; the emptiness test keeps an empty name from finding the first of
  // them.
  for (const SettingDescriptor& d : kSettingTable) {
    if (!d.job_option.empty() && SameName(d.job_option, name)) return &d;
  }
  return nullptr;
}

// Everything that is not a flag counts as taking a value, choices and decimals included: P gives
// PAUSE with `flag` and PAGEPOS without, E gives ENCODING only without.
const SettingDescriptor* SettingOfLetter(char letter, bool flag) {
  letter = tv::UpperCaseChar(letter);
  for (const SettingDescriptor& d : kSettingTable) {
    if (d.letter == letter && (d.type == SettingType::kFlag) == flag) return &d;
  }
  return nullptr;
}

// Text that does not parse can't be told from a typed 0 afterwards. A caller that honours
// `unreadable_refused` has to notice it before this call, as StoreNumber sees only the number.
int32_t NumberValue(std::string_view text) { return tv::ParseInteger(text).value_or(0); }

// A decimal has an open lower bound and no upper one; its `max` is not read. NaN fails every
// comparison here and so counts as outside.
bool InRange(const SettingDescriptor& d, double value) {
  if (d.type == SettingType::kDecimal) return value > d.min;
  if (d.ends_only) return value == d.min || value == d.max;
  return value >= d.min && value <= d.max;
}

// The cut to `bits` comes before the range check, so the rules judge what is left: for HPSOFT 100
// is capped to 87, 256 becomes 0 and is refused, and -1 becomes 255 and is capped.
SetOutcome StoreNumber(const SettingDescriptor& d, PrintSettings& s, int64_t value) {
  value = LowBits(d.bits, value);
  if (!InRange(d, static_cast<double>(value))) {
    // Whatever is out of range but not below `min` follows `above`, including a value between the
    // two ends of an `ends_only` row: 30 for HZSIZE goes that way and is replaced by 24.
    const bool low = value < d.min;
    switch (low ? d.below : d.above) {
      case Beyond::kStore:
        break;
      case Beyond::kCap:
        value = static_cast<int64_t>(low ? d.min : d.max);
        break;
      case Beyond::kRefuse:
        return SetOutcome::kRefused;
      case Beyond::kFallback:
        d.put(s, static_cast<int64_t>(d.fallback));
        return SetOutcome::kReplaced;
    }
  }
  d.put(s, value);
  return SetOutcome::kSet;
}

// Only `below` is consulted, as a decimal has no upper bound. For LINESPACING, text that did not
// parse counts as 0, which is not above 0, so 4.8 is stored and kReplaced returned.
SetOutcome StoreDecimal(const SettingDescriptor& d, PrintSettings& s, std::optional<double> value) {
  const double v = value.value_or(0);
  if (!InRange(d, v)) {
    switch (d.below) {
      case Beyond::kStore:
        break;
      case Beyond::kCap:
        d.put_decimal(s, d.min);
        return SetOutcome::kSet;
      case Beyond::kRefuse:
        return SetOutcome::kRefused;
      case Beyond::kFallback:
        d.put_decimal(s, d.fallback);
        return SetOutcome::kReplaced;
    }
  }
  d.put_decimal(s, v);
  return SetOutcome::kSet;
}

// Aliases match as well as listed names. The pointer is into the row's constant choices; a row
// without choices gives null.
const SettingChoice* ChoiceNamed(const SettingDescriptor& d, std::string_view name) {
  for (const SettingChoice& c : d.choices) {
    if (SameName(c.name, name)) return &c;
  }
  return nullptr;
}

SetOutcome StoreChoice(const SettingDescriptor& d, PrintSettings& s, std::string_view name) {
  if (const SettingChoice* c = ChoiceNamed(d, name)) {
    d.put(s, c->value);
    return SetOutcome::kSet;
  }
  // For a name only kFallback has an effect; any other `unknown` refuses. A misspelt EVICTION
  // becomes Queue with kReplaced, while an unknown paper such as A3 leaves PAPERSIZE as it was.
  if (d.unknown == Beyond::kFallback) {
    d.put(s, static_cast<int64_t>(d.fallback));
    return SetOutcome::kReplaced;
  }
  return SetOutcome::kRefused;
}

void StoreFlag(const SettingDescriptor& d, PrintSettings& s, bool on) { d.put(s, on ? 1 : 0); }

// Needs a text row, since `d.text` is null on the others. The text is copied, so the caller's
// buffer need not outlive the call.
void StoreText(const SettingDescriptor& d, PrintSettings& s, std::string_view text) {
  s.*d.text = std::string(text);
}

std::string RangeText(const SettingDescriptor& d) {
  switch (d.type) {
    case SettingType::kDecimal:
      return "above " + Shown(d.min);
    case SettingType::kChoice:
      return ListedNames(d);
    default:
      return Shown(d.min) + (d.ends_only ? " or " : "..") + Shown(d.max);
  }
}

// Has no form for a decimal: LINESPACING, the one decimal row, has no job option.
std::string JobRangeText(const SettingDescriptor& d) {
  if (d.type == SettingType::kChoice) return ListedNames(d);
  return Shown(d.min) + (d.ends_only ? " or " : " to ") + Shown(d.max);
}

std::string ShownValue(const SettingDescriptor& d, const PrintSettings& s) {
  switch (d.type) {
    case SettingType::kText:
      return ShownName(s.*d.text);
    case SettingType::kDecimal:
      return Shown(d.get_decimal(s));
    case SettingType::kChoice:
      for (const SettingChoice& c : d.choices) {
        // Reads through the row's `get`, so ENCODING shows BIG5 while that flag is on, whatever
        // the ENCODING field holds.
        if (c.value == d.get(s)) return tv::UpperCase(c.name);
      }
      // The field holds a value that none of the choices has.
      return {};
    case SettingType::kFlag:
      return d.get(s) != 0 ? "ON" : "OFF";
    case SettingType::kNumber:
      break;
  }
  return std::to_string(d.get(s));
}

bool SetEncodingByName(PrintSettings& s, std::string_view name) {
  // The row is used without a null test, so the table must keep a row with the key ENCODING. That
  // row refuses unknown names, hence false means that nothing was changed.
  return StoreChoice(*SettingOfKey("ENCODING"), s, name) == SetOutcome::kSet;
}

}  // namespace tv::tolvane
