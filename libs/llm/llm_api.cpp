// The exported C functions of kstv_llm. Every export catches everything: no exception reaches
// the caller.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "backend.hpp"
#include "generate.hpp"
#include "gguf_reader.hpp"
#include "kstv_llm.h"
#include "model.hpp"
#include "tokenizer.hpp"

using namespace kstv_llm;

// Owns everything behind the opaque pointer given to C callers. The model is loaded with raw
// pointers to the file and the backend, so both have to stay in place for as long as the model
// computes.
struct kstv_llm_model {
    // The deleter is a plain function pointer, so it has to be supplied here; a
    // default-constructed pointer of this type would not compile.
    std::unique_ptr<GGUFModel, void (*)(GGUFModel*)> gguf{nullptr, gguf_close};
    std::unique_ptr<Backend> backend;
    Model model;
    Tokenizer tokenizer;
    std::string arch;
    std::string name;
    std::string backend_name;
    int32_t n_ctx = 0;
    int32_t n_params_millions = 0;
    // Copied from the model once at load time; generate and the exported query read this copy.
    uint8_t arch_supported = 0;

    // The file goes first (its mapping is unmapped), the backend and its workers last.
    ~kstv_llm_model() { gguf.reset(); }
};

namespace {

// Run at the start of an export, so a successful call leaves an empty message and not the text of
// an earlier failure.
void clear_error(char* err, size_t err_len) {
    if (err != nullptr && err_len != 0) err[0] = '\0';
}

// Cuts the text to fit and always terminates it: with err_len 8, a longer message keeps its first
// 7 bytes. The cut counts bytes, not characters.
void put_error(char* err, size_t err_len, const std::string& text) {
    if (err == nullptr || err_len == 0) return;
    const size_t n = std::min(text.size(), err_len - 1);
    std::memcpy(err, text.data(), n);
    err[n] = '\0';
}

int64_t parameter_count(const GGUFModel& gguf) {
    int64_t sum = 0;
    for (const Tensor& t : gguf.tensors) {
        // The reader has checked that each product fits in 63 bits; only the sum of several such
        // tensors could wrap, and it then wraps like two's complement instead of trapping.
        int64_t n = t.ne[0] * t.ne[1] * t.ne[2] * t.ne[3];
        sum = static_cast<int64_t>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(n));
    }
    return sum;
}

// Opens the file first, then the backend, then the tokenizer and the model, since the later steps
// need the earlier ones. On an early return the unique_ptr destroys the partly built handle.
kstv_llm_model* load(const char* path, const kstv_llm_params& params, std::string& error) {
    if (path == nullptr || *path == '\0') {
        error = "kstv_llm_load: null/empty path";
        return nullptr;
    }
    auto handle = std::make_unique<kstv_llm_model>();
    std::string reason;
    handle->gguf.reset(gguf_open(path, reason));
    if (!handle->gguf) {
        error = "kstv_llm_load: " + reason;
        return nullptr;
    }
    handle->backend = create_backend(params.backend, params.n_threads);
    // If the requested backend cannot be created, kind 1 is tried instead. A request for kind 1
    // itself is not repeated.
    if (!handle->backend && params.backend != 1) handle->backend = create_backend(1, params.n_threads);
    if (!handle->backend) {
        error = std::string("kstv_llm_load: no usable backend (requested ") + backend_kind_name(params.backend) + ")";
        return nullptr;
    }
    handle->backend_name = handle->backend->name();
    GGUFModel& gguf = *handle->gguf;
    // A tokenizer failure does not fail the load, and its message is dropped. The model can still
    // be queried, while generate returns 3 and kstv_llm_tokenize returns -1.
    std::string ignored;
    load_tokenizer(gguf, handle->tokenizer, ignored);
    const std::string arch = gguf.get_string("general.architecture");
    // A prefix test, so every architecture name starting with "gemma" matches. It has to follow
    // load_tokenizer in order to override what that call set.
    if (arch.rfind("gemma", 0) == 0) handle->tokenizer.add_bos = true;
    if (!handle->model.load(&gguf, handle->backend.get(), params.n_ctx, reason)) {
        error = "kstv_llm_load: " + reason;
        return nullptr;
    }
    handle->arch = arch;
    handle->name = gguf.get_string("general.name", arch);
    // Taken from the model after loading, not from the request, so callers see the context size in
    // use.
    handle->n_ctx = handle->model.n_ctx;
    handle->arch_supported = handle->model.arch_supported ? 1 : 0;
    // Rounds to the nearest million: 7241732096 parameters give 7242, and 499999 give 0.
    handle->n_params_millions = static_cast<int32_t>((parameter_count(gguf) + 500000) / 1000000);
    return handle.release();
}

// Checks run from cheapest to most specific, each with its own code: 1 null model, 2 unsupported,
// 3 no tokenizer, 4 nothing to start from, 5 prompt too long. Later codes come from
// run_generation, and the export adds 7 for exceptions.
int32_t generate(kstv_llm_model* m, const char* prompt, const kstv_llm_sampling& sampling, kstv_text_fn on_piece,
                 void* user, std::string& error) {
    if (m == nullptr) {
        error = "kstv_llm_generate: null model";
        return 1;
    }
    // An unsupported model does load, so its metadata can be read, but it is stopped here. The
    // specific reason from the model is preferred over the general text about the architecture.
    if (m->arch_supported == 0) {
        error = "kstv_llm_generate: " + (m->model.unsupported_reason.empty()
                                             ? "architecture '" + m->arch + "' is not supported"
                                             : m->model.unsupported_reason);
        return 2;
    }
    if (!m->tokenizer.ready) {
        error = "kstv_llm_generate: tokenizer unavailable for this model";
        return 3;
    }
    // The weights are read from the mapping: a file written or replaced since it was mapped is
    // never read again, and the mapping goes so that the writer is not held back.
    FileGuard& guard = m->gguf->guard;
    if (!guard.begin_use()) {
        m->gguf->unmap();
        error = kModelFileChangedText;
        return kModelFileChanged;
    }
    // Pairs with the begin_use that has just succeeded, so it must not be declared any earlier.
    // The destructor covers each return below as well as exceptions, and it ends the use before it
    // may unmap the file.
    struct EndUse {
        GGUFModel& file;
        ~EndUse() {
            file.guard.end_use();
            if (file.guard.changed()) file.unmap();
        }
    } end_use{*m->gguf};
    // Each call starts at position zero, so nothing from an earlier prompt carries over.
    m->model.reset();
    // Plain text: control-token texts inside the prompt stay ordinary text.
    std::vector<int32_t> ids = m->tokenizer.encode(prompt);
    // Only the presence of the variable counts; an empty value also turns the trace on.
    if (std::getenv("KSTV_LLM_TRACE") != nullptr) {
        std::string line = "[trace] " + std::to_string(ids.size()) + " prompt ids:";
        for (int32_t id : ids) line += " " + std::to_string(id);
        line += "\n";
        std::fputs(line.c_str(), stderr);
    }
    // An empty prompt can still start from the BOS token if the vocabulary has one; a negative
    // bos_id means it has none.
    if (ids.empty()) {
        if (m->tokenizer.bos_id < 0) {
            error = "kstv_llm_generate: empty prompt produced no tokens";
            return 4;
        }
        ids.push_back(m->tokenizer.bos_id);
    }
    // At least one position must stay free for output: with n_ctx 4096, 4095 ids pass and 4096 are
    // refused.
    if (static_cast<int64_t>(ids.size()) >= m->model.n_ctx) {
        error = "kstv_llm_generate: prompt longer than context window";
        return 5;
    }
    return run_generation(m->model, m->tokenizer, ids, sampling, on_piece, user, error, &guard);
}

}  // namespace

KSTV_API kstv_llm_params kstv_llm_default_params(void) { return kstv_llm_params{0, 0, 0, -1}; }

KSTV_API kstv_llm_sampling kstv_llm_default_sampling(void) {
    return kstv_llm_sampling{0.8f, 40, 0.95f, 1.1f, 512, 0, 64, 0.0f, 0.0f, 0.0f};
}

// Null params select the defaults. A non-null result belongs to the caller and is released with
// kstv_llm_free; null means failure, with the reason in err if a buffer was given.
KSTV_API kstv_llm_model* kstv_llm_load(const char* gguf_path, const kstv_llm_params* params, char* err,
                                       size_t err_len) {
    clear_error(err, err_len);
    try {
        std::string error;
        const kstv_llm_params p = params != nullptr ? *params : kstv_llm_default_params();
        kstv_llm_model* model = load(gguf_path, p, error);
        if (model == nullptr) put_error(err, err_len, error);
        return model;
    } catch (const std::bad_alloc&) {
        put_error(err, err_len, "kstv_llm_load: out of memory");
    } catch (const std::exception& e) {
        put_error(err, err_len, std::string("kstv_llm_load: ") + e.what());
    } catch (...) {
        put_error(err, err_len, "kstv_llm_load: internal error");
    }
    return nullptr;
}

// A null pointer is accepted, since delete ignores it.
KSTV_API void kstv_llm_free(kstv_llm_model* model) {
    try {
        delete model;
    } catch (...) {
    }
}

// A null prompt is treated as empty and null sampling as the defaults. The generated text goes out
// through on_piece, and the return value is just the status.
KSTV_API int32_t kstv_llm_generate(kstv_llm_model* model, const char* prompt, const kstv_llm_sampling* sampling,
                                   kstv_text_fn on_piece, void* user, char* err, size_t err_len) {
    clear_error(err, err_len);
    try {
        std::string error;
        const kstv_llm_sampling s = sampling != nullptr ? *sampling : kstv_llm_default_sampling();
        const int32_t code = generate(model, prompt != nullptr ? prompt : "", s, on_piece, user, error);
        if (code != 0) put_error(err, err_len, error);
        return code;
    } catch (const std::bad_alloc&) {
        put_error(err, err_len, "kstv_llm_generate: out of memory");
    } catch (const std::exception& e) {
        put_error(err, err_len, std::string("kstv_llm_generate: ") + e.what());
    } catch (...) {
        put_error(err, err_len, "kstv_llm_generate: internal error");
    }
    return 7;
}

// Returns the full number of ids even when fewer fit: 12 ids with cap 8 copy 8 and return 12. A
// caller can therefore pass a null buffer first to learn the size. -1 stands for a missing
// tokenizer or any exception.
KSTV_API int32_t kstv_llm_tokenize(kstv_llm_model* model, const char* text, int32_t* out_ids, int32_t cap) {
    try {
        if (model == nullptr || !model->tokenizer.ready) return -1;
        // Encoded as generation encodes a prompt: plain text, the BOS rule unchanged.
        const std::vector<int32_t> ids = model->tokenizer.encode(text != nullptr ? text : "");
        // An empty encoding has no data pointer to copy from.
        if (out_ids != nullptr && cap > 0 && !ids.empty())
            std::memcpy(out_ids, ids.data(), std::min<size_t>(ids.size(), static_cast<size_t>(cap)) * sizeof(int32_t));
        return ids.size() > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(ids.size());
    } catch (...) {
        return -1;
    }
}

// The string belongs to the handle, so the pointer becomes invalid once the model is freed.
KSTV_API const char* kstv_llm_arch(const kstv_llm_model* model) { return model ? model->arch.c_str() : ""; }

KSTV_API uint8_t kstv_llm_arch_supported(const kstv_llm_model* model) { return model ? model->arch_supported : 0; }

// Returns the full length whatever the buffer holds: with out_len 3 the caller gets "cp" and the
// return value 3, which shows that the text was cut.
KSTV_API int32_t kstv_llm_available_backends(char* out, size_t out_len) {
    static const char list[] = "cpu";  // available_backends(), kept allocation-free here
    const size_t len = sizeof list - 1;
    if (out != nullptr && out_len != 0) {
        const size_t n = std::min(len, out_len - 1);
        std::memcpy(out, list, n);
        out[n] = '\0';
    }
    return static_cast<int32_t>(len);
}

KSTV_API const char* kstv_llm_backend_name(const kstv_llm_model* model) {
    return model ? model->backend_name.c_str() : "";
}

KSTV_API int32_t kstv_llm_n_ctx(const kstv_llm_model* model) { return model ? model->n_ctx : 0; }

KSTV_API int32_t kstv_llm_n_params_millions(const kstv_llm_model* model) {
    return model ? model->n_params_millions : 0;
}

KSTV_API const char* kstv_llm_name(const kstv_llm_model* model) { return model ? model->name.c_str() : ""; }
