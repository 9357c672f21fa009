// Cube member expressions over the data model: measures ([Measures].[Total]), column values
// ([Sales].[Region].&[West]), all values of a column (...children) and sets of these in braces,
// with the two process-wide caches of captions the cube functions hand out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine.hpp"

namespace kestova::compute::internal {

enum class CubeKind : int32_t { measure = 0, member = 1, children = 2 };

struct CubeMember {
    CubeKind kind = CubeKind::measure;
    std::string table, column;  // lower case; empty for a measure
    std::string key;            // lower-case value or measure name; empty for children
    std::string caption;
    std::string unique_name;
};

struct CubeSetEntry {
    std::vector<std::string> captions;
    std::vector<std::string> unique_names;
};

// Result codes of parsing and lookup.
inline constexpr int32_t kCubeFound = 0;
inline constexpr int32_t kCubeSyntax = 1;
inline constexpr int32_t kCubeNotFound = 2;

// Each map is emptied before an insertion once it holds this many entries.
inline constexpr size_t kCubeCacheLimit = 4096;

// Bracketed parts ("]]" an escaped "]"), "&[...]" parts and bare words, separated by ".".
bool split_member_path(const std::string& text, std::vector<std::string>& parts);
// Every "]" written twice.
std::string escape_member_name(const std::string& text);
int32_t parse_cube_member(const Engine& e, const std::string& text, CubeMember& out);
// Appends the distinct non-empty values of a children member's column, in row order.
int32_t list_column_members(const Engine& e, const CubeMember& children, std::vector<CubeMember>& out);
// A member expression or a {set} of them, children expanded.
int32_t expand_cube_set(const Engine& e, const std::string& text, std::vector<CubeMember>& out);
// A member expression, or a caption registered by CUBEMEMBER or CUBERANKEDMEMBER.
int32_t resolve_cube_member(const Engine& e, const std::string& text, CubeMember& out);
// A caption registered by CUBESET, or a set expression.
int32_t resolve_cube_set(const Engine& e, const std::string& text, CubeSetEntry& out);

// The caches; each call holds the cache lock only for its own map access.
void remember_member_caption(const std::string& caption, const std::string& unique_name);
void remember_set_caption(const std::string& caption, const CubeSetEntry& entry);
size_t member_caption_count();

}  // namespace kestova::compute::internal
