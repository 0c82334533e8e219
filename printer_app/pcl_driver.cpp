/*
 * Describes the printer to the library and prints two kinds of job on it. DriverCallback fills in
 * the callbacks, limits and settings. A picture job then runs through the raster callbacks in
 * order (job start, page start, rows, page end, job end), sharing one RasterJob stored as the
 * job's data; a job already in PCL is copied from its file by PrintRawFile. Both send their bytes
 * through a DevicePort, whose failure text becomes the job's message. AutoAddCallback and
 * PrinterCreated serve the adding of printers.
 */
#include "printer_app/pcl_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "printer_app/app_settings.h"
#include "printer_app/device_port.h"
#include "printer_app/raster_page_writer.h"
#include "printer_app/socket_device.h"
#include "printer_app/text_document.h"
#include "printer_app/vendor_options.h"

namespace tv::printer_app {
namespace {

// Why the job failed, in its log and as its state message; false.
bool Fail(pappl_job_t* job, const std::string& why) {
  // The text is passed as an argument and not as the format, so a percent sign in it does no harm.
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", why.c_str());
  papplJobSetMessage(job, "%s", why.c_str());
  return false;
}

// The paper a LaserJet-class printer takes; A4 is loaded.
constexpr const char* kMedia[] = {
    "iso_a4_210x297mm", "na_letter_8.5x11in", "na_legal_8.5x14in",
    "iso_a5_148x210mm", "iso_b5_176x250mm",   "na_executive_7.25x10.5in",
};
// The printer's margins: a quarter inch at the sides, a sixth at the top
// and the bottom (hundredths of millimetres).
constexpr int kSideMargin = 635;
// An inch is 2540 of these units: 2540 / 4 = 635 for the sides, and 2540 / 6 = 423.3, cut to 423,
// for top and bottom.
constexpr int kTopBottomMargin = 423;

pappl_pr_driver_t g_drivers[] = {
    {kDriverName, kDriverDescription, "CMD:PCL;", nullptr},
};

// How the rows of pictures are compressed: the vendor option's values.
constexpr const char kRasterCompressionOption[] = "tolvane-raster-compression";
// These and the option's name must be spelled as in the settings table. The comparison below uses
// entry 1, so the order matters too.
constexpr const char* kRasterCompressionNames[] = {"delta-row", "run-length"};

pcl::RasterCompression RasterCompressionOf(pappl_job_t* job) {
  const std::optional<std::string> v = VendorValue(job, kRasterCompressionOption);
  // A missing value or any other text falls back to delta rows.
  return v && *v == kRasterCompressionNames[1] ? pcl::RasterCompression::kRunLength
                                               : pcl::RasterCompression::kDeltaRow;
}

// A job's pages of pictures, from the first page to the end of the job.
struct RasterJob {
  // The writer sends through a plain pointer to this port. Members are destroyed in reverse order,
  // so the port, declared first, outlives the writer.
  std::unique_ptr<DevicePort> port;
  std::unique_ptr<RasterPageWriter> writer;
  std::vector<uint8_t> dots;  // a row made into dots
};

RasterJob* JobOf(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

bool StartRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  RasterJobFormat format;
  format.pcl_page_size = PclPageSizeOf(options->media.size_name);
  format.compression = RasterCompressionOf(job);
  // Owned by the job from papplJobSetData on, and deleted in EndRasterJob. The later callbacks
  // find it again through JobOf.
  auto* state = new RasterJob;
  state->port = std::make_unique<DevicePort>(device, [job] { return papplJobIsCanceled(job); });
  DevicePort* port = state->port.get();
  state->writer = std::make_unique<RasterPageWriter>(
      [port](std::span<const uint8_t> bytes) {
        // The writer learns only whether all bytes were taken; the reason for a failure stays in
        // the port until EndRasterJob reads it.
        return port->Write(bytes.data(), bytes.size()).taken == bytes.size();
      },
      format);
  papplJobSetData(job, state);
  return state->writer->StartJob();
}

bool StartRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  RasterJob* state = JobOf(job);
  const cups_page_header2_t& h = options->header;
  const unsigned dpi = h.HWResolution[0];
  // Both directions must agree: 300x600 is refused, because a single dpi value is passed to the
  // writer.
  if ((dpi != 300 && dpi != 600) || h.HWResolution[1] != dpi) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The page's resolution %ux%u is not 300 or 600 dpi.",
                h.HWResolution[0], h.HWResolution[1]);
    return false;
  }
  if (h.cupsBitsPerPixel != 1 && h.cupsBitsPerPixel != 8) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The page has %u bits a dot; 1 or 8 print.",
                h.cupsBitsPerPixel);
    return false;
  }
  // One bit a dot, rounded up to whole bytes: 2480 dots need 310 bytes and 2481 need 311.
  state->dots.assign((h.cupsWidth + 7) / 8, 0);
  return state->writer->StartPage(h.cupsWidth, dpi);
}

bool WriteRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
                     const unsigned char* line) {
  RasterJob* state = JobOf(job);
  const cups_page_header2_t& h = options->header;
  if (h.cupsBitsPerPixel == 1) {
    // One-bit rows are already dots and skip the dithering; their length is the header's bytes per
    // line.
    return state->writer->WriteRow(std::span(line, h.cupsBytesPerLine));
  }
  // Grey: sGray gives the light of a dot (0 black), device black its ink.
  std::vector<uint8_t> ink(line, line + h.cupsWidth);
  if (h.cupsColorSpace == CUPS_CSPACE_SW || h.cupsColorSpace == CUPS_CSPACE_W) {
    // Brings light to the same sense as ink: white 255 becomes 0, black 0 becomes 255. Device
    // black already counts ink and is left alone.
    for (uint8_t& v : ink) v = static_cast<uint8_t>(255 - v);
  }
  DitherRow(ink, y, options->dither, state->dots);
  return state->writer->WriteRow(state->dots);
}

// Each page is on its way before the next one is made.
bool EndRasterPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  RasterJob* state = JobOf(job);
  return state->writer->EndPage() && state->port->Drain().ok;
}

bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  RasterJob* state = JobOf(job);
  // The writer's closing bytes must go out before the port ends the job, and a missing state
  // counts as failure.
  const bool ok = state != nullptr && state->writer->EndJob() && state->port->EndJob();
  if (!ok) {
    // The port's reason is read here, before the state that holds it is deleted.
    Fail(job, state != nullptr && !state->port->failure().empty()
                  ? state->port->failure()
                  : "The printer did not take the whole job.");
  }
  delete state;
  // Cleared so that the job keeps no pointer to the deleted state.
  papplJobSetData(job, nullptr);
  return ok;
}

// A job in the printer's own language goes through as it is.
bool PrintRawFile(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  const char* file = papplJobGetFilename(job);
  const int fd = file != nullptr ? open(file, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return Fail(job, std::string("Cannot open the job's file: ") + strerror(errno));
  DevicePort port(device, [job] { return papplJobIsCanceled(job); });
  uint8_t buffer[65536];
  std::string read_error;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal has failed at nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = std::string("Cannot read the job's file: ") + strerror(errno);
    // Ends at the end of the file (0), at a read error, or at the first block the printer does not
    // take whole.
    if (n <= 0 || !port.Write(buffer, static_cast<size_t>(n)).ok) break;
  }
  close(fd);
  // Called after a read error as well, so that the bytes already sent are still brought to a
  // proper end.
  const bool sent = port.EndJob();
  // The printer's reason comes before the read error, and the general text serves only when
  // neither is known.
  if (!port.failure().empty()) return Fail(job, port.failure());
  if (!read_error.empty()) return Fail(job, read_error);
  if (!sent) return Fail(job, "The printer did not take the whole job.");
  // The pages inside the file are not counted, so the whole job is reported as one impression.
  papplJobSetImpressionsCompleted(job, 1);
  return true;
}

// The printer has no light, sound or panel the application can reach: the
// request is logged.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: %s",
                  message != nullptr ? message : "");
}

void SetMedia(pappl_media_col_t& media, const char* name) {
  std::memset(&media, 0, sizeof media);
  papplCopyString(media.size_name, name, sizeof media.size_name);
  // Sizes are in hundredths of a millimetre: A4 gives 21000 by 29700. A name the lookup does not
  // know keeps the zeros from the memset.
  if (const pwg_media_t* pwg = pwgMediaForPWG(name)) {
    media.size_width = pwg->width;
    media.size_length = pwg->length;
  }
  media.left_margin = media.right_margin = kSideMargin;
  media.top_margin = media.bottom_margin = kTopBottomMargin;
  papplCopyString(media.source, "main", sizeof media.source);
  papplCopyString(media.type, "stationery", sizeof media.type);
}

}  // namespace

pappl_pr_driver_t* Drivers(int* count) {
  *count = static_cast<int>(std::size(g_drivers));
  return g_drivers;
}

bool DriverCallback(pappl_system_t*, const char* driver_name, const char*, const char*,
                    pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
  // Any other driver name is refused before `data` or `attrs` is touched.
  if (std::string_view(driver_name) != kDriverName) return false;
  data->printfile_cb = PrintRawFile;
  data->rstartjob_cb = StartRasterJob;
  data->rstartpage_cb = StartRasterPage;
  data->rwriteline_cb = WriteRasterLine;
  data->rendpage_cb = EndRasterPage;
  data->rendjob_cb = EndRasterJob;
  data->identify_cb = Identify;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->format = kPclFormat;
  papplCopyString(data->make_and_model, "Generic PCL laser printer without Chinese fonts",
                  sizeof data->make_and_model);
  data->ppm = 8;
  data->kind = PAPPL_KIND_DOCUMENT;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->content_default = PAPPL_CONTENT_AUTO;
  data->scaling_default = PAPPL_SCALING_AUTO;

  data->num_resolution = 2;
  data->x_resolution[0] = data->y_resolution[0] = 300;
  data->x_resolution[1] = data->y_resolution[1] = 600;
  data->x_default = data->y_default = 300;

  // These three are what WriteRasterLine handles: one-bit black as it is, eight-bit black as ink,
  // and eight-bit grey turned round first.
  data->raster_types =
      PAPPL_PWG_RASTER_TYPE_BLACK_1 | PAPPL_PWG_RASTER_TYPE_BLACK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  // Both matrices get the same pattern; the library passes one of them to WriteRasterLine in the
  // options.
  FillOrderedDither(data->gdither);
  FillOrderedDither(data->pdither);

  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->duplex = PAPPL_DUPLEX_NONE;

  data->num_media = static_cast<int>(std::size(kMedia));
  for (size_t i = 0; i < std::size(kMedia); ++i) data->media[i] = kMedia[i];
  data->left_right = kSideMargin;
  data->bottom_top = kTopBottomMargin;
  data->num_source = 1;
  data->source[0] = "main";
  data->num_type = 1;
  data->type[0] = "stationery";
  SetMedia(data->media_ready[0], kMedia[0]);
  // Copies the whole entry, so the default is A4 with its margins, source and type.
  data->media_default = data->media_ready[0];

  *attrs = ippNew();
  // AddSettingAttributes appends at this count, so it has to start from zero.
  data->num_vendor = 0;
  AddSettingAttributes(data, *attrs, FontFileNames());
  // What IPP Everywhere asks a printer to tell, as this one is: no
  // preferred attributes, colour rendering left to the client, the back
  // of a sheet as its front (it prints one side).
  ippAddBoolean(*attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr,
               "auto");
  ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported",
               nullptr, "auto");
  ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr,
               "normal");
  data->has_supplies = true;
  return true;
}

void PrinterCreated(pappl_printer_t* printer, void*) {
  // The library's network device counts a job as printed once the bytes
  // are on their way; the application's own waits for the printer's word.
  if (const char* uri = papplPrinterGetDeviceURI(printer);
      uri != nullptr && std::string_view(uri).starts_with("socket://")) {
    // The scheme "socket" has six letters, so substr(6) keeps "://HOST" and the message shows the
    // same address under kSocketScheme. The tail ends where the URI ends, which makes data() fit
    // for %s.
    papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN,
                    "On %s a job counts as printed once the printer's network stack has taken it, "
                    "even when the printer drops it; %s%s makes the printer confirm every job.",
                    uri, kSocketScheme, std::string_view(uri).substr(6).data());
  }
  // The toner, whose level a PCL printer does not report.
  pappl_supply_t toner{};
  toner.color = PAPPL_SUPPLY_COLOR_BLACK;
  papplCopyString(toner.description, "Black toner", sizeof toner.description);
  toner.is_consumed = true;
  toner.level = -1;
  toner.type = PAPPL_SUPPLY_TYPE_TONER;
  papplPrinterSetSupplies(printer, 1, &toner);
}

const char* AutoAddCallback(const char*, const char*, const char* device_id, void*) {
  cups_option_t* pairs = nullptr;
  const int count = papplDeviceParseID(device_id, &pairs);
  const char* commands = cupsGetOption("COMMAND SET", count, pairs);
  // A device ID may give its command set under the long key or the short one; the long one is
  // tried first.
  if (commands == nullptr) commands = cupsGetOption("CMD", count, pairs);
  bool pcl = false;
  for (std::string_view rest = commands != nullptr ? commands : ""; !rest.empty();) {
    const size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    // PCLXL alone does not qualify a printer, but it does not rule one out either:
    // "PJL,PCLXL,PCL5e" is accepted for its last entry.
    if (name == "PCL" || name.starts_with("PCL5") || name == "PCLXL") pcl = pcl || name != "PCLXL";
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  // `commands` and the views cut from it point into these options, so they are freed only after
  // the loop.
  cupsFreeOptions(count, pairs);
  return pcl ? kDriverName : nullptr;
}

}  // namespace tv::printer_app
