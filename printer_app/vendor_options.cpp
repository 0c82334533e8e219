/*
 * Looks one attribute up on a job, then among the printer's driver attributes, and hands it back
 * as text.
 */
#include "printer_app/vendor_options.h"

#include <string>

namespace tv::printer_app {
namespace {

std::string AsText(ipp_attribute_t* attr) {
  char buffer[1024];
  // Writes at most 1023 bytes and a null, so longer text is cut.
  ippAttributeString(attr, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

std::optional<std::string> VendorValue(pappl_job_t* job, const char* name) {
  if (ipp_attribute_t* attr = papplJobGetAttribute(job, name)) return AsText(attr);
  ipp_t* attrs = papplPrinterGetDriverAttributes(papplJobGetPrinter(job));
  if (attrs == nullptr) return std::nullopt;
  const std::string default_name = std::string(name) + "-default";
  std::optional<std::string> value;
  if (ipp_attribute_t* attr = ippFindAttribute(attrs, default_name.c_str(), IPP_TAG_ZERO)) {
    value = AsText(attr);
  }
  // The attribute belongs to this collection, so its text is taken before this.
  ippDelete(attrs);
  return value;
}

}  // namespace tv::printer_app
