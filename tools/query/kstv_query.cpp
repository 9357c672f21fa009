// kstv-query: runs a script of kstv_query calls, one per line, and prints what each returns.
// Usage: kstv-query [SCRIPT] (standard input without one).
//
// Words are separated by blanks. A word in double quotes may hold blanks and the escapes \n \r
// \t \\ \" and \xHH; @null passes a NULL text or list; <PATH passes the contents of a file;
// ( ... ) groups words into a list (of numbers or texts); a list of numbers may also be written
// 1,2,3. Handles are named by the script.
//
//   new Q / destroy Q                 create or destroy a handle
//   fetcher Q body TEXT | fail TEXT|@null | file | none
//                                     register an in-memory, failing, file:// or null fetcher
//   show Q                            headers, then each row's cells as "text":STATE and n when
//                                     the cell is a number
//   error Q / labels Q / spec Q / source Q / type Q COL / count Q
//   <export> Q ARGS...                any export by its name without "kstv_query_", arguments in
//                                     the order of kstv_query.h; the count after lists is "#"
//                                     (their length) or a number no larger; prints
//                                     "<export> -> 1" or "<export> -> 0 <message>", then
//                                     "notice <text>" when the export left a notice
// Lines starting with "#" and blank lines are skipped. A malformed line stops the run with exit
// status 2; otherwise the status is 0.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <type_traits>
#include <string>
#include <vector>

#include "../support/script_lines.hpp"
#include "kstv_query.h"

namespace {

// One word of a script line. A List keeps its entries in items and leaves text empty; the other
// kinds use text, and Null is told apart by its kind, not by its text.
struct Token {
    enum Kind { Word, Text, Null, List } kind = Word;
    std::string text;
    std::vector<Token> items;
};

// Thrown wherever a line does not fit the script's grammar or a call's parameters; main turns it
// into a failed line.
struct Malformed {};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw Malformed{};
}

// Reads the whole file unchanged. A file that cannot be opened makes the script line malformed.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Malformed{};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Splits one line into tokens, with one() calling itself for nested lists. It keeps a reference to
// the line, so the line must outlive it, and the position moves forward only, so all() serves for
// a single pass.
class Tokenizer {
public:
    explicit Tokenizer(const std::string& line) : s_(line) {}

    std::vector<Token> all() {
        std::vector<Token> tokens;
        for (;;) {
            skip();
            if (i_ >= s_.size()) return tokens;
            // one() would read an empty word at a stray ')' and not advance, so without this check
            // the loop would not end.
            if (s_[i_] == ')') throw Malformed{};
            tokens.push_back(one());
        }
    }

private:
    void skip() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }

    // Expects i_ on a character that is neither blank nor past the end; it leaves i_ just after
    // the token.
    Token one() {
        Token t;
        if (s_[i_] == '"') {
            t.kind = Token::Text;
            ++i_;
            for (;;) {
                if (i_ >= s_.size()) throw Malformed{};
                const char c = s_[i_++];
                // The closing quote ends the token at once, so text that follows without a blank
                // starts a new one.
                if (c == '"') break;
                if (c != '\\') {
                    t.text.push_back(c);
                    continue;
                }
                if (i_ >= s_.size()) throw Malformed{};
                const char e = s_[i_++];
                switch (e) {
                    case 'n': t.text.push_back('\n'); break;
                    case 'r': t.text.push_back('\r'); break;
                    case 't': t.text.push_back('\t'); break;
                    case 'x': {
                        // Both digits must be on the line: \x41 gives 4 * 16 + 1 = 65, the letter
                        // A.
                        if (i_ + 2 > s_.size()) throw Malformed{};
                        t.text.push_back(static_cast<char>(hex_digit(s_[i_]) * 16 + hex_digit(s_[i_ + 1])));
                        i_ += 2;
                        break;
                    }
                    default: t.text.push_back(e);
                }
            }
            return t;
        }
        if (s_[i_] == '(') {
            t.kind = Token::List;
            ++i_;
            for (;;) {
                skip();
                if (i_ >= s_.size()) throw Malformed{};
                if (s_[i_] == ')') {
                    ++i_;
                    return t;
                }
                // Entries can be quoted texts, bare words, @null or further lists; a line that
                // ends before the ')' is malformed.
                t.items.push_back(one());
            }
        }
        // A bare word runs to a blank or a parenthesis, so 1,2,3 stays one word and a(b) splits
        // into a word and a list.
        const size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t' && s_[i_] != ')' && s_[i_] != '(') ++i_;
        t.text = s_.substr(start, i_ - start);
        // Only bare words get here, so the quoted texts "@null" and "<x" keep their literal
        // meaning.
        if (t.text == "@null") t.kind = Token::Null;
        else if (t.text[0] == '<') t.kind = Token::Text, t.text = read_file(t.text.substr(1));
        return t;
    }

    const std::string& s_;
    size_t i_ = 0;
};

// In-memory and file:// fetchers the script registers.
struct FetcherSetup {
    enum Mode { Body, Fail, File } mode = Body;
    std::string text;
    // False for a fail fetcher given @null, so that the error pointer it reports is NULL rather
    // than an empty text.
    bool has_text = true;
    // Holds the file's contents after scripted_fetch returns, because *body points into it; the
    // next file fetch overwrites it.
    std::string last_body;
};

// The callback handed to kstv_query_set_url_fetcher, with the handle's FetcherSetup as user. It
// returns 1 with *body set or 0 with *error set, and the pointers refer to strings in the setup or
// to literals, not to locals.
int32_t scripted_fetch(const char* url, void* user, const char** body, const char** error) {
    auto* setup = static_cast<FetcherSetup*>(user);
    switch (setup->mode) {
        case FetcherSetup::Body: *body = setup->text.c_str(); return 1;
        case FetcherSetup::Fail: *error = setup->has_text ? setup->text.c_str() : nullptr; return 0;
        case FetcherSetup::File: {
            const std::string u = url;
            if (u.rfind("file://", 0) != 0) {
                *error = "only file:// addresses are served";
                return 0;
            }
            std::ifstream in(u.substr(7), std::ios::binary);
            if (!in) {
                *error = "file not found";
                return 0;
            }
            std::ostringstream out;
            out << in.rdbuf();
            setup->last_body = out.str();
            *body = setup->last_body.c_str();
            return 1;
        }
    }
    return 0;
}

// Writes text with the escapes that Tokenizer reads, so a printed value can be used again in a
// script. NULL comes out as a bare @null, distinct from the quoted text "@null".
std::string quoted(const char* text) {
    if (!text) return "@null";
    std::string out = "\"";
    // As unsigned char, UTF-8 bytes compare above 0x20 and pass through unescaped.
    for (const unsigned char c : std::string(text)) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

// Holds the state that lasts between lines: the named handles, their fetcher setups and the table
// of exports. run_line splits a line into tokens, answers the commands it knows itself and sends
// the rest through exports_, where an Args object converts the tokens into C arguments.
class Script {
public:
    // The arguments of one call, read in order.
    class Args {
    public:
        // Keeps references to the script and the tokens, so both must outlive it. The pointers
        // that text(), ints() and texts() return last as long as the Args object, which therefore
        // has to live through the call.
        Args(Script& script, const std::vector<Token>& tokens) : script_(script), t_(tokens) {}

        kstv_query* handle() {
            const Token& tok = next();
            // @null passes a NULL handle on purpose; a name the script has not created is
            // malformed.
            if (tok.kind == Token::Null) return nullptr;
            auto found = script_.handles_.find(tok.text);
            if (tok.kind != Token::Word || found == script_.handles_.end()) throw Malformed{};
            return found->second;
        }
        const char* text() {
            const Token& tok = next();
            if (tok.kind == Token::Null) return nullptr;
            if (tok.kind == Token::List) throw Malformed{};
            // Each string has its own allocation, so its c_str() stays valid when keep_ grows;
            // short strings stored directly in the vector would move.
            keep_.push_back(std::make_unique<std::string>(tok.text));
            return keep_.back()->c_str();
        }
        int32_t integer() {
            const Token& tok = next();
            char* end = nullptr;
            const long long v = std::strtoll(tok.text.c_str(), &end, 10);
            // *end rejects trailing characters, as in 12x, and the kind test rejects quoted
            // numbers.
            if (tok.kind != Token::Word || tok.text.empty() || *end) throw Malformed{};
            return static_cast<int32_t>(v);
        }
        double real() {
            const Token& tok = next();
            // The word nan is handled before the checks below.
            if (tok.text == "nan") return std::strtod("nan", nullptr);
            char* end = nullptr;
            const double v = std::strtod(tok.text.c_str(), &end);
            if (tok.kind != Token::Word || tok.text.empty() || *end) throw Malformed{};
            return v;
        }
        // A list of numbers; NULL for @null or an empty list.
        const int32_t* ints(int32_t* count = nullptr) {
            const Token& tok = next();
            auto list = std::make_unique<std::vector<int32_t>>();
            if (tok.kind == Token::List) {
                for (const Token& item : tok.items) list->push_back(parse_int(item.text));
            } else if (tok.kind == Token::Word) {
                std::stringstream in(tok.text);
                // A bare word is split at commas: 1,2,3 gives three numbers, while the empty piece
                // in 1,,2 is malformed through parse_int.
                for (std::string piece; std::getline(in, piece, ',');) list->push_back(parse_int(piece));
            } else if (tok.kind != Token::Null) {
                throw Malformed{};
            }
            if (count) *count = static_cast<int32_t>(list->size());
            // @null adds no size here, so it neither limits a following count nor makes the next
            // integer one.
            if (tok.kind != Token::Null) pending_.push_back(list->size());
            // The pointer stays valid after the move below, which hands over the vector object
            // without moving its elements.
            const int32_t* data = list->empty() ? nullptr : list->data();
            int_lists_.push_back(std::move(list));
            return data;
        }
        // A list of texts (entries may be @null); NULL for @null.
        const char* const* texts(int32_t* count = nullptr) {
            const Token& tok = next();
            // @null is a missing list and leaves pending_ alone; an empty list ( ) is recorded
            // there with size 0.
            if (tok.kind == Token::Null) {
                if (count) *count = 0;
                return nullptr;
            }
            if (tok.kind != Token::List) throw Malformed{};
            auto list = std::make_unique<std::vector<const char*>>();
            for (const Token& item : tok.items) {
                if (item.kind == Token::Null) {
                    list->push_back(nullptr);
                } else {
                    // Each entry's string is kept in keep_, and the list holds pointers to them.
                    keep_.push_back(std::make_unique<std::string>(item.text));
                    list->push_back(keep_.back()->c_str());
                }
            }
            if (count) *count = static_cast<int32_t>(list->size());
            pending_.push_back(list->size());
            const char* const* data = list->data();
            text_lists_.push_back(std::move(list));
            return data;
        }
        // The count of the lists read since the last count: "#" for the shortest of them, or a
        // number no larger (the library would read past a list otherwise).
        int32_t count() {
            size_t shortest = SIZE_MAX;
            for (size_t n : pending_) shortest = std::min(shortest, n);
            // Clearing ends the group of lists, so the next integer is an ordinary argument again.
            pending_.clear();
            // Looks at the token without taking it, because anything but # is left to integer().
            // read() has already checked that a token is there.
            const Token& tok = t_[i_];
            if (tok.kind == Token::Word && tok.text == "#") {
                ++i_;
                return shortest == SIZE_MAX ? 0 : static_cast<int32_t>(shortest);
            }
            const int32_t n = integer();
            // After lists of 3 and 2 entries, # gives 2, the number 2 is accepted and 3 is
            // malformed. Zero and negative counts pass through to the export.
            if (n > 0 && shortest != SIZE_MAX && static_cast<size_t>(n) > shortest) throw Malformed{};
            return n;
        }

        // One argument by its C type: an int32_t right after lists is their count.
        template <class T>
        T read() {
            if constexpr (std::is_same_v<T, kstv_query*> || std::is_same_v<T, const kstv_query*>) return handle();
            else if constexpr (std::is_same_v<T, const char*>) return text();
            else if constexpr (std::is_same_v<T, double>) return real();
            else if constexpr (std::is_same_v<T, const int32_t*>) return ints();
            else if constexpr (std::is_same_v<T, const char* const*>) return texts();
            else {
                // An export with a parameter type not handled above fails to compile here instead
                // of being read wrongly.
                static_assert(std::is_same_v<T, int32_t>);
                if (i_ >= t_.size()) throw Malformed{};
                // pending_ decides the meaning of an integer: a count after a list with a known
                // size, a plain number otherwise.
                return pending_.empty() ? integer() : count();
            }
        }

        // Leftover words make the line malformed. bind_export calls this before the export, so
        // such a line does not change the handle.
        void done() const {
            if (i_ != t_.size()) throw Malformed{};
        }

    private:
        // The rules of integer() for a list entry or a piece of one, without a test of the token's
        // kind.
        static int32_t parse_int(const std::string& s) {
            char* end = nullptr;
            const long long v = std::strtoll(s.c_str(), &end, 10);
            if (s.empty() || *end) throw Malformed{};
            return static_cast<int32_t>(v);
        }
        const Token& next() {
            if (i_ >= t_.size()) throw Malformed{};
            // The reference points into the line's token vector, so it holds until run_line
            // returns.
            return t_[i_++];
        }
        Script& script_;
        const std::vector<Token>& t_;
        // Token 0 is the command, so reading starts at the handle name.
        size_t i_ = 1;
        // These three own what the returned pointers refer to; pending_ holds sizes, not data.
        std::vector<std::unique_ptr<std::string>> keep_;
        std::vector<std::unique_ptr<std::vector<int32_t>>> int_lists_;
        std::vector<std::unique_ptr<std::vector<const char*>>> text_lists_;
        std::vector<size_t> pending_;  // sizes of the lists read since the last count
    };

    using Call = std::function<int32_t(Args&)>;

    Script();
    ~Script() {
        // The handles go in the destructor's body, before the members are destroyed, so the setups
        // in fetchers_ still exist while the library releases handles that point to them.
        for (auto& [name, q] : handles_) kstv_query_destroy(q);
    }

    void run_line(const std::string& line);

private:
    void show(kstv_query* q);

    // Handles by script name, owned here until destroy or the end of the run.
    std::map<std::string, kstv_query*> handles_;
    // The setup last registered under a handle's name; the library holds a raw pointer to it.
    std::map<std::string, std::unique_ptr<FetcherSetup>> fetchers_;
    std::map<std::string, Call> exports_;
};

// The call of an export from a script line: the handle, then one argument per parameter read
// by its C type, in order.
template <class... P>
Script::Call bind_export(int32_t (*fn)(kstv_query*, P...)) {
    // P is deduced from the function's own signature, so that signature decides how the line is
    // read. For parameters (const int32_t*, int32_t) the first word is a list and the second its
    // count.
    return [fn](Script::Args& a) {
        kstv_query* q = a.handle();
        // The braces matter: they evaluate the reads from left to right, while the arguments of an
        // ordinary call have no fixed order and could take the words out of turn.
        std::tuple<P...> args{a.read<P>()...};
        a.done();
        // Pointers in the tuple refer to storage owned by a, which the caller keeps alive past
        // this call.
        return std::apply([&](P... p) { return fn(q, p...); }, args);
    };
}

// Fills the table that run_line searches. An entry suits a function that returns int32_t, takes
// the handle first and has further parameters of types that Args::read knows.
Script::Script() {
    // Every export that changes a handle, by its name without the prefix.
    exports_ = {
        {"load_delimited", bind_export(kstv_query_load_delimited)},
        {"load_json", bind_export(kstv_query_load_json)},
        {"load_url", bind_export(kstv_query_load_url)},
        {"load_folder", bind_export(kstv_query_load_folder)},
        {"append", bind_export(kstv_query_append)},
        {"merge", bind_export(kstv_query_merge)},
        {"merge_multi", bind_export(kstv_query_merge_multi)},
        {"merge_fuzzy", bind_export(kstv_query_merge_fuzzy)},
        {"add_computed", bind_export(kstv_query_add_computed)},
        {"add_mlang", bind_export(kstv_query_add_mlang)},
        {"conditional_column", bind_export(kstv_query_conditional_column)},
        {"filter", bind_export(kstv_query_filter)},
        {"add_function_column", bind_export(kstv_query_add_function_column)},
        {"apply_spec", bind_export(kstv_query_apply_spec)},
        {"refresh", bind_export(kstv_query_refresh)},
        {"invoke_function", bind_export(kstv_query_invoke_function)},
        {"add_column", bind_export(kstv_query_add_column)},
        {"add_index_column", bind_export(kstv_query_add_index_column)},
        {"combine_columns", bind_export(kstv_query_combine_columns)},
        {"date_part", bind_export(kstv_query_date_part)},
        {"extract", bind_export(kstv_query_extract)},
        {"fill_down", bind_export(kstv_query_fill_down)},
        {"fill_up", bind_export(kstv_query_fill_up)},
        {"dedupe", bind_export(kstv_query_dedupe)},
        {"dedupe_by", bind_export(kstv_query_dedupe_by)},
        {"keep_rows", bind_export(kstv_query_keep_rows)},
        {"keep_errors", bind_export(kstv_query_keep_errors)},
        {"remove_errors", bind_export(kstv_query_remove_errors)},
        {"remove_blank_rows", bind_export(kstv_query_remove_blank_rows)},
        {"reverse_rows", bind_export(kstv_query_reverse_rows)},
        {"sort", bind_export(kstv_query_sort)},
        {"select", bind_export(kstv_query_select)},
        {"remove_column", bind_export(kstv_query_remove_column)},
        {"rename", bind_export(kstv_query_rename)},
        {"group_by", bind_export(kstv_query_group_by)},
        {"group_by_multi", bind_export(kstv_query_group_by_multi)},
        {"group_nested", bind_export(kstv_query_group_nested)},
        {"pivot", bind_export(kstv_query_pivot)},
        {"pivot_agg", bind_export(kstv_query_pivot_agg)},
        {"pivot_adv", bind_export(kstv_query_pivot_adv)},
        {"unpivot", bind_export(kstv_query_unpivot)},
        {"unpivot_cols", bind_export(kstv_query_unpivot_cols)},
        {"transpose", bind_export(kstv_query_transpose)},
        {"profile_columns", bind_export(kstv_query_profile_columns)},
        {"replace", bind_export(kstv_query_replace)},
        {"replace_values", bind_export(kstv_query_replace_values)},
        {"replace_errors", bind_export(kstv_query_replace_errors)},
        {"set_cell_null", bind_export(kstv_query_set_cell_null)},
        {"transform_text", bind_export(kstv_query_transform_text)},
        {"trim", bind_export(kstv_query_trim)},
        {"try_otherwise_number", bind_export(kstv_query_try_otherwise_number)},
        {"set_column_type", bind_export(kstv_query_set_column_type)},
        {"set_column_type_ex", bind_export(kstv_query_set_column_type_ex)},
        {"set_column_datetime", bind_export(kstv_query_set_column_datetime)},
        {"round_column", bind_export(kstv_query_round_column)},
        {"split_column", bind_export(kstv_query_split_column)},
        {"split_column_at", bind_export(kstv_query_split_column_at)},
        {"split_to_rows", bind_export(kstv_query_split_to_rows)},
        {"reference", bind_export(kstv_query_reference)},
    };
}

void Script::show(kstv_query* q) {
    // The sizes come first, so an empty table still prints this line and a headers line.
    std::printf("cols %d rows %d\n", kstv_query_cols(q), kstv_query_rows(q));
    std::string line = "headers:";
    for (int32_t c = 0; c < kstv_query_cols(q); ++c) line += " " + quoted(kstv_query_header(q, c));
    std::printf("%s\n", line.c_str());
    for (int32_t r = 0; r < kstv_query_rows(q); ++r) {
        line = "row " + std::to_string(r) + ":";
        for (int32_t c = 0; c < kstv_query_cols(q); ++c) {
            // The cell's state follows the colon as a number, and an n is added when the library
            // reports the cell as numeric.
            line += " " + quoted(kstv_query_cell(q, r, c)) + ":" + std::to_string(kstv_query_cell_state(q, r, c));
            if (kstv_query_cell_is_number(q, r, c)) line += "n";
        }
        std::printf("%s\n", line.c_str());
    }
}

// Runs one line: tokens, then the built-in commands, then the export table. Results go to standard
// output, and a line that breaks the rules throws Malformed.
void Script::run_line(const std::string& line) {
    const std::vector<Token> tokens = Tokenizer(line).all();
    // A # counts as a comment mark only at the start of the first word; later in a line, # is the
    // automatic count.
    if (tokens.empty() || (tokens[0].kind == Token::Word && tokens[0].text[0] == '#')) return;
    // Commands need a second bare word, the handle's name, so @null or a quoted text is refused in
    // that place even for exports.
    if (tokens[0].kind != Token::Word || tokens.size() < 2 || tokens[1].kind != Token::Word) throw Malformed{};
    const std::string& cmd = tokens[0].text;
    const std::string& name = tokens[1].text;
    if (cmd == "new") {
        // Refusing a name in use keeps its handle from being overwritten and lost without a
        // destroy.
        if (tokens.size() != 2 || handles_.count(name)) throw Malformed{};
        handles_[name] = kstv_query_create();
        std::printf("new %s\n", name.c_str());
        return;
    }
    Args args(*this, tokens);
    if (cmd == "fetcher") {
        kstv_query* q = args.handle();
        // Checked here because the mode is read straight from tokens, not through args.
        if (tokens.size() < 3) throw Malformed{};
        const std::string mode = tokens[2].text;
        auto setup = std::make_unique<FetcherSetup>();
        if (mode == "none") {
            if (tokens.size() != 3) throw Malformed{};
            // The handle gets a null fetcher; an earlier setup stays in fetchers_, no longer
            // registered.
            kstv_query_set_url_fetcher(q, nullptr, nullptr);
            std::printf("fetcher %s none\n", name.c_str());
            return;
        }
        if (mode == "file" && tokens.size() == 3) {
            setup->mode = FetcherSetup::File;
        } else if ((mode == "body" || mode == "fail") && tokens.size() == 4) {
            setup->mode = mode == "body" ? FetcherSetup::Body : FetcherSetup::Fail;
            // Tells a NULL message from an empty one, since the token's text alone would be
            // "@null".
            setup->has_text = tokens[3].kind != Token::Null;
            setup->text = tokens[3].text;
        } else {
            throw Malformed{};
        }
        // The new setup is registered before the assignment below frees the old one, so the handle
        // does not point to a freed setup in between.
        kstv_query_set_url_fetcher(q, scripted_fetch, setup.get());
        fetchers_[name] = std::move(setup);
        std::printf("fetcher %s %s\n", name.c_str(), mode.c_str());
        return;
    }
    if (cmd == "destroy") {
        kstv_query* q = args.handle();
        // Extra words are refused before the handle is destroyed.
        args.done();
        kstv_query_destroy(q);
        // Erasing the entry keeps the destructor from destroying the handle twice and frees the
        // name for another new.
        handles_.erase(name);
        std::printf("destroy %s\n", name.c_str());
        return;
    }
    // These commands only read the handle and take no further arguments; labels is the final else
    // of the chain and prints one line per step.
    if (cmd == "show" || cmd == "error" || cmd == "labels" || cmd == "spec" || cmd == "source" || cmd == "count") {
        kstv_query* q = args.handle();
        args.done();
        if (cmd == "show") show(q);
        else if (cmd == "error") std::printf("error %s\n", quoted(kstv_query_error(q)).c_str());
        else if (cmd == "spec") std::printf("spec %s\n", quoted(kstv_query_steps_serialize(q)).c_str());
        else if (cmd == "source") std::printf("source %s\n", quoted(kstv_query_source_text(q)).c_str());
        else if (cmd == "count") std::printf("steps %d\n", kstv_query_step_count(q));
        else
            for (int32_t i = 0; i < kstv_query_step_count(q); ++i)
                std::printf("label %d %s\n", i, quoted(kstv_query_step_label(q, i)).c_str());
        return;
    }
    if (cmd == "type") {
        kstv_query* q = args.handle();
        // The column is read as a plain integer and passed to the library unchanged.
        const int32_t column = args.integer();
        args.done();
        std::printf("type %d %s\n", column, quoted(kstv_query_column_type(q, column)).c_str());
        return;
    }
    // Handled apart from exports_ because its result is a text to print, not a 1 or 0.
    if (cmd == "bind_parameters") {
        kstv_query* q = args.handle();
        const char* spec = args.text();
        int32_t n = 0;
        // The length of the names list becomes the count passed last, so the script line carries
        // no count of its own.
        const char* const* names = args.texts(&n);
        const char* const* values = args.texts();
        const int32_t* numeric = args.ints();
        args.done();
        std::printf("bind_parameters %s\n", quoted(kstv_query_bind_parameters(q, spec, names, values, numeric, n)).c_str());
        return;
    }
    // By now the built-in commands have returned, so a word missing from the table is an unknown
    // command.
    const auto found = exports_.find(cmd);
    if (found == exports_.end()) throw Malformed{};
    // Looked up with count first, because handles_[name] alone would add an empty entry for an
    // unknown name. For such a name the call below throws in Args::handle, before q is used.
    kstv_query* q = handles_.count(name) ? handles_[name] : nullptr;
    const int32_t rc = found->second(args);
    if (rc) std::printf("%s -> 1\n", cmd.c_str());
    else std::printf("%s -> 0 %s\n", cmd.c_str(), quoted(kstv_query_error(q)).c_str());
    // Read after success and failure alike; a null or empty notice prints nothing.
    const char* notice = kstv_query_notice(q);
    if (notice && *notice) std::printf("notice %s\n", quoted(notice).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Created outside the callback, so handles and fetchers carry over from line to line and are
    // released when main returns.
    Script script;
    return kstv::tools::run_script_lines(argc, argv, "kstv-query", [&](const std::string& line) {
        try {
            script.run_line(line);
            return true;
        } catch (const Malformed&) {
            // False reports the malformed line to run_script_lines.
            return false;
        }
    });
}
