// What a document is when its client does not say (no document-format, or
// application/octet-stream): told from its first bytes. Pictures and the
// printer's own language by their signatures; documents the printer cannot
// take (PDF, PostScript) by theirs, so that they are refused as such;
// anything else is plain text, which the text reader takes in any
// encoding it can tell.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>

namespace tv::printer_app {

const char* DocumentTypeOf(const uint8_t* header, size_t size);

// Makes the system type documents with DocumentTypeOf.
void SetDocumentTyping(pappl_system_t* system);

}  // namespace tv::printer_app
