// Hostile input: fixed cases that once recursed, hung or multiplied memory, and a fixed-seed fuzz
// run over the readers and parsers (KSTV_QUERY_FUZZ_SECONDS, default 5, lengthens it). Every
// input loads or fails with a message, within the limits, leaving the handle as documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dates.hpp"
#include "kstv_platform/utf8.hpp"
#include "json_reader.hpp"
#include "step_list.hpp"
#include "query_fixture.hpp"
#include "spec_parameters.hpp"
#include "typed_numbers.hpp"

namespace kestova::query::testing {
namespace {

// The table is rectangular and every cell answers.
void expect_sound(Query& q) {
    // A null for an index inside the reported size would mean that a row is shorter than the
    // header.
    for (int32_t r = 0; r < q.rows(); ++r)
        for (int32_t c = 0; c < q.cols(); ++c) ASSERT_NE(kstv_query_cell(q, r, c), nullptr);
    // One past the last row must give null. On a table without rows this is the only check that
    // runs.
    EXPECT_EQ(kstv_query_cell(q, q.rows(), 0), nullptr);
}

// Every name and cell is well-formed UTF-8, whatever bytes were loaded.
void expect_clean_text(Query& q) {
    // The assertion macros return from the function they stand in, so this helper has to return
    // void. The test goes on afterwards until it looks at HasFailure.
    for (const std::string& name : q.headers()) ASSERT_TRUE(kstv::platform::is_valid_utf8(name)) << name;
    for (int32_t r = 0; r < q.rows(); ++r)
        for (int32_t c = 0; c < q.cols(); ++c) ASSERT_TRUE(kstv::platform::is_valid_utf8(q.cell(r, c))) << q.cell(r, c);
}

TEST(Hostile, DeepAndLongExpressions) {
    // 65536 characters is the longest expression that gets past the length check, so this text
    // reaches the parser, which must not recurse once per sign.
    const std::string minus(65536, '-');
    std::string nots, lets, else_ifs, parens;
    while (nots.size() + 4 <= 65536) nots += "not ";
    while (lets.size() + 8 <= 65536) lets += "let a = ";
    while (else_ifs.size() + 40 <= 65536) else_ifs += "if [v] = 0 then 0 else ";
    // The chain ends in an open else, and this operand completes it. Each link is 23 characters
    // long, which makes 2,848 branches, and they must evaluate without counting as nested.
    else_ifs += "[v]";
    const struct {
        const char* export_name;
        std::string expression;
        // The expected text also decides the other checks: an empty message means a return of 1
        // and a second column.
        const char* message;  // "" for success
    } cases[] = {
        {"computed", minus, "expr: unexpected end"},
        {"mlang", minus, "add_mlang: unexpected end of expression"},
        {"mlang", nots, "add_mlang: unexpected end of expression"},
        {"mlang", lets, "add_mlang: nesting too deep"},
        {"mlang", else_ifs, ""},
        {"mlang", [] {
             // Opens 20,000 records inside one another and closes none, so the depth limit must
             // stop the parser before it meets the missing brackets.
             std::string s;
             while (s.size() < 60000) s += "[x=";
             return s;
         }(),
         "add_mlang: nesting too deep"},
        {"mlang", "{0}" + std::string(20000, '{') , "add_mlang: nesting too deep"},
        {"mlang", "[a=1]" + [] {
             std::string s;
             // Repeated field access follows its operand instead of nesting in it, so 10,000 of
             // them are accepted.
             for (int i = 0; i < 10000; ++i) s += "[a]";
             return s;
         }(),
         ""},
        {"computed", std::string(20000, '(') + "1", "expr: nesting too deep"},
    };
    for (const auto& c : cases) {
        Query q("v\n7\n");
        const bool mlang = std::string(c.export_name) == "mlang";
        const int32_t ok = mlang ? kstv_query_add_mlang(q, "x", c.expression.c_str())
                                 : kstv_query_add_computed(q, "x", c.expression.c_str());
        // On success error() must be empty, so the same comparison serves both outcomes.
        EXPECT_EQ(q.error(), c.message) << c.expression.substr(0, 40);
        EXPECT_EQ(ok, *c.message ? 0 : 1);
        EXPECT_EQ(q.cols(), *c.message ? 1 : 2);
    }
}

TEST(Hostile, ValuesCannotExhaustMemory) {
    // Each name joins the one before it to itself. a0 has 2 characters and a39 would have 2^40,
    // from an expression well under the length limit.
    std::string doubling = "let a0 = \"xx\"";
    for (int i = 1; i < 40; ++i) doubling += ", a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " & a" + std::to_string(i - 1);
    doubling += " in len(a39)";
    // The same doubling with lists. b39 has only two items, but holds 2^40 ones when written out,
    // so the limit has to cover nested content and not just the item count.
    std::string lists = "let b0 = {1, 1}";
    for (int i = 1; i < 40; ++i) lists += ", b" + std::to_string(i) + " = {b" + std::to_string(i - 1) + ", b" + std::to_string(i - 1) + "}";
    lists += " in count(b39)";
    // c0 is one level deep and each later name adds a level, so c255 has 256 levels and c256 would
    // have 257.
    std::string nesting = "let c0 = {}";
    for (int i = 1; i < 400; ++i) nesting += ", c" + std::to_string(i) + " = {c" + std::to_string(i - 1) + "}";
    nesting += " in c399";
    // About 60,000 characters of expression that join a 5,000-character cell 15,000 times, for a
    // result of 75 million characters.
    std::string concat;
    for (int i = 0; i < 15000; ++i) concat += (i ? "&" : "") + std::string("[v]");

    Query q("v\n" + std::string(5000, 'x') + "\n");
    // Leaves one step in the list, so the later check shows that the failed calls neither added
    // nor removed any.
    kstv_query_filter(q, 0, "contains", "x");
    for (const std::string* e : {&doubling, &lists}) {
        EXPECT_EQ(kstv_query_add_mlang(q, "big", e->c_str()), 0);
        EXPECT_EQ(q.error(), "add_mlang: evaluation exceeds memory limit");
    }
    EXPECT_EQ(kstv_query_add_computed(q, "big", concat.c_str()), 0);
    EXPECT_EQ(q.error(), "add_computed: evaluation exceeds memory limit");
    EXPECT_EQ(q.cols(), 1);
    EXPECT_EQ(q.steps(), 1);
    // A value nested deeper than the evaluation limit is the empty text: c256 is, so c399 holds
    // 143 levels again.
    ASSERT_EQ(kstv_query_add_mlang(q, "deep", nesting.c_str()), 1) << q.error();
    EXPECT_EQ(q.cell(0, 1), std::string(143, '{') + std::string(143, '}'));
}

TEST(Hostile, PaddingCannotMultiplyTables) {
    // One record of a million fields and many short ones: about 2 MB asking for 10^11 cells.
    std::string ragged = "a\n" + std::string(1000000, ',') + "\n";
    while (ragged.size() < 2000000) ragged += "x\n";
    // Starts from a loaded table with a step, so that clearing both on failure can be seen.
    Query q("v\n1\n");
    kstv_query_add_computed(q, "w", "1");
    EXPECT_EQ(kstv_query_load_delimited(q, ragged.c_str(), 0, 1), 0);
    EXPECT_EQ(q.error(), "load_delimited: table too large");
    EXPECT_EQ(q.cols(), 0);
    EXPECT_EQ(q.steps(), 0);
    // The source text is kept in full although the table was refused.
    EXPECT_EQ(std::string(kstv_query_source_text(q)).size(), ragged.size());

    // Every object has a key of its own, so about 150,000 objects would need as many columns as
    // rows, more than 2 * 10^10 cells from 2 MB of text.
    std::string keys = "[";
    for (int i = 0; keys.size() < 2000000; ++i) keys += (i ? ",{\"k" : "{\"k") + std::to_string(i) + "\":1}";
    keys += "]";
    EXPECT_EQ(kstv_query_load_json(q, keys.c_str()), 0);
    EXPECT_EQ(q.error(), "json: table too large");
    EXPECT_EQ(q.cols(), 0);

    std::vector<std::string> texts;
    std::vector<const char*> names, pointers;
    // Every text has a different header and one row. With a column for each header the result
    // would be 3,000 by 3,000, or 9 million cells.
    for (int i = 0; i < 3000; ++i) texts.push_back("c" + std::to_string(i) + "\n1\n");
    // The pointers are taken only after the vector is full, because growing it moves the strings
    // and could leave earlier pointers dangling.
    for (auto& t : texts) pointers.push_back(t.c_str()), names.push_back("n");
    Query folder("v\n1\n");
    EXPECT_EQ(kstv_query_load_folder(folder, names.data(), pointers.data(), 3000, 0, 1, nullptr), 0);
    EXPECT_EQ(folder.error(), "load_folder: table too large");
    // A folder load that fails leaves the old table in place, while the delimited and JSON loads
    // above empty it.
    EXPECT_EQ(folder.table(), "v|1");
}

// Random edits of seed texts over a byte alphabet that matters to the grammar.
class Mutator {
public:
    // A fixed seed gives the same run of numbers every time, so a failing iteration can be reached
    // again by its number.
    explicit Mutator(uint32_t seed) : rng_(seed) {}

    // Applies one to six random edits to a copy of the seed: insert, erase, overwrite, repeat a
    // piece, or insert an arbitrary byte. The alphabet must not be empty, since its size is used
    // as a divisor.
    std::string mutate(const std::string& seed, const std::string& alphabet) {
        std::string s = seed;
        const int edits = 1 + static_cast<int>(rng_() % 6);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, which lets an insertion append. The cases that
            // need an existing character test for that and then do nothing.
            const size_t at = s.empty() ? 0 : rng_() % (s.size() + 1);
            switch (rng_() % 5) {
                case 0: s.insert(at, 1, alphabet[rng_() % alphabet.size()]); break;
                case 1:
                    // An erase that reaches past the end is cut off there.
                    if (!s.empty() && at < s.size()) s.erase(at, 1 + rng_() % 4);
                    break;
                case 2:
                    if (!s.empty() && at < s.size()) s[at] = alphabet[rng_() % alphabet.size()];
                    break;
                case 3:
                    if (!s.empty() && at < s.size()) {
                        const std::string piece = s.substr(at, 1 + rng_() % 16);
                        // Adds up to seven more copies of a piece of at most 16 bytes, so one edit
                        // can add 112 bytes and build nested or repeated constructs.
                        for (uint32_t k = rng_() % 8; k > 0; --k) s.insert(at, piece);
                    }
                    break;
                // The byte is 1 to 255 and never 0, because the texts are passed on as C strings
                // and a zero would cut them short.
                default: s.insert(at, 1, static_cast<char>(1 + rng_() % 255)); break;
            }
        }
        return s;
    }
    // Draws from the same generator as mutate, so adding or removing a draw anywhere changes every
    // input after it.
    uint32_t next() { return static_cast<uint32_t>(rng_()); }

private:
    std::mt19937 rng_;
};

double fuzz_seconds() {
    const char* env = std::getenv("KSTV_QUERY_FUZZ_SECONDS");
    // atof gives 0 for text that is not a number, and then the loops end before their first
    // iteration. Each fuzz test uses the full time on its own.
    return env ? std::atof(env) : 5.0;
}

TEST(Hostile, FuzzReadersAndParsers) {
    // The seeds are well formed, so a few edits leave many inputs close to valid and let them get
    // past the first checks.
    const std::vector<std::string> json_seeds = {"[{\"a\":1,\"b\":\"x\\u00e9\"},{\"b\":[1,{\"c\":null}]}]",
                                                 "[{\"k\":\"\\ud83d\\ude00\",\"n\":-1.5e3}]", "[]", "{\"a\":[true,false]}"};
    const std::vector<std::string> csv_seeds = {"a,b\n1,\"x,y\"\n\"q\"\"\",2\r\n", "x;y;z\n1;2;3\n", "h\tk\n\"\n\"\t1\n"};
    const std::vector<std::string> expr_seeds = {"[a] * 1.21 & upper(\"x\")", "round([b], 2) + -(len([a]))",
                                                 "(1+2)*3/[a]&\"\"\"q\""};
    const std::vector<std::string> mlang_seeds = {
        "let x = [a], y = {1, x, [r = 2]} in if x > 1 then y{1} else y{2}[r]",
        "each not ([a] = \"q\") and sum({1,2}) <> count([b])", "[q = {1,2}][q]{0} & text(round(1/3, 2))"};
    const std::string expr_alphabet = "[]()\"+-*/&,.eE0123456789 abupperlowerlenround\\";
    const std::string mlang_alphabet = "[]{}()\"+-*/&,.=<> 019letinifthenelseandornoteachtruexyz_";
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(fuzz_seconds());
    Mutator m(20240917);
    uint64_t iteration = 0;
    while (std::chrono::steady_clock::now() < stop) {
        ++iteration;
        // Puts the iteration number into every failure message, including those from the helper
        // functions.
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        const uint32_t pick = m.next() % 7;
        // A new handle per iteration keeps one input's effects out of the next.
        Query q("a,b\n5,x\n,7\n");
        const int32_t steps_before = q.steps();
        if (pick == 0) {
            // Besides JSON syntax the alphabet holds the bytes ED A0 80, which encode a surrogate
            // and are not valid UTF-8.
            const std::string text = m.mutate(json_seeds[m.next() % json_seeds.size()], "[]{}:,\"\\u0123456789abcdefnulltrue- \t\n\xE9\xED\xA0\x80");
            JsonValue value;
            JsonReader reader(text.c_str());
            // The same text goes through the reader directly and through the handle. If the reader
            // rejects it, the export must report the reader's message behind "json: ". The reverse
            // is not required, since a parsed document may still fail to become a table.
            const bool parsed = reader.parse_document(value);
            const int32_t ok = kstv_query_load_json(q, text.c_str());
            if (!parsed) {
                EXPECT_EQ(q.error(), "json: " + reader.error());
            }
            if (!ok) {
                EXPECT_EQ(q.cols(), 0);
            } else {
                EXPECT_EQ(q.error(), "");
                expect_clean_text(q);
            }
        } else if (pick == 1) {
            const std::string text =
                m.mutate(csv_seeds[m.next() % csv_seeds.size()], ",;\t|\"\r\n ab01\xC3\xA9\xED\xA0\xEF\xBB\xBF\xFF");
            const std::string before = q.table();
            // The delimiter is 0 for sniffing, 44 for a comma, or 88, the letter X, which the
            // seeds do not contain.
            const int32_t ok = kstv_query_load_delimited(q, text.c_str(), static_cast<int32_t>(m.next() % 3) * ',', 1);
            // A message must be present exactly when the call fails.
            EXPECT_EQ(ok == 0, !q.error().empty());
            // A quote left open fails before the handle changes; other failures empty the table.
            if (!ok && q.error().rfind("load_delimited: unterminated quote starting at line ", 0) == 0) {
                EXPECT_EQ(q.table(), before);
                EXPECT_EQ(q.steps(), steps_before);
            } else if (!ok) {
                EXPECT_EQ(q.cols(), 0);
            } else {
                expect_clean_text(q);
            }
        } else if (pick == 2 || pick == 3) {
            const bool mlang = pick == 3;
            const auto& seeds = mlang ? mlang_seeds : expr_seeds;
            const std::string text = m.mutate(seeds[m.next() % seeds.size()], mlang ? mlang_alphabet : expr_alphabet);
            const int32_t ok = mlang ? kstv_query_add_mlang(q, "x", text.c_str()) : kstv_query_add_computed(q, "x", text.c_str());
            EXPECT_EQ(ok == 0, !q.error().empty()) << text;
            // The table starts with two columns, and only a successful call may add the third.
            EXPECT_EQ(q.cols(), ok ? 3 : 2);
            EXPECT_EQ(q.steps(), steps_before + (ok ? 1 : 0));
        } else if (pick == 4) {
            const std::string text = m.mutate("$1.234,50 %", "$%,. 0123456789\xE2\x82\xAC\xC2\xA3USDEUR-+e");
            double value = 0;
            for (const auto type : {ColumnNumberType::Currency, ColumnNumberType::Decimal, ColumnNumberType::Percentage,
                                    ColumnNumberType::Integer}) {
                // The status must be 0, 1 or 2, and the value is checked only when it is 0.
                const int32_t status = parse_typed_number(text, type, value);
                EXPECT_TRUE(status >= 0 && status <= 2);
                if (status == 0) {
                    EXPECT_TRUE(std::isfinite(value)) << text;
                }
            }
        } else if (pick == 5) {
            // Function arguments: random names, counts, flags and columns within the arrays' size.
            static const char* const functions[] = {"upper", "text.middle", "combine", "replace", "round", "mod",
                                                    "date.year", "list.sum", "list.count", "power", "start", "x"};
            // Gives -1 to 4, always within the eight entries of the arrays, so a bad count is
            // tested without reading past them.
            const int32_t count = static_cast<int32_t>(m.next() % 6) - 1;
            std::vector<int32_t> flags(8), columns(8);
            std::vector<std::string> literal_texts(8);
            std::vector<const char*> literals(8);
            for (int i = 0; i < 8; ++i) {
                flags[i] = static_cast<int32_t>(m.next() % 2);
                // Gives -1 to 2 on a table with columns 0 and 1, so there is a bad index on either
                // side.
                columns[i] = static_cast<int32_t>(m.next() % 4) - 1;
                literal_texts[i] = m.mutate("12.5e3", "0123456789.-e ,x");
                // One literal in five is null. The others point into literal_texts, which must not
                // be resized or changed before the call.
                literals[i] = m.next() % 5 ? literal_texts[i].c_str() : nullptr;
            }
            // The 12 must match the number of names in the list above; "x" is there as an unknown
            // function.
            const int32_t ok = kstv_query_add_function_column(q, "f", functions[m.next() % 12], flags.data(),
                                                              columns.data(), literals.data(), count);
            EXPECT_EQ(ok == 0, !q.error().empty());
            EXPECT_EQ(q.steps(), steps_before + (ok ? 1 : 0));
            if (ok) {
                Query copy;
                // Whatever was accepted must also replay from its spec to the same table, random
                // bytes in the literals included.
                EXPECT_EQ(kstv_query_apply_spec(copy, q.spec().c_str()), 1) << copy.error();
                EXPECT_EQ(copy.table(), q.table());
            }
        } else {
            const std::string spec = m.mutate("KSTVQSPEC\x1F" "1\n@{a}@{b}\n@{a}", "@{}ab\\\n\x1F");
            // Values may contain parameter markers, backslashes and line breaks, the characters
            // that could disturb the spec around them.
            std::vector<std::string> value_texts{m.mutate("@{b}x", "@{}ab\\\n"), m.mutate("1.50", "0123456789. @{}a")};
            const char* names[] = {"a", "b"};
            const char* values[] = {value_texts[0].c_str(), value_texts[1].c_str()};
            const int32_t numeric[] = {static_cast<int32_t>(m.next() % 2), static_cast<int32_t>(m.next() % 2)};
            const std::string filled = apply_spec_parameters(spec, names, values, numeric, 2);
            // Values are escaped as query fields: the filled text keeps the query's lines.
            EXPECT_EQ(std::count(filled.begin(), filled.end(), '\n'), std::count(spec.begin(), spec.end(), '\n'));
            // The result is not checked, as the mutated spec may be valid or not. The call only
            // has to leave a table that passes expect_sound.
            kstv_query_invoke_function(q, spec.c_str(), names, values, numeric, 2);
        }
        expect_sound(q);
        // Stops at the first failing input, since further iterations would only bury its message.
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("fuzz: %llu iterations\n", static_cast<unsigned long long>(iteration));
}

// A saved query with second tables, function literals and nested groups, for the query fuzz.
std::string seed_spec() {
    // The quoted field holds a comma and a doubled quote, so the source has to survive both CSV
    // quoting and the spec's own escaping.
    Query q("k,v,t\na,1,x;y\nb,2,\"q,\"\"\"\nA,3,\n");
    Query right("k,w\na,7\nb,8\n");
    kstv_query_merge(q, right, 0, 0, "left");
    kstv_query_append(q, right);
    const int32_t flags[] = {1, 0}, cols[] = {0, 0};
    // The first argument comes from column 0, so its literal is null. The second holds a backslash
    // and 0x1F, which must be escaped inside a step.
    const char* literals[] = {nullptr, "\\x\x1F"};
    kstv_query_add_function_column(q, "f", "combine", flags, cols, literals, 2);
    const int32_t keys[] = {0}, values[] = {1};
    const char* aggs[] = {"sum"};
    const char* names[] = {"s"};
    kstv_query_group_nested(q, keys, 1, "", values, aggs, names, 1, "rows");
    // Four calls make four steps: merge, append, function column and nested group. The fuzz test
    // checks that number before it mutates the text.
    return q.spec();
}

TEST(Hostile, FuzzSpecsStepListsAndDateReaders) {
    const std::string seed = seed_spec();
    {
        // The unmodified seed must replay first. If it did not, nearly every mutation would be
        // rejected early and the run would test little.
        Query check;
        ASSERT_EQ(kstv_query_apply_spec(check, seed.c_str()), 1) << check.error();
        ASSERT_EQ(check.steps(), 4);
    }
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(fuzz_seconds());
    Mutator m(8675309);
    const std::string spec_alphabet = std::string("\x1F\n\\unr,-0123456789abk") + "2147483647";
    uint64_t iteration = 0;
    while (std::chrono::steady_clock::now() < stop) {
        ++iteration;
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        switch (m.next() % 4) {
            case 0: {
                const std::string spec = m.mutate(seed, spec_alphabet);
                Query q("x\n1\n");
                // The spec covers source and steps, so comparing it shows more than the table
                // alone would.
                const std::string before = q.spec();
                const int32_t ok = kstv_query_apply_spec(q, spec.c_str());
                EXPECT_EQ(ok == 0, !q.error().empty());
                // rfind with position 0 tests for a prefix. That prefix marks a spec that could
                // not be read; any other failure comes from the replay, after the old table has
                // been given up, and must leave no columns.
                if (!ok && q.error().rfind("apply_spec:", 0) == 0) {
                    EXPECT_EQ(q.spec(), before);  // a spec that does not parse changes nothing
                    EXPECT_EQ(q.table(), "x|1");
                } else if (!ok) {
                    EXPECT_EQ(q.cols(), 0);
                }
                expect_sound(q);
                break;
            }
            case 1: {
                const std::string field = m.mutate("a\\b\\n\\u\\", "\\nru\x1Fx");
                const std::string once = unescape_spec_field(field);
                // Starts from unescaped text, because a random field may spell the same content in
                // more than one way. Escaping that content and reading it back must give it
                // unchanged.
                EXPECT_EQ(unescape_spec_field(escape_spec_field(once)), once);
                const std::string list = m.mutate("3,,5,-2147483648,2147483647", "0123456789,- +x");
                if (const auto parsed = parse_step_int_list(list)) {
                    // The lists are compared, not the texts, so the joined form may differ from
                    // the input as long as it reads back the same.
                    const auto again = parse_step_int_list(join_int_list(*parsed));
                    ASSERT_TRUE(again);
                    EXPECT_EQ(*again, *parsed);
                }
                break;
            }
            case 2: {
                const std::string text = m.mutate("2024-02-29T23:59:59.5Z", "0123456789-./: Tt.Zz");
                // Both day orders are tried on the same text. A text may be refused, but an
                // accepted one must have its parts in range.
                for (bool day_first : {false, true}) {
                    const DateTimeParts d = query_parse_date(text, day_first);
                    if (d.ok) {
                        EXPECT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.year >= 1) << text;
                        EXPECT_TRUE(d.hour <= 23 && d.minute <= 59 && d.second <= 59) << text;
                    }
                }
                int32_t h = 0, mi = 0, s = 0;
                if (query_parse_time(m.mutate("23:59:59.99", "0123456789:. "), h, mi, s)) {
                    EXPECT_TRUE(h >= 0 && h <= 23 && mi <= 59 && s <= 59);
                }
                double days = 0;
                // Only an accepted duration is checked, and it must be a finite number of days.
                if (parse_duration_text(m.mutate("-12.23:59:59", "0123456789:.-+ "), days)) {
                    EXPECT_TRUE(std::isfinite(days));
                }
                break;
            }
            default: {
                // A crafted step of a combining or packed kind replays or fails with a message.
                static const char* const kinds[] = {"17", "20", "31", "1020"};
                const std::string U = "\x1F";
                // Joins the step's fields with 0x1F and mutates most of them separately, so the
                // line usually keeps its shape while single fields go wrong.
                std::string line = std::string(kinds[m.next() % 4]) + U + m.mutate("0", "0123456789-") + U + "0" + U +
                                   m.mutate("3", "0123") + U + m.mutate("1,0,1,1", "0123456789,-") + U +
                                   m.mutate("sum", "sumcount\\u") + U + m.mutate("upper", "upercombine") + U +
                                   m.mutate("sum", "\\u\x1F") + U + m.mutate("1t", "01\x1Ft") + U + "44" + U + "1" + U +
                                   m.mutate("k,w\\na,1\\n", "k,w\\n\"a1");
                // The line breaks inside the source table are written as a backslash and n, which
                // keeps the source on one line of the spec. The crafted step follows as the only
                // step.
                const std::string spec = "KSTVQSPEC\nSRC" + U + "1" + U + "0" + U + "1" + U + "k,v\\na,1\\nb,2\\n\n" + line + "\n";
                Query q;
                const int32_t ok = kstv_query_apply_spec(q, spec.c_str());
                EXPECT_EQ(ok == 0, !q.error().empty()) << line;
                // Runs after failures too, so a step that fails during the replay must still leave
                // a table that can be read.
                expect_sound(q);
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("fuzz: %llu iterations\n", static_cast<unsigned long long>(iteration));
}

}  // namespace
}  // namespace kestova::query::testing
