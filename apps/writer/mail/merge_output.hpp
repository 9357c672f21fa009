// What the finished merge and the e-mail drafts make of their inputs: the base name of the merged
// files, the e-mail column, the body of a draft and its mailto link. Pure, over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "merge_source.hpp"

namespace kestova::writer {

// The chosen path without its extension: from the last "." on, when that "." comes after the
// last "/" or "\" (or the path has neither). A "\", a file-name character on Linux, still counts
// as a separator here, so "a.b\c" keeps its name whole.
std::string merge_base_name(const std::string& path);

// The merged file of document number n (from 1): base, "-", n, ".pdf".
std::string merge_file_name(const std::string& base, int32_t n);

// The first header containing "mail" or "correo" (ASCII letters in any case); -1 when none does.
int32_t merge_email_column(const MergeSource& source);

// A draft's body holds at most this many bytes, cut on a character start.
inline constexpr size_t kMergeMailBodyBytes = 600;

// "mailto:", the address, "?subject=", the subject, "&body=" and the body, each percent-encoded
// byte by byte (A-Z a-z 0-9 - . _ ~ @ kept).
std::string merge_mailto_link(const std::string& address, const std::string& subject, const std::string& body);

}  // namespace kestova::writer
