/*
 * Builds a script from the settings table and registers it as a resource of the print system. Each
 * setting becomes an entry keyed by its attribute, with a label and a map from keyword to words.
 * In the browser the script finds the entry for a form field by the field's name, then rewrites
 * the heading of its table row and the text of its options.
 */
#include "printer_app/web_labels.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "printer_app/app_settings.h"

namespace tv::printer_app {
namespace {

// A JavaScript string literal that cannot end the script element.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string WebLabelsScript(const std::vector<std::string>& font_names) {
  std::string labels;
  for (const AppSetting& s : AppSettings()) {
    if (!labels.empty()) labels += ",\n";
    labels += Quoted(s.attribute) + ": {label: " + Quoted(s.label) + ", values: {";
    bool first = true;
    const auto add = [&](std::string_view keyword, std::string_view label) {
      if (!first) labels += ", ";
      first = false;
      labels += Quoted(keyword) + ": " + Quoted(label);
    };
    for (const SettingKeyword& k : s.keywords) add(k.ipp, k.label);
    if (s.kind == AppSetting::Kind::kFontFile) {
      for (const std::string& name : font_names) {
        // A font name that gets no keyword is left out of the map.
        if (const std::optional<std::string> k = FontKeyword(name)) add(*k, name);
      }
    }
    labels += "}}";
  }
  // A field without an entry or a heading cell stays as it is. Only select fields have options,
  // hence the empty array for the others.
  return "(function () {\n"
         "  var settings = {\n" +
         labels +
         "};\n"
         "  document.querySelectorAll(\"form [name]\").forEach(function (field) {\n"
         "    var s = settings[field.name];\n"
         "    var row = field.closest(\"tr\");\n"
         "    var heading = row && row.querySelector(\"th\");\n"
         "    if (!s || !heading) return;\n"
         "    heading.textContent = s.label + \":\";\n"
         "    Array.prototype.forEach.call(field.options || [], function (option) {\n"
         "      if (s.values[option.value]) option.textContent = s.values[option.value];\n"
         "    });\n"
         "  });\n"
         "})();\n";
}

void AddWebLabels(pappl_system_t* system, const std::vector<std::string>& font_names) {
  // The library keeps the pointer, not a copy.
  static std::string script;
  script = WebLabelsScript(font_names);
  papplSystemAddResourceString(system, kWebLabelsPath, "text/javascript", script.c_str());
}

}  // namespace tv::printer_app
