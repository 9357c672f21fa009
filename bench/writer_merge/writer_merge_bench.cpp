// The mail merge against its baselines, measured in the same run:
//   merge  1000 records of a two-page letter with fields in every paragraph, each merged into
//          print paragraphs (build_merge_paras over the letter's print paragraphs, made once a
//          run) and rendered into PDF bytes, against the kstv_pdf calls of those renderings
//          recorded once and replayed straight into the library (target at most 1.5); writing
//          the files is left out on both sides;
//   csv    a recipient file of 100,000 rows of 10 cells (some quoted, with commas and accents)
//          read and loaded as "mail.recipients" loads it, against one frame at 60 Hz (16.7 ms):
//          the list is read once per command, and a load within a frame is one the user does not
//          wait for (target at most 1). The time of reading the file alone, measured in the same
//          run, is printed beside it. `--benchmark_filter=Csv` runs these two alone.
// The process keeps to the one CPU it starts on, so every side is measured on one core.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kstv_io.h"
#include "merge_source.hpp"
#include "print_output.hpp"
#include "program.hpp"
#include "support/load_average.hpp"
#include "support/median_ratios.hpp"
#include "support/pdf_recording.hpp"
#include "text_editor.hpp"

namespace {

using namespace kestova::writer;
using kstv::bench::Recording;

constexpr int kRecords = 1000;

std::string field(const char* name) { return std::string("\xC2\xAB") + name + "\xC2\xBB"; }

// The editor holding the letter and the recipient list.
TextEditor& letter() {
    static TextEditor* editor = [] {
        auto* e = new TextEditor;
        e->init();
        std::string csv = "Nombre,Direccion,Ciudad,Email,Saludo\n";
        for (int i = 0; i < kRecords; ++i)
            csv += "Persona " + std::to_string(i) + ",Calle " + std::to_string(i % 97) + ",Ciudad" +
                   std::to_string(i % 13) + ",p" + std::to_string(i) + "@x.es,\n";
        merge_load_csv(csv, "bench.csv", e->merge_source);
        std::string text;
        for (int p = 0; p < 40; ++p) {
            text += p == 0 ? field("GreetingLine") : field("Nombre") + ", de " + field("Ciudad") + ":";
            text += " le escribimos sobre el pedido de " + field("Direccion") +
                    ", que se entrega esta semana en la direccion acordada con el cliente. ";
            text += "Gracias por su confianza y por el interes en nuestros productos y servicios.\n";
        }
        text += field("IF:Saludo:Atentamente");
        e->insert_text(text);
        return e;
    }();
    return *editor;
}

size_t merge_all(const PdfCalls& calls) {
    TextEditor& e = letter();
    const PdfPageSetup setup = pdf_page_setup(e);
    const std::vector<PrintPara> document = build_print_paras(e);  // once a run, as merge_run_finish does
    size_t bytes = 0;
    for (int r = 0; r < kRecords; ++r)
        bytes += render_pdf_document(e.build_merge_paras(document, r), setup, PdfDocInfo{}, calls).size();
    return bytes;
}

const Recording& merge_ops() {
    static const Recording ops = [] {
        kstv::bench::start_recording();
        merge_all(kstv::bench::recording_pdf_calls());
        return kstv::bench::take_recording();
    }();
    return ops;
}

const std::string& csv_path() {
    static const std::string path = [] {
        std::string bytes = "Nombre,Apellido,Direccion,Ciudad,Pais,Email,Telefono,Saludo,Nota,Codigo\r\n";
        for (int i = 0; i < 100000; ++i) {
            const std::string n = std::to_string(i);
            bytes += "Persona" + n + ",Apell\xC3\xAD" "do" + n + ",\"Calle " + n + ", 3\xC2\xBA\",Ciudad" +
                     std::to_string(i % 50) + ",Espa\xC3\xB1" "a,p" + n + "@x.es,+34 600 " + n + ",Hola,\"dice \"\"s\xC3\xAD\"\"\"," + n +
                     "\r\n";
        }
        std::string name = (std::filesystem::temp_directory_path() / "kstv-bench-merge-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) ::close(fd);
        kstv_io_write_atomic(name.c_str(), bytes.data(), bytes.size(), nullptr);
        return name;
    }();
    return path;
}

// The file read as the load reads it, into a buffer of its own.
size_t read_all(const std::string& path) {
    const std::optional<RecipientBytes> bytes = read_recipient_file(path);
    return bytes ? bytes->size : 0;
}

void BM_MergeRecords(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(merge_all(PdfCalls{}));
}
void BM_ReplayMerge(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kstv::bench::replay(merge_ops()));
}
void BM_CsvLoad(benchmark::State& state) {
    for (auto _ : state) {
        TextEditor& e = letter();
        e.merge_load_csv(csv_path());
        benchmark::DoNotOptimize(e.merge_source.records.size());
    }
}
void BM_CsvReadAlone(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(read_all(csv_path()));
}

BENCHMARK(BM_MergeRecords)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayMerge)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvLoad)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvReadAlone)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Keeps the process on the CPU it runs on; -1 when that cannot be done.
int keep_to_one_cpu() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

// A median in milliseconds, or "not run" when a filter left the benchmark out.
std::string ms_or_not_run(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return ms >= 0 ? text : "not run";
}

}  // namespace

int main(int argc, char** argv) {
    const int cpu = keep_to_one_cpu();
    if (cpu >= 0) std::printf("measured on CPU %d alone\n", cpu);
    else std::printf("could not keep to one CPU: the figures may use several\n");
    // The allocator thresholds the program sets at its start-up, for every side.
    const bool thresholds = set_allocator_thresholds();
    std::printf("allocator thresholds as the program sets them: %s\n", thresholds ? "set" : "refused");
    const Recording& ops = merge_ops();
    std::printf("merge: %d records, %zu pages, %zu calls (%zu distinct texts in %zu bytes, %zu argument lists); "
                "csv: %zu bytes; load average %.2f\n",
                kRecords, ops.pages(), ops.ops.size(), ops.text_count(), ops.texts.size(), ops.args.size(),
                read_all(csv_path()), kstv::bench::load_average());
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("mail merge", {
        {"1000 merged records / replayed kstv_pdf calls", "BM_MergeRecords", "BM_ReplayMerge", 1.5},
    });
    const double load_ms = reporter.median("BM_CsvLoad");
    constexpr double kFrameMs = 1000.0 / 60.0;
    std::printf("  %-55s %s (file read alone %s; load average %.2f)\n", "recipient file 100k x 10 loaded",
                ms_or_not_run(load_ms).c_str(), ms_or_not_run(reporter.median("BM_CsvReadAlone")).c_str(),
                kstv::bench::load_average());
    if (load_ms >= 0)
        std::printf("  %-55s %.3f (<= 1.00) %s\n", "recipient load / one 60 Hz frame (16.7 ms)", load_ms / kFrameMs,
                    load_ms <= kFrameMs ? "ok" : "OVER");
    ::unlink(csv_path().c_str());
    return 0;
}
