// What the file commands share: the import limits, the private temporary folder, atomic writes,
// the print and export seams, and the small text helpers (template names, mail links, digests).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app_shell/write_outcome.hpp"
#include "kstv_common.h"
#include "kstv_fmt_pptx.h"
#include "kstv_ui.h"

namespace kestova::slides {

class Presentation;
struct Picture;
struct Shape;
struct TextBox;

// Slides an open may create; any record index at or past it refuses the open.
inline constexpr int32_t kMaxImportSlides = 10000;
// Pixels of one imported picture (8192 x 8192); larger ones are skipped before decoding.
inline constexpr int64_t kMaxPicturePixels = 67108864;
// Cells of one imported table, as the reader's own cap.
inline constexpr int64_t kMaxTableCells = int64_t{1} << 20;

// Why a presentation file could not be opened, from the file itself and the reader's message.
enum class OpenFailure { not_found, empty, not_a_presentation, damaged };
OpenFailure open_failure_reason(const std::string& path, const std::string& reader_message);

// True when the text after the last "." is "ppt" in any case.
bool is_legacy_ppt_path(const std::string& path);

// The slides of another .pptx (text boxes, shapes, pictures, notes and transition kinds) for the
// reuse-slides command, under the open's limits; false, `out` untouched, when it cannot be read,
// with "message (code)" in `error` when given.
bool read_slides_for_reuse(const std::string& path, Presentation& out, std::string* error = nullptr);

// Writes the bytes atomically (a fresh sibling renamed over the name); false on any failure,
// the previous file then untouched. `error` (may be null) gets the reason.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);

// temp_dir()/kestova-slides-<uid>, created 0700; "" unless lstat shows a directory of this user,
// not a link, with mode 0700.
std::string private_temp_folder();

// Text alignment in the model (0 left, 1 centre, 2 right, 3 justified) and in the package records
// (1 left, 2 centre, 3 right, 4 justified; 0 not given, read as left).
inline int32_t model_align(int32_t file_code) { return file_code == 2 ? 1 : file_code == 3 ? 2 : file_code == 4 ? 3 : 0; }
inline int32_t file_align(int32_t model) { return model == 1 ? 2 : model == 2 ? 3 : model == 3 ? 4 : 1; }

// The package writer's records of a box (its text, font and link given, which the record points
// into) and of a shape on slide `slide`, as every .pptx export fills them: a box without its own
// size gets 34 points as a title and 20 otherwise.
kstv_pptx_box box_record(const TextBox& box, int32_t slide, const std::string& text, const std::string& font,
                         const std::string& link);
kstv_pptx_shape shape_record(const Shape& shape, int32_t slide);

// Keeps the picture file's bytes as the picture's source, for a save to write unchanged, when its
// extension names an image type a package may hold (png, jpg, jpeg, gif, bmp, tif, tiff).
void keep_picture_source(Picture& picture, const std::string& path);

// The picture's stored pixels as PNG bytes (in memory); empty when it has no matching pixels.
std::vector<uint8_t> encode_picture_png(const Picture& picture);

// Percent-encoding of every byte but A-Z a-z 0-9 - . _ ~.
std::string url_encode(const std::string& text);

// A template name with the characters file names refuse dropped and leading and trailing spaces
// and dots removed; "template" when nothing is left.
std::string sanitize_template_name(const std::string& name);

// The home folder (USERPROFILE, HOME, else the working folder) + /.kestova/slides/templates.
std::string templates_folder();

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(const std::string& bytes);

// The canonical content text of the deck and its SHA-256.
std::string fingerprint_text(const Presentation& deck);
std::string deck_fingerprint_of(const Presentation& deck);

// The local time as "YYYY-MM-DD HH:MM".
std::string compose_timestamp();

// Printing seam: sends a file to a print destination as kstv::platform::print_file does (job id
// above 0, 0 no such destination or no server, -1 refused). Tests stand a queue in for it.
using PrintFunction = std::function<int(const std::string& path, const std::string& destination,
                                        const std::string& title, std::string* error)>;
void set_print_function(PrintFunction fn);  // empty restores the real one
int print_through_seam(const std::string& path, const std::string& destination, const std::string& title,
                       std::string* error);

// Print destinations and their main options, as CUPS lists them.
struct PrintDestination {
    std::string name;
    bool is_default = false;
    std::vector<std::pair<std::string, std::string>> options;
};
using DestinationLister = std::function<std::vector<PrintDestination>()>;
void set_destination_lister(DestinationLister fn);  // empty restores the real one
std::vector<PrintDestination> list_print_destinations();

// Package-writing seam: the library's geom export by default; tests inject write faults.
using PptxWriteHook = std::function<kstv_result(const std::string& path, kstv_error* error)>;
// When set, called before the real write on the writing thread; a non-zero answer is the result.
void set_pptx_write_fault(PptxWriteHook hook);
kstv_result pptx_write_fault(const std::string& path, kstv_error* error);

// The outcome of one .pptx write, handed from the writing thread to the UI thread.
struct SaveOutcome : app::WriteOutcome {
    bool document = false;  // a Save or Save As: failure marks the deck dirty again
    std::atomic<float> progress{0};  // 0 to 1, set by the writing thread part by part
};

}  // namespace kestova::slides
