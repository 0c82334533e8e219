/*
 * Tells a document's type by comparing its first bytes with a table of signatures.
 */
#include "printer_app/document_type.h"

#include <string_view>

#include "printer_app/pcl_driver.h"

namespace tv::printer_app {
namespace {

struct Signature {
  std::string_view bytes;
  const char* type;
};

// UNIRAST needs its length spelled out, because its last byte is a NUL that would end the view
// early. The reset is split into two literals, as the E would otherwise be read as another hex
// digit of the escape.
constexpr Signature kSignatures[] = {
    {"RaS2", "image/pwg-raster"},
    {std::string_view("UNIRAST\0", 8), "image/urf"},
    {"\xff\xd8\xff", "image/jpeg"},
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"%PDF", "application/pdf"},
    {"%!", "application/postscript"},
    // A job in the printer's own language: a reset, or the job language's
    // escape that comes before it.
    {"\x1b"
     "E",
     kPclFormat},
    {"\x1b%-12345X", kPclFormat},
    {"@PJL", kPclFormat},
};

const char* TypeOf(const unsigned char* header, size_t size, void*) {
  return DocumentTypeOf(header, size);
}

}  // namespace

const char* DocumentTypeOf(const uint8_t* header, size_t size) {
  const std::string_view start(reinterpret_cast<const char*>(header), size);
  for (const Signature& s : kSignatures) {
    // A header shorter than a signature does not match it, so an empty document ends up as plain
    // text.
    if (start.starts_with(s.bytes)) return s.type;
  }
  return "text/plain";
}

void SetDocumentTyping(pappl_system_t* system) {
  papplSystemSetMIMECallback(system, TypeOf, nullptr);
}

}  // namespace tv::printer_app
