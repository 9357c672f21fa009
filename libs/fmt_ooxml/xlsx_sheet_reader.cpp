#include "xlsx_sheet_reader.hpp"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "formula_shift.hpp"
#include "iso_date.hpp"
#include "lenient_number.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_shared_strings.hpp"

namespace kestova::ooxml {

namespace {

struct SharedMaster {
    std::string text;  // without "="
    int32_t row;
    int32_t col;
};

bool named(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// One cell element's pieces, found in a single pass over its attributes and children.
struct CellParts {
    const char* ref = "";
    const char* type = "";
    pugi::xml_attribute style;
    pugi::xml_node value, formula, inline_string;
};

CellParts parts_of(pugi::xml_node c) {
    CellParts p;
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
        const char* n = a.name();
        if (n[0] == 'r' && n[1] == 0)
            p.ref = a.value();
        else if (n[0] == 't' && n[1] == 0)
            p.type = a.value();
        else if (n[0] == 's' && n[1] == 0)
            p.style = a;
    }
    for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (named(child, "v")) {
            if (!p.value) p.value = child;
        } else if (named(child, "f")) {
            if (!p.formula) p.formula = child;
        } else if (named(child, "is")) {
            if (!p.inline_string) p.inline_string = child;
        }
    }
    return p;
}

class SheetWalk {
public:
    SheetWalk(const std::vector<std::string>& strings, CellSink& sink) : strings_(strings), sink_(sink) {}

    void row(pugi::xml_node row_element, int32_t row_index) {
        int32_t c_next = 0;
        for (pugi::xml_node c = row_element.child("c"); c; c = c.next_sibling("c")) {
            const CellParts p = parts_of(c);
            SheetCell cell;
            if (p.ref[0] != 0) {
                CellRef ref;
                if (!parse_cell_ref(p.ref, ref)) continue;
                cell.row = ref.row;
                cell.col = ref.col;
            } else {
                cell.row = row_index;
                cell.col = c_next;
            }
            if (cell.col > kMaxCol) continue;
            c_next = cell.col + 1;
            if (p.style) {
                const int64_t s = lenient_int64(p.style.value());
                cell.style = s < 0 ? -1 : s;
            }
            deliver(cell, p);
        }
    }

    int64_t delivered() const { return delivered_; }

private:
    void send(SheetCell& cell, const char* text) {
        cell.text = text;
        sink_.cell(cell);
        ++delivered_;
    }

    bool formula(SheetCell& cell, pugi::xml_node f) {
        const char* text = f.child_value();
        const bool shared = std::strcmp(f.attribute("t").value(), "shared") == 0;
        const pugi::xml_attribute si_attr = f.attribute("si");
        const int64_t si = si_attr ? lenient_int64(si_attr.value()) : -1;
        if (text[0] != 0) {
            if (shared && si >= 0) masters_.try_emplace(si, SharedMaster{text, cell.row, cell.col});
            scratch_.clear();
            scratch_.push_back('=');
            scratch_.append(text);
        } else if (shared && si >= 0) {
            const auto master = masters_.find(si);
            if (master == masters_.end()) return false;
            scratch_.clear();
            scratch_.push_back('=');
            scratch_ += shift_formula(master->second.text, int64_t{cell.row} - master->second.row,
                                      int64_t{cell.col} - master->second.col);
        } else {
            return false;
        }
        cell.formula = true;
        send(cell, scratch_.c_str());
        return true;
    }

    void deliver(SheetCell& cell, const CellParts& p) {
        if (p.formula && formula(cell, p.formula)) return;
        const std::string_view t = p.type;
        if (t == "inlineStr") {
            scratch_ = rich_text(p.inline_string);
            if (!scratch_.empty()) send(cell, scratch_.c_str());
            return;
        }
        const char* v = p.value.child_value();
        if (v[0] == 0) return;
        if (t == "s") {
            const int64_t index = lenient_int64(v);
            if (index < 0 || static_cast<uint64_t>(index) >= strings_.size()) return;
            const std::string& s = strings_[static_cast<std::size_t>(index)];
            if (!s.empty()) send(cell, s.c_str());
        } else if (t == "b") {
            send(cell, v[0] == '0' ? "FALSE" : "TRUE");
        } else if (t == "e" || t == "str") {
            send(cell, v);
        } else if (t == "d") {
            double serial = 0;
            if (parse_iso_date(v, serial)) {
                cell.type = 1;
                cell.number = serial;
                send(cell, nullptr);
            } else {
                send(cell, v);
            }
        } else if (t == "n" || t.empty()) {
            cell.type = 1;
            cell.number = lenient_double(v);
            send(cell, nullptr);
        }
    }

    const std::vector<std::string>& strings_;
    CellSink& sink_;
    std::unordered_map<int64_t, SharedMaster> masters_;
    std::string scratch_;
    int64_t delivered_ = 0;
};

}  // namespace

int64_t read_sheet_cells(pugi::xml_node worksheet, const std::vector<std::string>& shared_strings, CellSink& sink) {
    SheetWalk walk(shared_strings, sink);
    int32_t r_next = 0;
    for (pugi::xml_node row = worksheet.child("sheetData").child("row"); row; row = row.next_sibling("row")) {
        int32_t index = r_next;
        if (pugi::xml_attribute r = row.attribute("r")) {
            const int64_t value = lenient_int64(r.value());
            if (value < 1 || value > int64_t{kMaxRow} + 1) continue;
            index = static_cast<int32_t>(value - 1);
        } else if (index > kMaxRow) {
            continue;  // rows without `r` counted past the last row of a sheet
        }
        walk.row(row, index);
        r_next = index + 1;
    }
    return walk.delivered();
}

}  // namespace kestova::ooxml
