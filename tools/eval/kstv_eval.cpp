// kstv-eval: evaluates, tokenizes or analyses one formula without a sheet.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine.hpp"
#include "formatting.hpp"
#include "host_bridge.hpp"
#include "kstv_compute.h"

namespace ci = kestova::compute::internal;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: kstv-eval [--cell REF=VALUE]... [--name NAME=FORMULA]... [--at REF]\n"
    "                 [--format CODE] [--date-code CODE] [--host-reply CODE:TEXT]\n"
    "                 [--tokens | --analyze] FORMULA\n"
    "       kstv-eval --input-date TEXT\n"
    "\n"
    "Evaluates FORMULA (a leading \"=\" is optional) and prints \"ok\" or \"fail: MESSAGE\",\n"
    "then the value: number N, logical TRUE|FALSE, text T, error #CODE, empty, or array RxC\n"
    "followed by one tab-separated line per row.\n"
    "\n"
    "  --cell REF=VALUE     sets a cell; REF is A1 or Sheet!A1; VALUE is a number, \"text\",\n"
    "                       TRUE, FALSE, an error such as #N/A, or nothing for an empty cell\n"
    "  --name NAME=FORMULA  defines a name, evaluated over the cells (without names); NAME follows\n"
    "                       the rules of formula names (tax_rate, Sales.2024, not A1 or R1C1)\n"
    "  --at REF             the cell the formula is evaluated in\n"
    "  --tokens             prints the tokens, one a line, instead of evaluating\n"
    "  --analyze            prints the cells, ranges, names and volatility the formula uses\n"
    "  --format CODE        also prints \"formatted TEXT\": a number result under a number-format code\n"
    "  --date-code CODE     also prints \"date TEXT\": a number result under a date-time code\n"
    "  --host-reply CODE:TEXT  answers every TRANSLATE, COPILOT and IMAGE request with the callback\n"
    "                       result CODE (0 ok, 6 busy, other failure) and TEXT; each request is\n"
    "                       logged to stderr as host<TAB>service<TAB>arg<TAB>option\n"
    "  --input-date TEXT    prints the serial of a date typed into a cell, or \"no date\"\n"
    "\n"
    "Exit status: 0 ok, 1 the formula failed, 2 bad usage.\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "kstv-eval: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// Identifies a cell in main's map, which holds the formula's own sheet and named sheets together.
// Two keys equal in sheet, column and row are the same entry, so a repeated --cell replaces the
// earlier value. Sheet names must be lower-cased for lookups as well as for storing: Data!B3 sits
// under "data" and would be missed under "Data".
struct CellKey {
    std::string sheet;  // lower-cased; empty for the formula's own sheet
    int32_t col;
    int32_t row;
    bool operator<(const CellKey& o) const {
        if (sheet != o.sheet) return sheet < o.sheet;
        if (col != o.col) return col < o.col;
        return row < o.row;
    }
};

// Fills key from A1 or Sheet!A1; when it returns false, key may be partly filled. For 'My Data'!C4
// the sheet becomes my data, without its quotes, and C4 goes to parse_cell_ref.
bool parse_ref_arg(const std::string& text, CellKey& key) {
    std::string cell = text;
    key.sheet.clear();
    // The last ! splits the text, since a sheet name may hold one itself.
    const size_t bang = text.rfind('!');
    if (bang != std::string::npos) {
        key.sheet = ci::to_lower(text.substr(0, bang));
        if (key.sheet.size() >= 2 && key.sheet.front() == '\'' && key.sheet.back() == '\'')
            key.sheet = key.sheet.substr(1, key.sheet.size() - 2);
        // An empty sheet stands for the formula's own, so !A1 and ''!A1 are refused instead of
        // quietly meaning A1.
        if (key.sheet.empty()) return false;
        cell = text.substr(bang + 1);
    }
    return ci::parse_cell_ref(cell, key.col, key.row);
}

// Tries the forms of VALUE in a fixed order. Quotes come first, so a quoted "12" or "TRUE" stays
// text while the bare words become a number and a logical. Whatever matches no form is kept as
// plain text.
ci::Value parse_value_arg(const std::string& text) {
    if (text.empty()) return ci::Value();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return ci::Value::text(text.substr(1, text.size() - 2));
    const std::string upper = ci::to_upper(text);
    if (upper == "TRUE" || upper == "FALSE") return ci::Value::boolean(upper == "TRUE");
    if (text.front() == '#') return ci::Value::error(upper);
    double x = 0;
    if (ci::to_number(ci::Value::text(text), x)) return ci::Value::number(x);
    return ci::Value::text(text);
}

std::string format_scalar(const ci::Value& v) { return v.is_array() ? "array" : v.to_text(); }

void print_value(const ci::Value& v) {
    switch (v.kind) {
        case ci::Value::Number:
            // Logicals share the Number kind, so the flag has to be tested before printing a
            // number.
            if (v.is_logical) std::printf("logical %s\n", v.to_text().c_str());
            else std::printf("number %s\n", ci::number_to_text(v.num).c_str());
            break;
        case ci::Value::Text: std::printf("text %s\n", v.str.c_str()); break;
        case ci::Value::Error: std::printf("error %s\n", v.str.c_str()); break;
        case ci::Value::Lambda: std::printf("lambda\n"); break;
        case ci::Value::Array: {
            const ci::ArrayData& a = *v.arr;
            std::printf("array %dx%d\n", a.rows, a.cols);
            for (int32_t r = 0; r < a.rows; ++r) {
                std::string line;
                for (int32_t c = 0; c < a.cols; ++c) {
                    if (c > 0) line += '\t';
                    // Values are stored row by row: with 3 columns, row 1, column 2 is element 1 *
                    // 3 + 2 = 5. Widening r first keeps the product out of 32-bit arithmetic,
                    // where a large array could overflow.
                    line += format_scalar(a.values[static_cast<size_t>(r) * a.cols + c]);
                }
                std::printf("%s\n", line.c_str());
            }
            break;
        }
        default: std::printf("empty\n"); break;
    }
}

std::string ref_text(const std::string& sheet, int32_t col, int32_t row) {
    return (sheet.empty() ? std::string() : sheet + "!") + ci::cell_address_text(col, row);
}

// Tokenizes the formula as expand_whole_refs returns it, and shows that text when it differs from
// the input, because the tokens describe it and not what was typed. Errors arrive as exceptions;
// ok is printed after tokenizing, so a formula that throws there prints just the fail line.
int print_tokens(const std::string& formula) {
    try {
        const std::string rewritten = ci::expand_whole_refs(formula);
        const ci::TokenVector toks = ci::tokenize(rewritten);
        std::printf("ok\n");
        if (rewritten != formula) std::printf("rewritten %s\n", rewritten.c_str());
        for (const ci::Tok& t : toks) {
            std::string line = ci::tok_kind_name(t.kind);
            if (t.kind == ci::TokKind::Number) line += " " + ci::number_to_text(t.number);
            else if (t.kind == ci::TokKind::String) line += " \"" + t.text + "\"";
            else if (!t.text.empty()) line += " " + t.text;
            if (!t.sheet.empty()) line += " sheet=" + t.sheet;
            std::printf("%s\n", line.c_str());
        }
        return kExitOk;
    } catch (const std::exception& ex) {
        std::printf("fail: %s\n", ex.what());
        return kExitFailed;
    }
}

// The host of --host-reply: one fixed answer through the C callback protocol.
struct FakeHost {
    int32_t code = 0;
    std::string text;
};

// Answers in two steps: with a null out it reports a size to allocate, and with a buffer it copies
// the text. A nonzero code is returned before out or io_len is touched, so no text goes with it.
// The request's strings are ignored here because main logs them in its wrapper.
int32_t fake_host_callback(void* user, const char*, const char*, const char*, char* out, uint64_t* io_len) {
    const auto* host = static_cast<const FakeHost*>(user);
    if (host->code != 0) return host->code;
    if (!out) {
        *io_len = host->text.size() + 1;
        return 0;
    }
    const size_t n = host->text.size() < *io_len ? host->text.size() : static_cast<size_t>(*io_len);
    std::memcpy(out, host->text.data(), n);
    *io_len = host->text.size();
    return 0;
}

// The route of Kestova-Calc: kstv_format_date asked for the size, then with a buffer.
std::string date_text(double serial, const std::string& code) {
    // The size query fills len, which then sizes the buffer, goes into the second call and is read
    // as the text length. A nonzero code from either call yields an empty string.
    size_t len = 0;
    if (kstv_format_date(serial, code.c_str(), nullptr, &len) != 0) return std::string();
    std::vector<char> buf(len);
    if (kstv_format_date(serial, code.c_str(), buf.data(), &len) != 0) return std::string();
    return std::string(buf.data(), len);
}

int print_input_date(const std::string& text) {
    double serial = 0;
    if (!ci::parse_input_date(text, serial)) {
        std::printf("no date\n");
        return kExitFailed;
    }
    std::printf("%s\n", ci::number_to_text(serial).c_str());
    return kExitOk;
}

// Lists what the formula refers to without evaluating it. A range carries its sheet on the first
// corner alone, as in Data!A1:B2.
int print_analysis(const std::string& formula) {
    ci::FormulaRefs refs;
    std::string error;
    if (!ci::analyze_formula(formula, refs, error)) {
        std::printf("fail: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("ok\n");
    for (const ci::CellRef& c : refs.cells) std::printf("cell %s\n", ref_text(c.sheet, c.col, c.row).c_str());
    for (const ci::RangeRef& r : refs.ranges)
        std::printf("range %s:%s\n", ref_text(r.sheet, r.first_col, r.first_row).c_str(),
                    ci::cell_address_text(r.last_col, r.last_row).c_str());
    for (const std::string& n : refs.names) std::printf("name %s\n", n.c_str());
    if (refs.is_volatile) std::printf("volatile\n");
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // A program starts in the "C" locale, so without this call the environment's settings, such as
    // a decimal comma, would not reach the C library at all.
    std::setlocale(LC_ALL, "");  // numbers must read and print the same under any locale
    std::map<CellKey, ci::Value> cells;
    std::map<std::string, std::string> names;
    bool has_sheet_cells = false;
    int32_t at_col = -1, at_row = -1;
    enum class Mode { Evaluate, Tokens, Analyze } mode = Mode::Evaluate;
    std::vector<std::string> positional;
    bool has_format = false, has_date_code = false, has_host = false;
    std::string format_code, date_code;
    FakeHost host;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as an option's value and moves i past it, so a value that
        // begins with -- is not read as an option. At the end of the list it returns false and
        // leaves i and out alone.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            return kExitOk;
        } else if (arg == "--cell") {
            if (!next(v)) return usage_error("--cell needs REF=VALUE");
            // The first = splits, so A1="x=y" stores the text x=y. A1= leaves nothing after it,
            // which parse_value_arg turns into an empty cell.
            const size_t eq = v.find('=');
            CellKey key;
            if (eq == std::string::npos || !parse_ref_arg(v.substr(0, eq), key))
                return usage_error("bad --cell: " + v);
            has_sheet_cells = has_sheet_cells || !key.sheet.empty();
            cells[key] = parse_value_arg(v.substr(eq + 1));
        } else if (arg == "--name") {
            if (!next(v)) return usage_error("--name needs NAME=FORMULA");
            const size_t eq = v.find('=');
            if (eq == std::string::npos || !ci::is_valid_name(v.substr(0, eq))) return usage_error("bad --name: " + v);
            // Stored upper-cased to match the lookup in name_getter. The formula is not checked
            // here, so an error in it shows when the name is used.
            names[ci::to_upper(v.substr(0, eq))] = v.substr(eq + 1);
        } else if (arg == "--at") {
            CellKey key;
            if (!next(v) || !parse_ref_arg(v, key) || !key.sheet.empty())
                return usage_error("--at needs a cell such as B2");
            at_col = key.col;
            at_row = key.row;
        } else if (arg == "--format") {
            if (!next(format_code)) return usage_error("--format needs a CODE");
            has_format = true;
        } else if (arg == "--date-code") {
            if (!next(date_code)) return usage_error("--date-code needs a CODE");
            has_date_code = true;
        } else if (arg == "--input-date") {
            if (!next(v)) return usage_error("--input-date needs a TEXT");
            // Ends the run here: arguments after TEXT are not examined and no FORMULA is needed.
            return print_input_date(v);
        } else if (arg == "--host-reply") {
            // A missing argument and a missing colon both give npos. The first colon splits, so
            // 0:a:b answers with code 0 and text a:b.
            const size_t colon = next(v) ? v.find(':') : std::string::npos;
            if (colon == std::string::npos || colon == 0) return usage_error("--host-reply needs CODE:TEXT");
            double code = 0;
            // The cast drops a fraction, so the comparison rejects a code such as 1.5, which would
            // otherwise become 1.
            if (!ci::to_number(ci::Value::text(v.substr(0, colon)), code) || code != static_cast<int32_t>(code))
                return usage_error("bad --host-reply code: " + v);
            host.code = static_cast<int32_t>(code);
            host.text = v.substr(colon + 1);
            has_host = true;
        } else if (arg == "--tokens") {
            mode = Mode::Tokens;
        } else if (arg == "--analyze") {
            mode = Mode::Analyze;
        } else if (arg == "--") {
            // A formula that begins with two minus signs needs the -- separator, since --A1 would
            // be an unknown option; -A1 passes without it.
            for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return usage_error("unknown option: " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) return usage_error("give exactly one FORMULA");
    std::string formula = positional[0];
    if (!formula.empty() && formula[0] == '=') formula.erase(0, 1);

    // Tokens and analysis return before the getters are built, so cells, names, formats and host
    // replies have no effect on them.
    if (mode == Mode::Tokens) return print_tokens(formula);
    if (mode == Mode::Analyze) return print_analysis(formula);

    // A cell that was not set reads as empty. The getters refer to main's locals, which stay alive
    // and unchanged through the evaluation.
    const ci::CellGetter cell_getter = [&cells](int32_t col, int32_t row) {
        auto it = cells.find(CellKey{std::string(), col, row});
        return it == cells.end() ? ci::Value() : it->second;
    };
    ci::SheetCellGetter sheet_getter;
    if (has_sheet_cells) {
        // Set up once some --cell names a sheet; it then answers for every sheet name, giving
        // empty values where nothing was stored.
        sheet_getter = [&cells](const std::string& sheet, int32_t col, int32_t row) {
            auto it = cells.find(CellKey{ci::to_lower(sheet), col, row});
            return it == cells.end() ? ci::Value() : it->second;
        };
    }
    ci::NameGetter name_getter;
    if (!names.empty()) {
        // Evaluates the name's formula anew on each call, at the position passed in. The inner
        // evaluation gets an empty NameGetter, so a name cannot reach another name or itself,
        // which rules out endless recursion. With --name rate=A1*2 and A1 at 5, rate gives 10.
        name_getter = [&](const std::string& name, int32_t col, int32_t row) {
            auto it = names.find(ci::to_upper(name));
            if (it == names.end()) return ci::Value::error("#NAME?");
            return ci::evaluate_formula(it->second, cell_getter, sheet_getter, ci::NameGetter(), col,
                                        row, ci::CellInfoGetter(), ci::ModelResolver(),
                                        ci::HostServiceFn())
                .value;
        };
    }
    ci::HostServiceFn host_service;
    if (has_host) {
        const ci::HostServiceFn callback = ci::host_service_from_callback(fake_host_callback, &host);
        // Wraps the callback to log each request before it is answered, on stderr so that the log
        // stays apart from the results.
        host_service = [callback](const std::string& service, const std::string& text, const std::string& option) {
            std::fprintf(stderr, "host\t%s\t%s\t%s\n", service.c_str(), text.c_str(), option.c_str());
            return callback(service, text, option);
        };
    }
    const ci::EvalResult result =
        ci::evaluate_formula(formula, cell_getter, sheet_getter, name_getter, at_col, at_row,
                             ci::CellInfoGetter(), ci::ModelResolver(), host_service);
    if (result.ok) std::printf("ok\n");
    else std::printf("fail: %s\n", result.error_text.c_str());
    print_value(result.value);
    double number = 0;
    // Codes apply to numeric results; text, errors and the like are printed as their plain text
    // under the same label.
    const bool numeric = result.value.is_number() && ci::to_number(result.value, number);
    if (has_format)
        std::printf("formatted %s\n", numeric ? ci::format_by_code(number, format_code).c_str()
                                              : result.value.to_text().c_str());
    if (has_date_code)
        std::printf("date %s\n", numeric ? date_text(number, date_code).c_str() : result.value.to_text().c_str());
    // The status follows the formula alone: a date code that fails prints an empty date and leaves
    // it unchanged.
    return result.ok ? kExitOk : kExitFailed;
}
