// The back buffer over a Cairo image surface.
#include "back_buffer.hpp"

namespace kestova::ui::internal {

// The context holds its own reference to the surface, so the pixels are freed only when both are
// released.
BackBuffer::~BackBuffer() {
    if (context_ != nullptr) cairo_destroy(context_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

// The new surface and context are complete before the old pair is released, so a failure at any
// step leaves the buffer usable at its old size.
bool BackBuffer::size(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return false;
    if (width == width_ && height == height_ && surface_ != nullptr) return true;
    if (width > kMaxSide || height > kMaxSide) return false;
    // Cairo zero-fills new image surfaces: transparent black.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error object rather than null, so the status has to be
    // asked.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* context = cairo_create(surface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
        return false;
    }
    if (context_ != nullptr) cairo_destroy(context_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = surface;
    context_ = context;
    width_ = width;
    height_ = height;
    return true;
}

uint8_t* BackBuffer::pixels() const {
    if (surface_ == nullptr) return nullptr;
    // Finishes any drawing Cairo still holds back before the memory is read directly.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

int64_t BackBuffer::row_bytes() const {
    return surface_ != nullptr ? static_cast<int64_t>(cairo_image_surface_get_stride(surface_)) : 0;
}

}  // namespace kestova::ui::internal
