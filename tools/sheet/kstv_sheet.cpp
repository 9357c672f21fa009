// kstv-sheet: runs a script of sheet commands over the public interface of kstv_compute and
// prints what each returns. Usage: kstv-sheet [SCRIPT] (standard input without one).
//
//   sheet S [NAME]              create a sheet known to the script as S, optionally named
//   set S A1 TEXT...            kstv_sheet_set_cell (the rest of the line, may be empty)
//   format S A1 CODE...         kstv_sheet_set_cell_format
//   logical S A1 TRUE|FALSE     kstv_sheet_set_cell_logical
//   show S A1                   kind, number, display and input of a cell
//   bulk S begin|end            open or close a bulk update
//   recalc S [volatiles]        kstv_sheet_recalc_all (or _recalc_volatiles)
//   insert_rows|delete_rows|insert_cols|delete_cols S AT COUNT
//   name S NAME [REF]           kstv_sheet_define_name (no REF removes)
//   table S NAME COL HEADER FIRST LAST HEADERS...
//   cf S add A1:B2 OP X Y STYLE [TEXT]  /  cf S match A1
//   validate S set A1 KIND B1 B2 [LIST]  /  validate S check A1 [TEXT...]
//   bounds S, revision S, spill S A1, destroy S
//   shift DCOLS DROWS FORMULA...  kstv_formula_shift_refs
// Lines starting with "#" and blank lines are skipped. A malformed line stops the run with
// exit status 2; otherwise the status is 0.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/script_lines.hpp"
#include "kstv_compute.h"

namespace {

// Lives for the whole run, so a line can use a sheet that an earlier line made. The key is the
// script's own word for the sheet; the optional NAME goes to the library and plays no part in
// lookup.
struct Script {
    std::map<std::string, kstv_sheet*> sheets;
};

// Skips the given number of space-separated words and then exactly one space, so further spaces
// belong to the text. With words = 3, "set S A1  x y" gives " x y", and "set S A1" gives an empty
// string.
std::string rest_after(const std::string& line, size_t words) {
    size_t i = 0;
    for (size_t w = 0; w < words; ++w) {
        while (i < line.size() && line[i] == ' ') ++i;
        while (i < line.size() && line[i] != ' ') ++i;
    }
    if (i < line.size() && line[i] == ' ') ++i;
    // The index never exceeds line.size(), and substr accepts an index equal to the size, so a
    // line without a tail is no special case.
    return line.substr(i);
}

bool cell_of(const std::string& a1, int32_t& col, int32_t& row) {
    return kstv_compute_parse_ref(a1.c_str(), &col, &row) == KSTV_OK;
}

// A reference without a colon is a range of one cell: "B2" fills both corners with the same column
// and row. With a colon both halves must parse, and the corners are passed on in the order
// written, not sorted. The outputs may be partly filled when the result is false.
bool range_of(const std::string& text, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        if (!cell_of(text, c1, r1)) return false;
        c2 = c1;
        r2 = r1;
        return true;
    }
    return cell_of(text.substr(0, colon), c1, r1) && cell_of(text.substr(colon + 1), c2, r2);
}

bool to_int(const std::string& s, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "12x" leaves end on "x" and is refused.
    // An empty string would leave end on the terminator and look like success, hence the separate
    // test. A refused word leaves out unchanged.
    if (s.empty() || *end != '\0') return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Same whole-word rule as to_int, but out is written even when the result is false. Forms that
// strtod knows, such as "1e3", are accepted.
bool to_double(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// Calls the getter twice: with a null buffer to learn the size, then with a buffer of that size.
// The result is read up to the first NUL, so the getter has to terminate what it writes. A failure
// of either call yields an empty string, which the output of show can't tell from an empty text.
std::string text_of(kstv_result (*getter)(kstv_sheet*, int32_t, int32_t, char*, size_t*, kstv_error*),
                    kstv_sheet* s, int32_t col, int32_t row) {
    size_t len = 0;
    if (getter(s, col, row, nullptr, &len, nullptr) != KSTV_OK || len == 0) return std::string();
    std::vector<char> buf(len);
    if (getter(s, col, row, buf.data(), &len, nullptr) != KSTV_OK) return std::string();
    return std::string(buf.data());
}

// Runs one line; false when it is malformed.
bool run_line(Script& sc, const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    // Extraction with >> never yields an empty word, so w[0][0] exists once w is not empty.
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& cmd = w[0];
    // Handled ahead of the sheet lookup because w[1] is a column offset here, not a sheet.
    if (cmd == "shift") {
        int32_t dc = 0, dr = 0;
        if (w.size() < 4 || !to_int(w[1], dc) || !to_int(w[2], dr)) return false;
        const std::string f = rest_after(line, 3);
        size_t len = 0;
        // The null buffer makes this a size query; len then serves as the capacity for the second
        // call, whose result is the one printed.
        kstv_formula_shift_refs(f.c_str(), dc, dr, nullptr, &len);
        std::vector<char> buf(len);
        const kstv_result rc = kstv_formula_shift_refs(f.c_str(), dc, dr, buf.data(), &len);
        std::printf("shift -> %d %s\n", rc, buf.data());
        return true;
    }
    if (w.size() < 2) return false;
    // Must also come before the lookup, since w[1] is normally not in the map yet.
    if (cmd == "sheet") {
        kstv_sheet* s = kstv_sheet_create();
        sc.sheets[w[1]] = s;
        if (w.size() >= 3) kstv_sheet_set_name(s, w[2].c_str());
        // This status is made here, not returned by the library: 0 for a handle, 3 for null.
        std::printf("sheet %s -> %d\n", w[1].c_str(), s ? 0 : 3);
        return true;
    }
    // Every command from here on acts on an existing sheet, so an unknown one counts as malformed
    // and ends the run.
    auto found = sc.sheets.find(w[1]);
    if (found == sc.sheets.end()) return false;
    kstv_sheet* s = found->second;
    int32_t col = 0, row = 0;
    if (cmd == "set" || cmd == "format") {
        if (w.size() < 3 || !cell_of(w[2], col, row)) return false;
        // Taken from the raw line instead of w, which has lost the spacing between words.
        const std::string text = rest_after(line, 3);
        kstv_error err{};
        const kstv_result rc = cmd == "set" ? kstv_sheet_set_cell(s, col, row, text.c_str(), &err)
                                            : kstv_sheet_set_cell_format(s, col, row, text.c_str(), &err);
        // A refusal by the library is output, not a malformed line: the code and message are
        // printed and the run goes on. On success the message is left out, as in "set A1 -> 0".
        std::printf("%s %s -> %d%s%s\n", cmd.c_str(), w[2].c_str(), rc, rc ? " " : "", rc ? err.message : "");
        return true;
    }
    if (cmd == "logical") {
        if (w.size() != 4 || !cell_of(w[2], col, row) || (w[3] != "TRUE" && w[3] != "FALSE")) return false;
        kstv_error err{};
        const kstv_result rc = kstv_sheet_set_cell_logical(s, col, row, w[3] == "TRUE", &err);
        std::printf("logical %s -> %d%s%s\n", w[2].c_str(), rc, rc ? " " : "", rc ? err.message : "");
        return true;
    }
    if (cmd == "show") {
        if (w.size() != 3 || !cell_of(w[2], col, row)) return false;
        // 17 significant digits are enough to tell any two doubles apart, so 0.1 shows as
        // 0.10000000000000001. The temporary strings from text_of last until the end of this
        // statement, which keeps their c_str() pointers valid for printf.
        std::printf("%s kind=%d number=%.17g display=%s input=%s\n", w[2].c_str(), kstv_sheet_cell_kind(s, col, row),
                    kstv_sheet_cell_number(s, col, row), text_of(kstv_sheet_cell_display, s, col, row).c_str(),
                    text_of(kstv_sheet_cell_input, s, col, row).c_str());
        return true;
    }
    if (cmd == "bulk") {
        if (w.size() != 3) return false;
        if (w[2] == "begin") {
            kstv_sheet_begin_bulk(s);
            std::printf("bulk begin -> 0\n");
        } else if (w[2] == "end") {
            std::printf("bulk end -> %d\n", kstv_sheet_end_bulk(s));
        } else {
            return false;
        }
        return true;
    }
    if (cmd == "recalc") {
        // A third word other than "volatiles" is malformed rather than ignored, so a typo can't
        // turn into a full recalculation.
        const bool volatiles = w.size() == 3 && w[2] == "volatiles";
        if (w.size() > 3 || (w.size() == 3 && !volatiles)) return false;
        std::printf("recalc -> %d\n", volatiles ? kstv_sheet_recalc_volatiles(s) : kstv_sheet_recalc_all(s));
        return true;
    }
    if (cmd == "insert_rows" || cmd == "delete_rows" || cmd == "insert_cols" || cmd == "delete_cols") {
        int32_t at = 0, count = 0;
        if (w.size() != 4 || !to_int(w[2], at) || !to_int(w[3], count)) return false;
        kstv_result rc = 0;
        if (cmd == "insert_rows") rc = kstv_sheet_insert_rows(s, at, count);
        else if (cmd == "delete_rows") rc = kstv_sheet_delete_rows(s, at, count);
        else if (cmd == "insert_cols") rc = kstv_sheet_insert_cols(s, at, count);
        else rc = kstv_sheet_delete_cols(s, at, count);
        std::printf("%s -> %d\n", cmd.c_str(), rc);
        return true;
    }
    if (cmd == "name") {
        if (w.size() < 3 || w.size() > 4) return false;
        // The missing REF becomes an empty string, which is how a removal is asked for. REF is a
        // single word; a fifth word is refused above.
        kstv_sheet_define_name(s, w[2].c_str(), w.size() == 4 ? w[3].c_str() : "");
        std::printf("name %s -> 0\n", w[2].c_str());
        return true;
    }
    if (cmd == "table") {
        int32_t c = 0, h = 0, f = 0, l = 0;
        // Eight words means at least one header. For "table S T 0 0 1 3 Qty Price" the numbers are
        // w[3] to w[6], and "Qty Price" is passed on as one unsplit string.
        if (w.size() < 8 || !to_int(w[3], c) || !to_int(w[4], h) || !to_int(w[5], f) || !to_int(w[6], l)) return false;
        kstv_sheet_define_table(s, w[2].c_str(), c, h, f, l, rest_after(line, 7).c_str());
        std::printf("table %s -> 0\n", w[2].c_str());
        return true;
    }
    if (cmd == "cf") {
        // X, Y and STYLE are required whatever OP is; only the text after them is optional.
        if (w.size() >= 8 && w[2] == "add") {
            int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0, op = 0, style = 0;
            double x = 0, y = 0;
            if (!range_of(w[3], c1, r1, c2, r2) || !to_int(w[4], op) || !to_double(w[5], x) || !to_double(w[6], y) ||
                !to_int(w[7], style))
                return false;
            const std::string text = w.size() > 8 ? rest_after(line, 8) : std::string();
            std::printf("cf add -> %d\n", kstv_sheet_add_cf_rule(s, c1, r1, c2, r2, static_cast<uint32_t>(op), x, y,
                                                                 text.c_str(), style));
            return true;
        }
        // A bad cell reference fails this condition and reaches the return false below, like an
        // unknown subcommand.
        if (w.size() == 4 && w[2] == "match" && cell_of(w[3], col, row)) {
            std::printf("cf match %s -> %d\n", w[3].c_str(), kstv_sheet_cf_match(s, col, row));
            return true;
        }
        return false;
    }
    if (cmd == "validate") {
        // Both bounds must be given for every KIND, since the list is found by skipping exactly
        // seven words.
        if (w.size() >= 7 && w[2] == "set" && cell_of(w[3], col, row)) {
            int32_t kind = 0;
            double b1 = 0, b2 = 0;
            if (!to_int(w[4], kind) || !to_double(w[5], b1) || !to_double(w[6], b2)) return false;
            const std::string list = w.size() > 7 ? rest_after(line, 7) : std::string();
            std::printf("validate set -> %d\n",
                        kstv_sheet_set_validation(s, col, row, static_cast<uint32_t>(kind), b1, b2, list.c_str()));
            return true;
        }
        if (w.size() >= 4 && w[2] == "check" && cell_of(w[3], col, row)) {
            int32_t valid = 0;
            // Without TEXT this is an empty string, so "validate S check A1" tests empty input.
            const std::string text = rest_after(line, 4);
            const int32_t rc = kstv_sheet_validate(s, col, row, text.c_str(), &valid);
            // The call's status and its verdict are printed apart; valid stays 0 if the call
            // doesn't set it.
            std::printf("validate %s -> %d valid=%d\n", w[3].c_str(), rc, valid);
            return true;
        }
        return false;
    }
    if (cmd == "bounds" && w.size() == 2) {
        int32_t c = 0, r = 0, n = 0;
        kstv_sheet_used_bounds(s, &c, &r, &n);
        std::printf("bounds -> %d %d %d\n", c, r, n);
        return true;
    }
    if (cmd == "revision" && w.size() == 2) {
        // The cast makes the argument match %llu whatever integer type the revision has.
        std::printf("revision -> %llu\n", static_cast<unsigned long long>(kstv_sheet_data_revision(s)));
        return true;
    }
    if (cmd == "spill" && w.size() == 3 && cell_of(w[2], col, row)) {
        // Starting at -1 makes it visible in the output when the call leaves the range unset.
        int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
        const kstv_result rc = kstv_sheet_cell_spill_range(s, col, row, &c1, &r1, &c2, &r2);
        std::printf("spill %s role=%d -> %d %d %d %d %d\n", w[2].c_str(), kstv_sheet_cell_spill_role(s, col, row), rc,
                    c1, r1, c2, r2);
        return true;
    }
    if (cmd == "destroy" && w.size() == 2) {
        kstv_sheet_destroy(s);
        std::printf("destroy -> 0\n");
        return true;
    }
    // Unknown commands end here, as do bounds, revision, spill and destroy with a wrong word
    // count.
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Script sc;
    // The lambda holds sc by reference, so all lines share one set of sheets. The loop's return
    // value becomes the exit status.
    return kstv::tools::run_script_lines(argc, argv, "kstv-sheet", [&](const std::string& line) { return run_line(sc, line); });
}
