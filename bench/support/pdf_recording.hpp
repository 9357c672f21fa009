// The kstv_pdf calls of render_pdf_document recorded once (through its PdfCalls entries) and
// replayed straight into the library, the baseline of the renderer's benchmarks: what a replay
// costs is the PDF writer's own work.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pdf_renderer.hpp"

namespace kstv::bench {

using kestova::writer::PdfCalls;
using kestova::writer::PdfDocInfo;
using kestova::writer::PdfPageSetup;
using kestova::writer::PrintPara;

// One recorded call with its arguments.
struct Op {
    enum Kind { kCreate, kInfo, kBegin, kEnd, kText, kWidth, kRect, kFinish, kDestroy } kind;
    double a = 0, b = 0, c = 0, d = 0;
    int flags = 0;
    uint32_t rgb = 0;
    std::string text, text2;
    bool sized = false;  // finish into a buffer (the second call)
};
inline std::vector<Op> g_ops;
inline kstv_pdf* g_real = nullptr;

inline kstv_pdf* rec_create(double w, double h) {
    g_ops.push_back({Op::kCreate, w, h});
    return g_real = kstv_pdf_create(w, h);
}
inline void rec_destroy(kstv_pdf* pdf) {
    g_ops.push_back({Op::kDestroy});
    kstv_pdf_destroy(pdf);
}
inline void rec_begin(kstv_pdf* pdf) {
    g_ops.push_back({Op::kBegin});
    kstv_pdf_begin_page(pdf);
}
inline void rec_end(kstv_pdf* pdf) {
    g_ops.push_back({Op::kEnd});
    kstv_pdf_end_page(pdf);
}
inline void rec_info(kstv_pdf* pdf, const char* title, const char* producer) {
    Op op{Op::kInfo};
    op.text = title;
    op.text2 = producer;
    g_ops.push_back(op);
    kstv_pdf_set_info(pdf, title, producer);
}
inline int rec_finish(kstv_pdf* pdf, void* destination, size_t* length) {
    Op op{Op::kFinish};
    op.sized = destination != nullptr;
    g_ops.push_back(op);
    return kstv_pdf_finish(pdf, destination, length);
}
inline void rec_text(kstv_pdf* pdf, double x, double y, double size, int flags, uint32_t rgb, const char* text) {
    Op op{Op::kText, x, y, size};
    op.flags = flags;
    op.rgb = rgb;
    op.text = text;
    g_ops.push_back(op);
    kstv_pdf_text(pdf, x, y, size, flags, rgb, text);
}
inline double rec_width(double size, int flags, const char* text) {
    Op op{Op::kWidth, size};
    op.flags = flags;
    op.text = text;
    g_ops.push_back(op);
    return kstv_pdf_text_width(size, flags, text);
}
inline void rec_rect(kstv_pdf* pdf, double x, double y, double w, double h, int fill, uint32_t fill_rgb, int stroke,
              uint32_t stroke_rgb, double stroke_width) {
    Op op{Op::kRect, x, y, w, h};
    op.rgb = fill_rgb;
    g_ops.push_back(op);
    kstv_pdf_rect(pdf, x, y, w, h, fill, fill_rgb, stroke, stroke_rgb, stroke_width);
}

// The entries that record every call (and make it).
inline PdfCalls recording_pdf_calls() {
    return {&rec_create, &rec_destroy, &rec_begin, &rec_end, &rec_info, &rec_finish, &rec_text, &rec_width, &rec_rect};
}

// The calls of one rendering, with the document information given.
inline std::vector<Op> record(const std::vector<PrintPara>& paras, const PdfPageSetup& setup,
                              const PdfDocInfo& info = {"Bench", "Kestova Writer"}) {
    g_ops.clear();
    kestova::writer::render_pdf_document(paras, setup, info, recording_pdf_calls());
    return g_ops;
}

inline size_t replay(const std::vector<Op>& ops) {
    kstv_pdf* pdf = nullptr;
    size_t size = 0;
    std::vector<uint8_t> bytes;
    double sink = 0;
    for (const Op& op : ops) {
        switch (op.kind) {
            case Op::kCreate: pdf = kstv_pdf_create(op.a, op.b); break;
            case Op::kInfo: kstv_pdf_set_info(pdf, op.text.c_str(), op.text2.c_str()); break;
            case Op::kBegin: kstv_pdf_begin_page(pdf); break;
            case Op::kEnd: kstv_pdf_end_page(pdf); break;
            case Op::kText: kstv_pdf_text(pdf, op.a, op.b, op.c, op.flags, op.rgb, op.text.c_str()); break;
            case Op::kWidth: sink += kstv_pdf_text_width(op.a, op.flags, op.text.c_str()); break;
            case Op::kRect: kstv_pdf_rect(pdf, op.a, op.b, op.c, op.d, 1, op.rgb, 0, 0, 0); break;
            case Op::kFinish:
                if (op.sized) {
                    bytes.assign(size, 0);
                    kstv_pdf_finish(pdf, bytes.data(), &size);
                } else {
                    kstv_pdf_finish(pdf, nullptr, &size);
                }
                break;
            case Op::kDestroy: kstv_pdf_destroy(pdf); break;
        }
    }
    benchmark::DoNotOptimize(sink);
    return bytes.size();
}

}  // namespace kstv::bench
