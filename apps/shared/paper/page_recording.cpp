/*
 * Turns a painter's canvas calls into a list of ops and later plays that list onto PDF pages.
 * canvas() wires a sink whose callbacks append to one Data: ops hold numbers and positions, while
 * path points, text bytes, family names and pictures sit in shared lists that the positions refer
 * to. Painting comes first; stop() then drops the canvas and what served painting alone, and
 * replay() reads the rest without changing it, so a recording can be replayed more than once.
 * draw_pages runs the replays in order for both outputs, the in-memory PDF and the file.
 */
#include "page_recording.hpp"

#include <map>
#include <new>
#include <string_view>
#include <tuple>

#include "kstv_common.h"

namespace kestova::paper {

struct PageRecording::Op {
    enum Kind : uint8_t { save, restore, clip, fill, stroke, text, image };
    Kind kind = save;
    double m[6] = {1, 0, 0, 1, 0, 0};
    uint32_t color = 0;
    int32_t even_odd = 0, cap = 0, join = 0, style = 0;
    float width = 0;  // of a stroke
    // A path: its verbs and points in the recording's lists.
    std::size_t verbs = 0, verb_count = 0, points = 0, point_count = 0;
    // A text: its bytes in the recording's text, its family (-1 the UI face).
    std::size_t text_at = 0, text_length = 0;
    int32_t family = -1;
    // A text's origin and size, or an image's rectangle.
    float x = 0, y = 0, size = 0, w = 0, h = 0;
    int32_t picture = -1;
};

// Lives on the heap, and the sink keeps its address as the user pointer. Moving a PageRecording
// moves just the owning pointer, so a canvas already handed out goes on recording into the same
// Data.
struct PageRecording::Data {
    kstv_canvas* canvas = nullptr;
    PictureSource source;
    std::vector<Op> ops;
    std::vector<uint8_t> verbs;
    std::vector<double> points;
    std::string texts;
    std::vector<std::string> families;
    std::vector<std::shared_ptr<const RecordedPicture>> pictures;
    // From a block's address, width, height and row bytes to its index in pictures, so a block
    // drawn twice is stored once. The address stands for the content, so the pixels must not
    // change during painting.
    std::map<std::tuple<const void*, int32_t, int32_t, int32_t>, int32_t> picture_of;

    // The returned reference points into ops and is good until the next add, which may move the
    // vector's storage.
    Op& add(Op::Kind kind, const double* m) {
        Op& op = ops.emplace_back();
        op.kind = kind;
        if (m != nullptr) std::copy(m, m + 6, op.m);
        return op;
    }
    // Positions are indexes taken before the appends, because the lists move as they grow. points
    // counts doubles while point_count counts pairs: with three points already stored, a
    // four-point path gets points 6 and point_count 4, and takes up entries 6 to 13.
    void keep_path(Op& op, const uint8_t* v, int32_t nv, const double* p, int32_t np) {
        op.verbs = verbs.size();
        op.verb_count = static_cast<std::size_t>(nv);
        op.points = points.size();
        op.point_count = static_cast<std::size_t>(np);
        verbs.insert(verbs.end(), v, v + nv);
        points.insert(points.end(), p, p + 2 * static_cast<std::size_t>(np));
    }
};

namespace {

using Data = PageRecording::Data;

// Every sink call runs inside the toolkit's drawing call: nothing may escape it, and a call that
// runs out of memory leaves the drawing out.
template <typename F>
void guarded(void* user, F&& record) {
    try {
        record(*static_cast<Data*>(user));
    } catch (...) {
    }
}

// Gathers the rows into one packed block, so the recording no longer depends on the painter's
// memory or row stride. With width 3 and row_bytes 16, each row copies 12 bytes and skips 4.
std::shared_ptr<const RecordedPicture> copy_pixels(const uint32_t* pixels, int32_t width, int32_t height,
                                                   int32_t row_bytes) {
    auto picture = std::make_shared<RecordedPicture>();
    picture->width = width;
    picture->height = height;
    picture->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (int32_t r = 0; r < height; ++r) {
        const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<std::size_t>(r) * static_cast<std::size_t>(row_bytes));
        std::copy(row, row + width, picture->pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * width));
    }
    return picture;
}

// The callbacks capture nothing, as plain C function pointers require; user carries the Data
// instead, which must therefore outlive the canvas made from this sink.
kstv_canvas_sink sink_for(Data* data) {
    kstv_canvas_sink sink{};
    sink.user = data;
    sink.save = [](void* user) { guarded(user, [](Data& d) { d.add(PageRecording::Op::save, nullptr); }); };
    sink.restore = [](void* user) { guarded(user, [](Data& d) { d.add(PageRecording::Op::restore, nullptr); }); };
    sink.clip = [](void* user, const double* m, const uint8_t* v, int32_t nv, const double* p, int32_t np, int32_t eo) {
        guarded(user, [&](Data& d) {
            auto& op = d.add(PageRecording::Op::clip, m);
            op.even_odd = eo;
            d.keep_path(op, v, nv, p, np);
        });
    };
    sink.fill = [](void* user, const double* m, const uint8_t* v, int32_t nv, const double* p, int32_t np,
                   uint32_t color, int32_t eo) {
        guarded(user, [&](Data& d) {
            auto& op = d.add(PageRecording::Op::fill, m);
            op.color = color;
            op.even_odd = eo;
            d.keep_path(op, v, nv, p, np);
        });
    };
    sink.stroke = [](void* user, const double* m, const uint8_t* v, int32_t nv, const double* p, int32_t np,
                     uint32_t color, float width, int32_t cap, int32_t join) {
        guarded(user, [&](Data& d) {
            auto& op = d.add(PageRecording::Op::stroke, m);
            op.color = color;
            op.width = width;
            op.cap = cap;
            op.join = join;
            d.keep_path(op, v, nv, p, np);
        });
    };
    sink.text = [](void* user, const double* m, const char* text, int32_t length, float x, float y, float size,
                   uint32_t color, int32_t style, const char* family) {
        guarded(user, [&](Data& d) {
            auto& op = d.add(PageRecording::Op::text, m);
            op.text_at = d.texts.size();
            op.text_length = static_cast<std::size_t>(length);
            d.texts.append(text, static_cast<std::size_t>(length));
            op.x = x, op.y = y, op.size = size;
            op.color = color;
            op.style = style;
            if (family != nullptr) {
                // Names are stored once and referred to by index. A null family leaves op.family
                // at -1, which replay turns back into null.
                auto at = std::find(d.families.begin(), d.families.end(), family);
                if (at == d.families.end()) at = d.families.insert(d.families.end(), family);
                op.family = static_cast<int32_t>(at - d.families.begin());
            }
        });
    };
    sink.image = [](void* user, const double* m, const void* pixels, int32_t width, int32_t height, int32_t row_bytes,
                    float x, float y, float w, float h) {
        guarded(user, [&](Data& d) {
            // The row stride is part of the key, since the same start and size with another stride
            // covers other pixels.
            const auto key = std::make_tuple(pixels, width, height, row_bytes);
            auto found = d.picture_of.find(key);
            if (found == d.picture_of.end()) {
                const auto* first = static_cast<const uint32_t*>(pixels);
                std::shared_ptr<const RecordedPicture> picture;
                if (d.source) picture = d.source(first, width, height, row_bytes);
                if (!picture) picture = copy_pixels(first, width, height, row_bytes);
                d.pictures.push_back(std::move(picture));
                found = d.picture_of.emplace(key, static_cast<int32_t>(d.pictures.size() - 1)).first;
            }
            // The op is added after its picture is in place: if copying throws, no image op is
            // left behind with index -1, which replay would use unchecked.
            auto& op = d.add(PageRecording::Op::image, m);
            op.picture = found->second;
            op.x = x, op.y = y, op.w = w, op.h = h;
        });
    };
    return sink;
}

// A matrix that only moves: its offsets go into the coordinates, with no matrix on the page.
bool translation(const double* m) { return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1; }

// Runs `draw` under the op's matrix, handing it the offset that is left to add to its
// coordinates: the matrix's own when it only moves, else none under the matrix set on the page.
template <typename F>
void under(kstv_pdf* pdf, const double* m, F&& draw) {
    // A matrix of {1, 0, 0, 1, 20, 30} hands draw (20, 30) and writes no save, transform or
    // restore. Scaling or rotation takes the other path, where save and restore keep the matrix
    // from reaching later ops.
    if (translation(m)) return draw(m[4], m[5]);
    kstv_pdf_save(pdf);
    kstv_pdf_transform(pdf, m);
    draw(0.0, 0.0);
    kstv_pdf_restore(pdf);
}

// The path's points moved by (dx, dy), in `scratch` when they move at all.
const double* moved(const double* points, std::size_t count, double dx, double dy, std::vector<double>& scratch) {
    // Without an offset the recorded points are handed over uncopied. Otherwise the result points
    // into scratch and is good until the next call overwrites it.
    if (dx == 0 && dy == 0) return points;
    scratch.assign(points, points + 2 * count);
    for (std::size_t k = 0; k + 1 < scratch.size(); k += 2) {
        scratch[k] += dx;
        scratch[k + 1] += dy;
    }
    return scratch.data();
}

void rectangle_path(double x, double y, double w, double h, uint8_t (&verbs)[5], double (&points)[8]) {
    const uint8_t v[5] = {KSTV_PDF_PATH_MOVE, KSTV_PDF_PATH_LINE, KSTV_PDF_PATH_LINE, KSTV_PDF_PATH_LINE,
                          KSTV_PDF_PATH_CLOSE};
    const double p[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    std::copy(v, v + 5, verbs);
    std::copy(p, p + 8, points);
}

}  // namespace

// The pointer and size are read before bytes is moved from. Null leaves the members at their
// defaults, so the object tests false.
FileBytes::FileBytes(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    if (!bytes) return;
    data = bytes->data();
    size = bytes->size();
    owner = std::move(bytes);
}

FileBytes::FileBytes(std::shared_ptr<const std::string> bytes) {
    if (!bytes) return;
    data = reinterpret_cast<const uint8_t*>(bytes->data());
    size = bytes->size();
    owner = std::move(bytes);
}

bool jpeg_placeable(const FileBytes& jpeg, int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    if (!jpeg || kstv_pdf_jpeg_size(jpeg.data, jpeg.size, &w, &h) != 1) return false;
    width = w;
    height = h;
    return true;
}

PageRecording::PageRecording(double width, double height) : width_(width), height_(height), data_(new Data()) {}

// Freeing Data alone would leave the canvas with a user pointer to freed memory, so the canvas
// goes first.
PageRecording::~PageRecording() { stop(); }

PageRecording::PageRecording(PageRecording&&) noexcept = default;
PageRecording& PageRecording::operator=(PageRecording&&) noexcept = default;

// Made on first use and then reused. A failed creation leaves the pointer null, so the next call
// tries again; a call after stop() makes a new canvas whose ops follow those already recorded.
kstv_canvas* PageRecording::canvas() {
    if (data_ == nullptr) return nullptr;
    if (data_->canvas == nullptr) {
        const kstv_canvas_sink sink = sink_for(data_.get());
        data_->canvas = kstv_canvas_create_sink(&sink);
    }
    return data_->canvas;
}

void PageRecording::set_picture_source(PictureSource source) {
    if (data_ != nullptr) data_->source = std::move(source);
}

void PageRecording::stop() {
    if (data_ == nullptr) return;
    kstv_canvas_destroy_sink(data_->canvas);
    data_->canvas = nullptr;
    // Dropping the source releases what it captured. The map goes too, since its addresses may
    // belong to other pixels once painting is over; pictures stays, as image ops index it.
    data_->source = nullptr;
    data_->picture_of.clear();
}

// Page begin and end are paired on both paths, so a moved-from recording gives a blank page of its
// size.
void PageRecording::replay(kstv_pdf* pdf) const {
    kstv_pdf_begin_page_size(pdf, width_, height_);
    if (data_ == nullptr) return kstv_pdf_end_page(pdf);
    const Data& d = *data_;
    std::vector<double> scratch;
    for (const Op& op : d.ops) {
        const uint8_t* verbs = d.verbs.data() + op.verbs;
        const double* points = d.points.data() + op.points;
        const auto nv = static_cast<int32_t>(op.verb_count), np = static_cast<int32_t>(op.point_count);
        switch (op.kind) {
        case Op::save: kstv_pdf_save(pdf); break;
        case Op::restore: kstv_pdf_restore(pdf); break;
        case Op::clip: {
            // A clip outlives the op: its points go onto the page as the matrix places them.
            std::vector<double> placed(points, points + 2 * op.point_count);
            // With m = {2, 0, 0, 2, 10, 20}, the point (3, 4) lands at (16, 28). Going through
            // under() would lose the clip at its restore.
            for (std::size_t k = 0; k + 1 < placed.size(); k += 2) {
                const double x = placed[k], y = placed[k + 1];
                placed[k] = op.m[0] * x + op.m[2] * y + op.m[4];
                placed[k + 1] = op.m[1] * x + op.m[3] * y + op.m[5];
            }
            kstv_pdf_clip_path(pdf, verbs, nv, placed.data(), np, op.even_odd);
            break;
        }
        case Op::fill:
            under(pdf, op.m, [&](double dx, double dy) {
                kstv_pdf_fill_path(pdf, verbs, nv, moved(points, op.point_count, dx, dy, scratch), np, op.color,
                                   op.even_odd);
            });
            break;
        case Op::stroke:
            under(pdf, op.m, [&](double dx, double dy) {
                kstv_pdf_stroke_path(pdf, verbs, nv, moved(points, op.point_count, dx, dy, scratch), np, op.color,
                                     op.width, op.cap, op.join);
            });
            break;
        case Op::text:
            under(pdf, op.m, [&](double dx, double dy) {
                kstv_pdf_draw_text(pdf, op.x + dx, op.y + dy, op.size, op.style, op.color,
                                   op.family >= 0 ? d.families[static_cast<std::size_t>(op.family)].c_str() : nullptr,
                                   d.texts.data() + op.text_at, static_cast<int32_t>(op.text_length));
            });
            break;
        case Op::image: {
            const RecordedPicture& p = *d.pictures[static_cast<std::size_t>(op.picture)];
            under(pdf, op.m, [&](double dx, double dy) {
                const double x = op.x + dx, y = op.y + dy;
                if (!p.jpeg) {
                    kstv_pdf_image_v2(pdf, x, y, op.w, op.h, p.pixels.data(), p.width, p.height, 0);
                    return;
                }
                // The whole file, scaled so that the drawn block fills the rectangle, clipped to it.
                const double sx = op.w / p.width, sy = op.h / p.height;
                uint8_t box_verbs[5];
                double box[8];
                rectangle_path(x, y, op.w, op.h, box_verbs, box);
                // This clip must hold for the one picture, so it gets its own save and restore
                // even when under() made none.
                kstv_pdf_save(pdf);
                kstv_pdf_clip_path(pdf, box_verbs, 5, box, 4, 0);
                // For a 100 x 50 block at (20, 10) in a 200 x 100 file, drawn into 50 x 25 at the
                // page origin, sx and sy are 0.5: the file goes at (-10, -5) sized 100 x 50, which
                // puts the block exactly on the rectangle.
                kstv_pdf_image_jpeg(pdf, x - p.left * sx, y - p.top * sy, p.jpeg_width * sx, p.jpeg_height * sy,
                                    p.jpeg.data, p.jpeg.size);
                kstv_pdf_restore(pdf);
            });
            break;
        }
        }
    }
    kstv_pdf_end_page(pdf);
}

void draw_pages(const std::vector<PageRecording>& pages, kstv_pdf* pdf,
                const std::function<bool(std::size_t done)>& go_on) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].replay(pdf);
        // Asked once the page is complete, the last one included. A stop leaves the pages drawn so
        // far in pdf.
        if (go_on && !go_on(i + 1)) return;
    }
}

std::vector<uint8_t> pages_pdf(const std::vector<PageRecording>& pages, const std::string& title,
                               const std::string& producer) {
    std::vector<uint8_t> bytes;
    if (pages.empty()) return bytes;
    kstv_pdf* pdf = kstv_pdf_create(pages.front().width(), pages.front().height());
    if (pdf == nullptr) return bytes;
    kstv_pdf_set_info(pdf, title.c_str(), producer.c_str());
    draw_pages(pages, pdf);
    std::size_t length = 0;
    // The first call passes no buffer and asks for the length, the second fills the buffer. If
    // either fails the result is empty; the last resize fits it to the length the second call
    // reports.
    if (kstv_pdf_finish(pdf, nullptr, &length) == 1 && length > 0) {
        bytes.resize(length);
        if (kstv_pdf_finish(pdf, bytes.data(), &length) != 1) bytes.clear();
        else bytes.resize(length);
    }
    kstv_pdf_destroy(pdf);
    return bytes;
}

PagesFile write_pages_file(const std::string& path, const std::vector<PageRecording>& pages,
                           const std::string& title, const std::string& producer,
                           const std::function<bool(std::size_t done)>& go_on) {
    const double width = pages.empty() ? 612 : pages.front().width();
    const double height = pages.empty() ? 792 : pages.front().height();
    kstv_pdf* pdf = kstv_pdf_create_file(path.c_str(), width, height);
    if (pdf == nullptr) return PagesFile::not_created;
    kstv_pdf_set_info(pdf, title.c_str(), producer.c_str());
    bool cancelled = false;
    draw_pages(pages, pdf, [&](std::size_t done) {
        // Remembers why the drawing ended, which draw_pages does not report. A false answer after
        // the last page still counts as a cancel and skips the finish.
        cancelled = go_on && !go_on(done);
        return !cancelled;
    });
    std::size_t length = 0;
    if (!cancelled) kstv_pdf_finish(pdf, nullptr, &length);
    kstv_pdf_destroy(pdf);  // without a finish the target stays as it was
    // A length still at 0 after the finish reads as not_written. Cancelled is tested first because
    // it leaves length at 0 too.
    return cancelled ? PagesFile::cancelled : length == 0 ? PagesFile::not_written : PagesFile::written;
}

// The reasons are string literals, so the pointer stays valid after the call. A cancel has a
// different code from the two I/O failures.
PagesFileEnd pages_file_end(PagesFile end) {
    switch (end) {
    case PagesFile::written: return {KSTV_OK, ""};
    case PagesFile::cancelled: return {KSTV_ERR_FAILURE, "cancelled"};
    case PagesFile::not_created: return {KSTV_ERR_IO, "cannot create the file"};
    case PagesFile::not_written: break;
    }
    return {KSTV_ERR_IO, "the file could not be written"};
}

}  // namespace kestova::paper
