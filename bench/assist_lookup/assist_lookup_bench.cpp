// The assistant's command lookups against normalising the same text once:
//   - loading a learn store of 2000 examples over about 150 commands (with its retraining) beside
//     normalising every phrase of the file once; target under 50 ms;
//   - predicting a command, for a taught phrase and for an untaught one, beside normalising the
//     phrase; target under 1 ms and within 20 times;
//   - resolving a request over 138 agents with 1304 trigger phrases beside the agents' own
//     tokenising of the request, and beside the learn store's normalising of it; target under
//     1 ms and within 20 times.
// Phrases are synthetic Spanish-like word sequences from a fixed seed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kstv_agent.h"
#include "kstv_learn.h"
#include "kstv_platform/folders.hpp"
#include "normalize.hpp"
#include "support/median_ratios.hpp"
#include "tokenizer.hpp"

namespace {

// One word carries a UTF-8 letter, so some phrases take the normaliser beyond ASCII. Its hex
// escape ends because the next letter, m, is not a hex digit; a letter from a to f there would be
// read as part of the escape.
const char* const kWords[] = {
    "poner",   "formato", "moneda",  "celda",   "tabla",    "grafico", "columna", "fila",    "negrita", "cursiva",
    "titulo",  "suma",    "promedio", "filtro", "ordenar",  "copiar",  "pegar",   "borrar",  "insertar", "hoja",
    "rango",   "color",   "fondo",   "borde",   "fuente",   "tamano",  "alinear", "centro",  "izquierda", "derecha",
    "n\xC3\xBAmero", "fecha", "hora", "porcentaje", "decimal", "texto", "comentario", "nota", "enlace", "imagen",
    "dinamica", "resumen", "total",  "subtotal", "buscar",  "reemplazar", "zoom", "vista",  "imprimir", "guardar",
    "abrir",   "cerrar",  "nuevo",   "libro",   "datos",    "validar", "lista",   "estilo",  "tema",    "macro"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Both bounds are inclusive: for 2 and 6 the modulus is 5, the remainder 0 to 4 and the length 2
// to 6 words. max_words must not be below min_words. Plain remainders of mt19937 give the same
// words with every standard library, which the standard distributions do not promise.
std::string phrase(std::mt19937& rng, int min_words, int max_words) {
    const int n = min_words + static_cast<int>(rng() % static_cast<unsigned>(max_words - min_words + 1));
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(i ? " " : "") + kWords[rng() % kWordCount];
    return out;
}

// Owns the store, the registry and the temporary file that the benchmarks share. The phrases are
// members so that the templates below can choose one by member pointer.
struct Fixture {
    std::string store_path;
    std::vector<std::string> file_phrases;
    kstv_learn* store = nullptr;
    kstv_agent_registry* registry = nullptr;
    std::string taught = "poner formato moneda en la celda";
    std::string untaught;
    std::string request = "pon formato de moneda en B2 por favor";

    // One generator feeds the file phrases, then the untaught phrase, then the agents' triggers,
    // so an extra draw anywhere changes all the text after it.
    Fixture() {
        std::mt19937 rng(2024);
        // The process id keeps runs going on at the same time from writing each other's file.
        store_path = kstv::platform::temp_dir() + "/kstv-bench-assist-" + std::to_string(getpid()) + ".learn";
        // The count in this header has to match the number of lines the loop writes and the number
        // BM_LearnLoad checks.
        std::string file = "KSTVLEARN 1\nEX 2000\n";
        for (int i = 0; i < 2000; ++i) {
            // The first example is the taught phrase itself, filed under cmd.0, so
            // BM_PredictTaught asks for text the store has seen.
            std::string text = i == 0 ? taught : phrase(rng, 2, 6);
            // 2000 examples over 150 commands give cmd.0 to cmd.49 fourteen each and the others
            // thirteen.
            file += "cmd." + std::to_string(i % 150) + "\t" + text + "\n";
            file_phrases.push_back(std::move(text));
        }
        file += "AN 0\n";
        // The stream is a temporary, closed at the end of this statement, so the whole text is
        // written out before the load below.
        std::ofstream(store_path, std::ios::binary) << file;
        store = kstv_learn_create(store_path.c_str());
        kstv_learn_load(store);
        untaught = phrase(rng, 4, 4);

        registry = kstv_agent_create();
        int phrases = 0;
        for (int entry = 0; entry < 138; ++entry) {
            const int count = entry < 62 ? 10 : 9;  // 62 * 10 + 76 * 9 = 1304
            std::string list;
            // Commas separate the triggers of an agent, so no word in kWords may contain one.
            for (int p = 0; p < count; ++p) list += std::string(p ? "," : "") + phrase(rng, 1, 3);
            phrases += count;
            kstv_agent_register(registry, ("agent." + std::to_string(entry)).c_str(), list.c_str(), "description");
        }
        // Stops the run if the agent loop no longer yields the number of triggers the benchmark is
        // described with.
        if (phrases != 1304) std::abort();
    }
    ~Fixture() {
        kstv_learn_destroy(store);
        kstv_agent_destroy(registry);
        ::unlink(store_path.c_str());
    }
};

Fixture& fixture() {
    // Built on the first call and destroyed at normal exit, which also removes the file.
    static Fixture f;
    return f;
}

// Loads into a store of its own, leaving the one used for predictions alone. The same store is
// loaded again and again, so the exact count also shows that repeated loads do not add up.
void BM_LearnLoad(benchmark::State& state) {
    kstv_learn* store = kstv_learn_create(fixture().store_path.c_str());
    for (auto _ : state) kstv_learn_load(store);
    if (kstv_learn_examples(store) != 2000) state.SkipWithError("store did not load");
    kstv_learn_destroy(store);
}

// One iteration covers all 2000 phrases, which makes it comparable with one load.
void BM_NormaliseFilePhrases(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& text : fixture().file_phrases) benchmark::DoNotOptimize(kestova::learn::normalize_text(text));
}

// The member pointer is a template argument, so each phrase gets a benchmark function of its own,
// registered under its own name.
template <const std::string Fixture::*Phrase>
void BM_Predict(benchmark::State& state) {
    char command[256];
    double confidence = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kstv_learn_predict_command(fixture().store, (fixture().*Phrase).c_str(), command,
                                                            sizeof command, &confidence));
}

template <const std::string Fixture::*Phrase>
void BM_NormalisePhrase(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kestova::learn::normalize_text(fixture().*Phrase));
}

void BM_Resolve(benchmark::State& state) {
    char command[256];
    char argument[512];
    double confidence = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kstv_agent_resolve(fixture().registry, fixture().request.c_str(), command,
                                                    sizeof command, argument, sizeof argument, &confidence));
}

void BM_NormaliseRequest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kestova::learn::normalize_text(fixture().request));
}

void BM_TokeniseRequest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kestova::agent::tokenize_words(fixture().request));
}

}  // namespace

// main reads this median and the next as microseconds, so the unit here and the arithmetic there
// must change together.
BENCHMARK(BM_LearnLoad)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NormaliseFilePhrases)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
// The given names replace the template spelling and must match the strings main looks up.
BENCHMARK(BM_Predict<&Fixture::taught>)->Name("BM_PredictTaught")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NormalisePhrase<&Fixture::taught>)->Name("BM_NormaliseTaught")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Predict<&Fixture::untaught>)->Name("BM_PredictUntaught")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NormalisePhrase<&Fixture::untaught>)->Name("BM_NormaliseUntaught")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Resolve)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TokeniseRequest)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NormaliseRequest)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // Builds the store and the registry before timing starts, so no benchmark pays for them.
    fixture();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("our call / normalising the same text once",
                          {{"predict, taught phrase / normalising it", "BM_PredictTaught", "BM_NormaliseTaught", 20},
                           {"predict, untaught phrase / normalising it", "BM_PredictUntaught", "BM_NormaliseUntaught", 20},
                           {"resolve over 138 agents / tokenising the request", "BM_Resolve", "BM_TokeniseRequest", 20},
                           {"resolve over 138 agents / normalising the request", "BM_Resolve", "BM_NormaliseRequest", 20}});
    // Medians exist only once run_interleaved has filled the reporter.
    const double load_us = reporter.median("BM_LearnLoad");
    const double normalise_us = reporter.median("BM_NormaliseFilePhrases");
    // 50000 microseconds are the 50 ms target: a median of 42000 prints 42.0 ms and ok. A zero
    // baseline prints 0 instead of being divided by.
    std::printf("\nlearn load with retrain: %.1f ms (target under 50 ms) %s; %.0f times normalising its phrases\n",
                load_us / 1000, load_us < 50000 ? "ok" : "OVER", normalise_us > 0 ? load_us / normalise_us : 0.0);
    // These benchmarks keep the library's default unit, nanoseconds: 250000 prints as 250.00 us,
    // and 1e6 is the 1 ms limit.
    for (const char* name : {"BM_PredictTaught", "BM_PredictUntaught", "BM_Resolve"}) {
        const double ns = reporter.median(name);
        std::printf("%-20s %.2f us (target under 1 ms) %s\n", name, ns / 1000, ns < 1e6 ? "ok" : "OVER");
    }
    // A missed target shows only as OVER in the output; the exit status is 0 either way.
    return 0;
}
