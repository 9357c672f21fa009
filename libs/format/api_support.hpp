// What the export files of kstv_format share: the handle table and lookup, the argument and
// output conventions, and the guards that keep exceptions inside the library.
#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "document_tree.hpp"
#include "kstv_format.h"
#include "kstv_platform/error.hpp"
#include "kstv_platform/handle_registry.hpp"
#include "kstv_platform/text_copy.hpp"

namespace kestova::format::api {

// The process's one table of document handles, apart from other kinds of handle.
using Trees = kstv::platform::ProcessHandles<internal::DocumentTree, kstv_doctree, 0x00000F0A00000000>;
using TreePtr = std::shared_ptr<internal::DocumentTree>;

inline TreePtr lookup(const kstv_doctree* tree) { return Trees::find(tree); }

// len bytes of text, or up to the terminator when len is negative.
inline std::string_view text_arg(const char* text, int32_t len) {
    return len < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(len));
}

// Bytes without a terminating zero: copied when they fit, full length always written.
inline kstv_result copy_out(std::string_view bytes, void* buffer, size_t* io_len, kstv_error* error) {
    kstv::platform::copy_bytes_out(bytes, buffer, io_len);
    return kstv::platform::set_ok(error);
}

inline kstv_result failure(kstv_error* error, const std::exception& e) {
    return kstv::platform::set_error(error, KSTV_ERR_FAILURE,
                                     dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what());
}

// Runs fn(tree) for a known handle; the setters' convention: 5 without a message when unknown.
template <typename Fn>
kstv_result with_tree(const kstv_doctree* handle, kstv_result unknown, Fn fn) {
    const TreePtr tree = lookup(handle);
    if (!tree) return unknown;
    try {
        return fn(*tree);
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

// The value getters: fn(tree) or the neutral value.
template <typename Fn>
auto read_value(const kstv_doctree* handle,
                decltype(std::declval<Fn>()(std::declval<const internal::DocumentTree&>())) neutral, Fn fn) {
    const TreePtr tree = lookup(handle);
    return tree ? fn(static_cast<const internal::DocumentTree&>(*tree)) : neutral;
}

inline void put(int32_t* out, int32_t value) {
    if (out != nullptr) *out = value;
}

}  // namespace kestova::format::api
