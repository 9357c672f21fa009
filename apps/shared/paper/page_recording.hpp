// What a screen painter drew for one page, kept to be drawn again onto a PDF page: the painter
// paints into a canvas that records (the toolkit's canvas sink), on the thread that owns what it
// paints, and the recording is drawn onto the PDF later, on any thread. So every paper output
// shows what the screen shows: the same shapes, text, line breaks and pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kstv_pdf.h"
#include "kstv_ui.h"

namespace kestova::paper {

// The bytes of a picture's file, kept alive by whatever holds them (a vector, a string ...).
struct FileBytes {
    std::shared_ptr<const void> owner;
    const uint8_t* data = nullptr;
    std::size_t size = 0;

    FileBytes() = default;
    explicit FileBytes(std::shared_ptr<const std::vector<uint8_t>> bytes);
    explicit FileBytes(std::shared_ptr<const std::string> bytes);
    explicit operator bool() const { return data != nullptr && size > 0; }
};

// A picture as the recording places it: a copy of the pixels the painter drew, or the JPEG file
// they were decoded from, placed as it is.
struct RecordedPicture {
    std::vector<uint32_t> pixels;  // rows packed, width x height
    int32_t width = 0, height = 0;
    // A JPEG file of jpeg_width x jpeg_height pixels, of which the block drawn starts at
    // (left, top) and is width x height pixels; the rest is clipped away.
    FileBytes jpeg;
    int32_t jpeg_width = 0, jpeg_height = 0, left = 0, top = 0;
};

// Tells where a block of pixels the painter draws came from: the JPEG file of a picture, when the
// caller knows it (null: the pixels are copied). Runs while the painter paints.
using PictureSource = std::function<std::shared_ptr<const RecordedPicture>(const uint32_t* pixels, int32_t width,
                                                                           int32_t height, int32_t row_bytes)>;

// True when the writer places this JPEG file as it is, with its size in pixels.
bool jpeg_placeable(const FileBytes& jpeg, int32_t& width, int32_t& height);

class PageRecording {
public:
    PageRecording(double width, double height);
    ~PageRecording();
    PageRecording(PageRecording&&) noexcept;
    PageRecording& operator=(PageRecording&&) noexcept;
    PageRecording(const PageRecording&) = delete;
    PageRecording& operator=(const PageRecording&) = delete;

    // The canvas to paint the page into, in points from the page's top-left corner; null when
    // it could not be made. It lives until stop() or the recording's end.
    kstv_canvas* canvas();
    void set_picture_source(PictureSource source);
    // Ends the painting: the canvas goes, the recording stays.
    void stop();

    double width() const { return width_; }
    double height() const { return height_; }

    // Opens a page of the recording's size on `pdf` and draws the recording onto it.
    void replay(kstv_pdf* pdf) const;

    // The recorded drawing (page_recording.cpp).
    struct Op;
    struct Data;

private:
    double width_, height_;
    std::unique_ptr<Data> data_;
};

// Draws the pages into `pdf` in order; `go_on` (may be empty) hears how many pages are done and
// stops the drawing by answering false.
void draw_pages(const std::vector<PageRecording>& pages, kstv_pdf* pdf,
                const std::function<bool(std::size_t done)>& go_on = {});

// The finished bytes of a memory writer with the pages and the document's title and producer
// (either may be empty); empty without pages or when the file could not be made.
std::vector<uint8_t> pages_pdf(const std::vector<PageRecording>& pages, const std::string& title = {},
                               const std::string& producer = {});

// How writing the pages into a file ended.
enum class PagesFile { written, cancelled, not_created, not_written };

// A write's end as a result code (KSTV_OK when written) and the reason of a failure.
struct PagesFileEnd {
    int32_t code;
    const char* reason;
};
PagesFileEnd pages_file_end(PagesFile end);

// Writes the pages into the file at `path` page by page (the file is replaced only when all of
// them are written); `go_on` as for draw_pages, a false answer leaving the file as it was.
PagesFile write_pages_file(const std::string& path, const std::vector<PageRecording>& pages,
                           const std::string& title, const std::string& producer,
                           const std::function<bool(std::size_t done)>& go_on = {});

}  // namespace kestova::paper
