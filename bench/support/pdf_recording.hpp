// The kstv_pdf calls of render_pdf_document recorded once (through its PdfCalls entries) and
// replayed straight into the library, the baseline of the renderer's benchmarks: what a replay
// costs is the PDF writer's own work.
//
// A recording is compact so that a replay measures the writer and not the memory bus: each call
// is 8 bytes, its text and its numbers interned, each distinct text and argument list kept once
// (a thousand merged letters make millions of calls but only some ten thousand distinct lines).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf_renderer.hpp"

namespace kstv::bench {

using kestova::writer::PdfCalls;
using kestova::writer::PdfDocInfo;
using kestova::writer::PdfPageSetup;
using kestova::writer::PrintPara;

// One recorded call: what it is, its flags (kFinish: 1 when it finished into a buffer), the
// offset of its NUL-terminated text in Recording::texts (kInfo: the title, the producer right
// after it) and the index of its numbers in Recording::args.
struct Op {
    enum Kind : uint32_t { kCreate, kInfo, kBegin, kEnd, kText, kWidth, kRect, kFinish, kDestroy };
    uint32_t text = 0;
    uint32_t kind : 4 = kCreate;
    uint32_t flags : 4 = 0;
    uint32_t args : 24 = 0;
};
static_assert(sizeof(Op) == 8);

// A call's numbers: create (width, height), text (x, y, size, rgb), width (size), rect (x, y,
// width, height, fill colour).
struct OpArgs {
    double a = 0, b = 0, c = 0, d = 0;
    uint32_t rgb = 0;
};

struct Recording {
    std::vector<Op> ops;
    std::string texts;
    std::vector<OpArgs> args;

    size_t text_count() const {
        size_t n = 0;
        for (const char c : texts) n += c == '\0';
        return n;
    }
    size_t pages() const {
        size_t n = 0;
        for (const Op& op : ops) n += op.kind == Op::kBegin;
        return n;
    }
};

// The recording being made, with the interning tables that are needed only while it is.
struct Recorder {
    Recording rec;
    std::unordered_map<std::string, uint32_t> text_at;
    std::unordered_map<std::string, uint32_t> args_at;
    kstv_pdf* real = nullptr;

    uint32_t text(std::string_view bytes) {
        const auto [it, fresh] = text_at.emplace(std::string(bytes), static_cast<uint32_t>(rec.texts.size()));
        if (fresh) {
            rec.texts.append(bytes);
            rec.texts.push_back('\0');
        }
        return it->second;
    }
    uint32_t numbers(double a, double b = 0, double c = 0, double d = 0, uint32_t rgb = 0) {
        const double values[4] = {a, b, c, d};
        std::string key(reinterpret_cast<const char*>(values), sizeof values);
        key.append(reinterpret_cast<const char*>(&rgb), sizeof rgb);
        const auto [it, fresh] = args_at.emplace(std::move(key), static_cast<uint32_t>(rec.args.size()));
        if (fresh) {
            if (rec.args.size() >= (1u << 24)) {
                std::fprintf(stderr, "pdf_recording: more than 2^24 distinct argument lists\n");
                std::abort();
            }
            rec.args.push_back({a, b, c, d, rgb});
        }
        return it->second;
    }
    void add(Op::Kind kind, uint32_t text = 0, uint32_t args = 0, int flags = 0) {
        Op op;
        op.kind = kind;
        op.text = text;
        op.args = args;
        op.flags = static_cast<uint32_t>(flags) & 15u;
        rec.ops.push_back(op);
    }
};
inline Recorder g_recorder;

inline kstv_pdf* rec_create(double w, double h) {
    g_recorder.add(Op::kCreate, 0, g_recorder.numbers(w, h));
    return g_recorder.real = kstv_pdf_create(w, h);
}
inline void rec_destroy(kstv_pdf* pdf) {
    g_recorder.add(Op::kDestroy);
    kstv_pdf_destroy(pdf);
}
inline void rec_begin(kstv_pdf* pdf) {
    g_recorder.add(Op::kBegin);
    kstv_pdf_begin_page(pdf);
}
inline void rec_end(kstv_pdf* pdf) {
    g_recorder.add(Op::kEnd);
    kstv_pdf_end_page(pdf);
}
inline void rec_info(kstv_pdf* pdf, const char* title, const char* producer) {
    std::string both(title);
    both.push_back('\0');
    both.append(producer);
    g_recorder.add(Op::kInfo, g_recorder.text(both));
    kstv_pdf_set_info(pdf, title, producer);
}
inline int rec_finish(kstv_pdf* pdf, void* destination, size_t* length) {
    g_recorder.add(Op::kFinish, 0, 0, destination != nullptr ? 1 : 0);
    return kstv_pdf_finish(pdf, destination, length);
}
inline void rec_text(kstv_pdf* pdf, double x, double y, double size, int flags, uint32_t rgb, const char* text) {
    if (flags < 0 || flags > 15) {
        std::fprintf(stderr, "pdf_recording: text flags %d do not fit in 4 bits\n", flags);
        std::abort();
    }
    g_recorder.add(Op::kText, g_recorder.text(text), g_recorder.numbers(x, y, size, 0, rgb), flags);
    kstv_pdf_text(pdf, x, y, size, flags, rgb, text);
}
inline double rec_width(double size, int flags, const char* text) {
    g_recorder.add(Op::kWidth, g_recorder.text(text), g_recorder.numbers(size), flags);
    return kstv_pdf_text_width(size, flags, text);
}
// The renderer fills highlight boxes only, without a stroke; a replay makes the same call.
inline void rec_rect(kstv_pdf* pdf, double x, double y, double w, double h, int fill, uint32_t fill_rgb, int stroke,
                     uint32_t stroke_rgb, double stroke_width) {
    if (fill != 1 || stroke != 0) {
        std::fprintf(stderr, "pdf_recording: only filled rectangles without a stroke are recorded\n");
        std::abort();
    }
    g_recorder.add(Op::kRect, 0, g_recorder.numbers(x, y, w, h, fill_rgb));
    kstv_pdf_rect(pdf, x, y, w, h, fill, fill_rgb, stroke, stroke_rgb, stroke_width);
}

// The entries that record every call (and make it) into g_recorder.
inline PdfCalls recording_pdf_calls() {
    return {&rec_create, &rec_destroy, &rec_begin, &rec_end, &rec_info, &rec_finish, &rec_text, &rec_width, &rec_rect};
}

// Starts a recording; the calls made through recording_pdf_calls() until take_recording() go
// into it.
inline void start_recording() { g_recorder = Recorder{}; }
inline Recording take_recording() {
    Recording done = std::move(g_recorder.rec);
    g_recorder = Recorder{};
    done.ops.shrink_to_fit();
    done.texts.shrink_to_fit();
    done.args.shrink_to_fit();
    return done;
}

// The calls of one rendering, with the document information given.
inline Recording record(const std::vector<PrintPara>& paras, const PdfPageSetup& setup,
                        const PdfDocInfo& info = {"Bench", "Kestova Writer"}) {
    start_recording();
    kestova::writer::render_pdf_document(paras, setup, info, recording_pdf_calls());
    return take_recording();
}

inline size_t replay(const Recording& recording) {
    const char* const texts = recording.texts.data();
    const OpArgs* const args = recording.args.data();
    kstv_pdf* pdf = nullptr;
    size_t size = 0;
    std::vector<uint8_t> bytes;
    double sink = 0;
    for (const Op op : recording.ops) {
        const char* const text = texts + op.text;
        const OpArgs& n = args[op.args];
        switch (op.kind) {
            case Op::kCreate: pdf = kstv_pdf_create(n.a, n.b); break;
            case Op::kInfo: kstv_pdf_set_info(pdf, text, text + std::strlen(text) + 1); break;
            case Op::kBegin: kstv_pdf_begin_page(pdf); break;
            case Op::kEnd: kstv_pdf_end_page(pdf); break;
            case Op::kText: kstv_pdf_text(pdf, n.a, n.b, n.c, static_cast<int>(op.flags), n.rgb, text); break;
            case Op::kWidth: sink += kstv_pdf_text_width(n.a, static_cast<int>(op.flags), text); break;
            case Op::kRect: kstv_pdf_rect(pdf, n.a, n.b, n.c, n.d, 1, n.rgb, 0, 0, 0); break;
            case Op::kFinish:
                if (op.flags != 0) {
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
