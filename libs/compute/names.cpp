// Defined names: the registry of the workbook's names and the lookups behind the evaluator.
#include <algorithm>
#include <exception>

#include "sheet.hpp"

namespace kestova::compute::internal {

// Keeps and looks up names in the registry under a lower-case key, with the sheet id in front for
// a sheet's own names: tax is stored as tax for the workbook and as 3!tax for sheet 3. An entry
// carries either a block or a definition text, and the lookups turn it into a copy, a rectangle or
// a reference text. The registry's tables are read and written under its mutex. Both defining
// functions drop that lock before refresh_name_users, whose propagation to other sheets takes the
// same mutex and would otherwise deadlock.
std::string name_key(SheetId scope, const std::string& name) {
    const std::string lower = to_lower(name);
    return scope == 0 ? lower : std::to_string(scope) + "!" + lower;
}

namespace {

// A sheet's name in a reference: quoted unless it is a plain word.
std::string sheet_prefix(const std::string& name) {
    // A leading digit forces quotes: 2024 gives '2024'!, while Data_1 gives Data_1!.
    bool plain = !name.empty() && !is_ascii_digit(static_cast<unsigned char>(name[0]));
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to UTF-8 letters and do not force quotes.
        if (!(is_ascii_alpha(u) || is_ascii_digit(u) || u == '_' || u == '.' || u >= 0x80)) plain = false;
    }
    if (plain) return name + "!";
    std::string out = "'";
    for (const char c : name) {
        out += c;
        // An inner quote is doubled: Year's becomes 'Year''s'!.
        if (c == '\'') out += '\'';
    }
    return out + "'!";
}

std::string absolute_cell(int32_t col, int32_t row) {
    // Rows count from zero, so row 4 prints as 5; the sum is made in 64 bits so that the largest
    // row cannot overflow.
    return "$" + column_letters_from_index(col) + "$" + std::to_string(static_cast<int64_t>(row) + 1);
}

}  // namespace

// The sheet's own name is tried first and hides a workbook name with the same spelling. A sheet
// prefix replaces `from`, and an unknown sheet there fails at once. `out` is written only on
// success.
bool find_defined_name(const std::string& text, SheetId from, DefinedName& out) {
    SheetRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    std::string name = text;
    SheetId scope = from;
    // A name never holds "!": what stands before the last one is the sheet (Data!tax, 'My Sheet'!tax).
    const size_t bang = text.rfind('!');
    if (bang != std::string::npos) {
        name = text.substr(bang + 1);
        const auto it = reg.by_name.find(to_lower(text.substr(0, bang)));
        scope = it == reg.by_name.end() ? 0 : it->second;
        if (scope == 0) return false;
    }
    const DefinedName* found = scope != 0 ? reg.names.find(name_key(scope, name)) : nullptr;
    // Qualified names fall back too: Data!tax finds the workbook's tax when Data has none.
    if (!found) found = reg.names.find(name_key(0, name));
    if (!found) return false;
    // Copied while the lock is held, because the entry may be replaced or erased once it is
    // released.
    out = *found;
    return true;
}

// A definition text counts as a block only when it is one cell or one range with a sheet on its
// first reference: Data!B2:C5 passes, SUM(Data!B2:C5) does not. On false `out` is left as it was.
bool defined_name_block(const DefinedName& name, ResolvedRange& out) {
    if (name.is_block()) {
        out.found = true;
        out.sheet = name.sheet;
        out.rect = name.rect;
        return true;
    }
    TokenVector toks;
    try {
        tokenize_into(expand_whole_refs(name.definition), toks);
    } catch (const std::exception&) {
        return false;
    }
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // The sizes allow for one closing token after the reference: two tokens for a cell, four for a
    // range.
    const bool one = toks.size() == 2 && toks[0].kind == TokKind::Ref;
    const bool range = toks.size() == 4 && toks[0].kind == TokKind::Ref && toks[1].kind == TokKind::Colon &&
                       toks[2].kind == TokKind::Ref;
    if ((!one && !range) || toks[0].sheet.empty()) return false;
    if (!parse_cell_ref(toks[0].text, c1, r1)) return false;
    c2 = c1;
    r2 = r1;
    if (range && !parse_cell_ref(toks[2].text, c2, r2)) return false;
    SheetPtr s = sheet_by_name(to_lower(toks[0].sheet));
    if (!s) return false;
    out.found = true;
    out.sheet = s->id;
    // The corners may come in any order: C5:B2 becomes columns 1 to 2 and rows 1 to 4.
    out.rect = Rect{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
    return true;
}

std::string name_definition_text(const DefinedName& name) {
    if (!name.is_block()) return name.definition;
    std::string sheet;
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        const auto it = reg.name_of.find(name.sheet);
        if (it != reg.name_of.end()) sheet = it->second;
    }
    std::string out = sheet.empty() ? std::string() : sheet_prefix(sheet);
    out += absolute_cell(name.rect.c1, name.rect.r1);
    // A single cell prints once, as $B$2; a larger block as $B$2:$C$5.
    if (name.rect.c1 != name.rect.c2 || name.rect.r1 != name.rect.r2) out += ":" + absolute_cell(name.rect.c2, name.rect.r2);
    return out;
}

// Searches the workbook scope only. A missing name, or one whose definition is no block, gives the
// default result.
ResolvedRange resolve_name(const std::string& text) {
    ResolvedRange out;
    DefinedName name;
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        const DefinedName* found = reg.names.find(name_key(0, text));
        if (!found) return out;
        name = *found;
    }
    defined_name_block(name, out);
    return out;
}

// Defines, replaces or (with an empty ref) removes a workbook name bound to a block of `sheet`;
// bad references change nothing.
void define_name(SheetId sheet, const std::string& name, const std::string& ref) {
    if (name.empty()) return;
    const std::string key = name_key(0, name);
    if (ref.empty()) {
        {
            std::lock_guard<std::mutex> lock(registry().mutex);
            registry().names.erase(key);
        }
        refresh_name_users(to_lower(name), false);
        return;
    }
    std::string body = ref;
    const size_t bang = body.find('!');
    if (bang != std::string::npos) body = body.substr(bang + 1);  // the sheet part is ignored
    std::string first = body, second = body;
    const size_t colon = body.find(':');
    if (colon != std::string::npos) {
        first = body.substr(0, colon);
        second = body.substr(colon + 1);
    }
    auto strip = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), '$'), t.end());
        return t;
    };
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // Both corners are parsed before the registry is touched, so a bad reference keeps the old
    // entry.
    if (!parse_cell_ref(strip(first), c1, r1) || !parse_cell_ref(strip(second), c2, r2)) return;
    DefinedName entry;
    entry.spelling = name;
    entry.sheet = sheet;
    entry.rect = Rect{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().names.put(key, std::move(entry));
    }
    refresh_name_users(to_lower(name), false);
}

// Answers false, with nothing stored, for an invalid name or an unknown sheet scope. An empty
// definition removes the name and answers true even when there was none.
bool define_named_formula(SheetId scope, const std::string& name, const std::string& definition, bool hidden) {
    if (!is_valid_name(name)) return false;
    {
        SheetRegistry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        if (scope != 0 && !reg.by_handle.count(scope)) return false;
        const std::string key = name_key(scope, name);
        if (definition.empty()) {
            reg.names.erase(key);
        } else {
            DefinedName entry;
            entry.spelling = name;
            entry.scope = scope;
            entry.definition = definition;
            entry.hidden = hidden;
            reg.names.put(key, std::move(entry));
        }
    }
    // Only the bare name is passed on: formulas using it in whatever scope are registered and
    // evaluated again.
    refresh_name_users(to_lower(name), false);
    return true;
}

}  // namespace kestova::compute::internal
