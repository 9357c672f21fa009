// The parser of the M-like language. Runs of binary operators and of prefix operators, and
// chains of "else if", are read in loops, so no input of 64 KiB can exhaust the stack; every
// other way of nesting (primaries, let values and bodies, if conditions and branches) counts
// against one limit of 256 levels.
#include "mlang.hpp"

#include "expression_lexer.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"

namespace kestova::query {
namespace {

// Sets the kind and nothing else; the caller fills in whichever other fields that kind uses.
std::unique_ptr<MlangNode> make_node(MlangNodeKind kind) {
    auto node = std::make_unique<MlangNode>();
    node->kind = kind;
    return node;
}

// children[0] is the left operand and children[1] the right. op is 0 where the kind alone names
// the operation; only Arith and Compare pass a character.
std::unique_ptr<MlangNode> binary(MlangNodeKind kind, char op, std::unique_ptr<MlangNode> left,
                                  std::unique_ptr<MlangNode> right) {
    auto node = make_node(kind);
    node->op = op;
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    return node;
}

// Names must be lower case, because the lookup is given a lowered name and compares exactly.
// Several spellings may share one function, as "avg" and "average" do. The two numbers are the
// fewest and the most arguments: round takes 1 or 2.
constexpr struct {
    const char* name;
    MlangFunctionInfo info;
} kMlangFunctions[] = {
    {"upper", {MlangFunction::Upper, 1, 1}},     {"lower", {MlangFunction::Lower, 1, 1}},
    {"len", {MlangFunction::Len, 1, 1}},         {"length", {MlangFunction::Len, 1, 1}},
    {"trim", {MlangFunction::Trim, 1, 1}},       {"round", {MlangFunction::Round, 1, 2}},
    {"abs", {MlangFunction::Abs, 1, 1}},         {"number", {MlangFunction::Number, 1, 1}},
    {"tonumber", {MlangFunction::Number, 1, 1}}, {"text", {MlangFunction::Text, 1, 1}},
    {"totext", {MlangFunction::Text, 1, 1}},     {"if", {MlangFunction::If, 3, 3}},
    {"sum", {MlangFunction::Sum, 1, 1}},         {"min", {MlangFunction::Min, 1, 1}},
    {"max", {MlangFunction::Max, 1, 1}},         {"count", {MlangFunction::Count, 1, 1}},
    {"average", {MlangFunction::Average, 1, 1}}, {"avg", {MlangFunction::Average, 1, 1}},
};

// Decides where names and keywords end, so read_name and match_keyword agree on word boundaries.
bool identifier_byte(char c) { return c == '_' || is_alnum(static_cast<unsigned char>(c)); }

// Holds one nesting level for as long as it lives, so every early return of a parse method gives
// the level back. The limit must be checked before it is built, since it only counts.
class MlangDepthGuard {
public:
    explicit MlangDepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
    ~MlangDepthGuard() { --depth_; }

private:
    int32_t& depth_;
};

}  // namespace

// The pointer leads into the static table, so the caller neither owns nor frees it. Null means the
// name is no function.
const MlangFunctionInfo* lookup_mlang_function(std::string_view lowered_name) {
    for (const auto& f : kMlangFunctions)
        if (lowered_name == f.name) return &f.info;
    return nullptr;
}

// Keeps the first message only, so a detailed error from deep inside is not replaced while the
// callers unwind. Returning false lets a caller report and leave in one statement.
bool MlangParser::fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
}

void MlangParser::skip_space() {
    while (pos_ < text_.size() && is_space(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

// Moves pos_ past white space as a side effect, so a following ++pos_ consumes exactly the
// character returned. The 0 stands for the end, but a zero byte in the text gives the same value.
char MlangParser::peek() {
    skip_space();
    return pos_ < text_.size() ? text_[pos_] : 0;
}

// The keyword must be passed in lower case; the text may use any case. The byte after it must not
// continue a name, so "not" does not match the start of "note". Nothing but white space is
// consumed.
bool MlangParser::match_keyword(std::string_view keyword) {
    skip_space();
    if (text_.size() - pos_ < keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (lower_byte(text_[pos_ + i]) != keyword[i]) return false;
    const size_t after = pos_ + keyword.size();
    return after >= text_.size() || !identifier_byte(text_[after]);
}

// Only valid right after match_keyword has accepted the same keyword, as it advances by the length
// without looking at the text.
void MlangParser::consume_keyword(std::string_view keyword) {
    skip_space();
    pos_ += keyword.size();
}

// Leaves out untouched when no name starts here. A digit may follow the first character but not be
// it.
bool MlangParser::read_name(std::string& out) {
    skip_space();
    if (pos_ >= text_.size() || !(text_[pos_] == '_' || is_alpha(static_cast<unsigned char>(text_[pos_]))))
        return false;
    const size_t start = pos_;
    while (pos_ < text_.size() && identifier_byte(text_[pos_])) ++pos_;
    out.assign(text_.substr(start, pos_ - start));
    return true;
}

// For sub-expressions of let and if, which recurse without passing through parse_postfix first and
// so must count their own level.
bool MlangParser::parse_nested(std::unique_ptr<MlangNode>& out) {
    if (depth_ >= kMaxDepth) return fail("nesting too deep");
    MlangDepthGuard guard(depth_);
    return parse(out);
}

// Reads one whole expression and stops at the first thing that cannot continue it; the caller
// checks what comes next. let and if are recognised only at the start, so as an operand they need
// parentheses: 1 + (let x = 2 in x). On failure out may hold a partial tree and must not be used.
bool MlangParser::parse(std::unique_ptr<MlangNode>& out) {
    if (match_keyword("let")) return parse_let(out);
    if (match_keyword("if")) return parse_if(out);
    return parse_or(out);
}

// The node has one name per binding and one child more than names: the values in order, then the
// body.
bool MlangParser::parse_let(std::unique_ptr<MlangNode>& out) {
    consume_keyword("let");
    auto node = make_node(MlangNodeKind::Let);
    const size_t scope_start = scope_.size();
    // The names of this let leave the scope on every way out.
    struct ScopeReset {
        std::vector<std::string>& scope;
        size_t size;
        ~ScopeReset() { scope.resize(size); }
    } reset{scope_, scope_start};
    for (;;) {
        std::string name;
        if (!read_name(name)) return fail("let: expected binding name");
        if (peek() != '=') return fail("let: expected '=' after name");
        ++pos_;
        std::unique_ptr<MlangNode> value;
        if (!parse_nested(value)) return false;
        node->children.push_back(std::move(value));
        node->names.push_back(name);
        // Added only after its value is parsed, so a binding sees the earlier ones but not itself.
        // In "let x = 1, x = x + 1 in x" the second value refers to the first x, the body to the
        // second.
        scope_.push_back(std::move(name));
        if (peek() == ',') {
            ++pos_;
            continue;
        }
        break;
    }
    if (!match_keyword("in")) return fail("let: expected 'in'");
    consume_keyword("in");
    std::unique_ptr<MlangNode> body;
    if (!parse_nested(body)) return false;
    node->children.push_back(std::move(body));
    out = std::move(node);
    return true;
}

// Only the conditions and branches recurse, one after another, so a long "else if" chain takes no
// extra nesting levels. The else branch is mandatory.
bool MlangParser::parse_if(std::unique_ptr<MlangNode>& out) {
    // "if a then b else if c then d else e" is read as one chain of (condition, branch) pairs.
    std::vector<std::pair<std::unique_ptr<MlangNode>, std::unique_ptr<MlangNode>>> arms;
    std::unique_ptr<MlangNode> otherwise;
    consume_keyword("if");
    for (;;) {
        std::unique_ptr<MlangNode> condition, branch;
        if (!parse_nested(condition)) return false;
        if (!match_keyword("then")) return fail("if: expected 'then'");
        consume_keyword("then");
        if (!parse_nested(branch)) return false;
        arms.emplace_back(std::move(condition), std::move(branch));
        if (!match_keyword("else")) return fail("if: expected 'else'");
        consume_keyword("else");
        // Taking this "if" here instead of leaving it to parse_nested is what keeps the chain in
        // the loop.
        if (!match_keyword("if")) break;
        consume_keyword("if");
    }
    if (!parse_nested(otherwise)) return false;
    // Folds from the last pair outwards, each node becoming the else branch of the one before. For
    // "if a then b else if c then d else e" it builds If(c, d, e) first, then If(a, b, If(c, d,
    // e)).
    for (size_t i = arms.size(); i-- > 0;) {
        auto node = make_node(MlangNodeKind::If);
        node->children.push_back(std::move(arms[i].first));
        node->children.push_back(std::move(arms[i].second));
        node->children.push_back(std::move(otherwise));
        otherwise = std::move(node);
    }
    out = std::move(otherwise);
    return true;
}

// Loosest of the binary operators: "a or b and c" becomes Or(a, And(b, c)). Equal operators group
// to the left, as out is wrapped again on each turn.
bool MlangParser::parse_or(std::unique_ptr<MlangNode>& out) {
    if (!parse_and(out)) return false;
    while (match_keyword("or")) {
        consume_keyword("or");
        std::unique_ptr<MlangNode> right;
        if (!parse_and(right)) return false;
        out = binary(MlangNodeKind::Or, 0, std::move(out), std::move(right));
    }
    return true;
}

bool MlangParser::parse_and(std::unique_ptr<MlangNode>& out) {
    if (!parse_compare(out)) return false;
    while (match_keyword("and")) {
        consume_keyword("and");
        std::unique_ptr<MlangNode> right;
        if (!parse_compare(right)) return false;
        out = binary(MlangNodeKind::And, 0, std::move(out), std::move(right));
    }
    return true;
}

// Takes at most one comparison, so in "a = b = c" the second '=' is left for the caller.
// Two-character operators are stored as one: '!' for "<>", 'l' for "<=" and 'g' for ">=".
bool MlangParser::parse_compare(std::unique_ptr<MlangNode>& out) {
    if (!parse_concat(out)) return false;
    char op = 0;
    const char c = peek();
    if (c == '=') {
        ++pos_;
        op = '=';
    } else if (c == '<') {
        ++pos_;
        const char next = peek();
        if (next == '>') ++pos_, op = '!';
        else if (next == '=') ++pos_, op = 'l';
        else op = '<';
    } else if (c == '>') {
        ++pos_;
        if (peek() == '=') ++pos_, op = 'g';
        else op = '>';
    } else {
        // No comparison follows, so the operand already in out is the whole result.
        return true;
    }
    std::unique_ptr<MlangNode> right;
    if (!parse_concat(right)) return false;
    out = binary(MlangNodeKind::Compare, op, std::move(out), std::move(right));
    return true;
}

// Binds looser than + and -, tighter than comparisons: "a" & 1 + 2 joins "a" with the sum.
bool MlangParser::parse_concat(std::unique_ptr<MlangNode>& out) {
    if (!parse_additive(out)) return false;
    while (peek() == '&') {
        ++pos_;
        std::unique_ptr<MlangNode> right;
        if (!parse_additive(right)) return false;
        out = binary(MlangNodeKind::Concat, 0, std::move(out), std::move(right));
    }
    return true;
}

bool MlangParser::parse_additive(std::unique_ptr<MlangNode>& out) {
    if (!parse_multiplicative(out)) return false;
    // c is kept from before the right operand is read and becomes the node's op. Grouping to the
    // left matters here: 10 - 4 - 3 is (10 - 4) - 3 = 3, not 9.
    for (char c = peek(); c == '+' || c == '-'; c = peek()) {
        ++pos_;
        std::unique_ptr<MlangNode> right;
        if (!parse_multiplicative(right)) return false;
        out = binary(MlangNodeKind::Arith, c, std::move(out), std::move(right));
    }
    return true;
}

bool MlangParser::parse_multiplicative(std::unique_ptr<MlangNode>& out) {
    if (!parse_prefix(out)) return false;
    for (char c = peek(); c == '*' || c == '/'; c = peek()) {
        ++pos_;
        std::unique_ptr<MlangNode> right;
        if (!parse_prefix(right)) return false;
        out = binary(MlangNodeKind::Arith, c, std::move(out), std::move(right));
    }
    return true;
}

// Prefixes bind tighter than every binary operator: "-2 * 3" is (-2) * 3, and "not a = b" compares
// Not(a) with b.
bool MlangParser::parse_prefix(std::unique_ptr<MlangNode>& out) {
    // not, - and + in any run; '+' builds nothing.
    std::vector<MlangNodeKind> prefixes;
    for (;;) {
        if (match_keyword("not")) {
            consume_keyword("not");
            prefixes.push_back(MlangNodeKind::Not);
            continue;
        }
        const char c = peek();
        if (c == '-') prefixes.push_back(MlangNodeKind::Negate);
        else if (c != '+') break;
        ++pos_;
    }
    if (!parse_postfix(out)) return false;
    // The prefix nearest the operand is applied first, hence the reverse order: "- not x" gives
    // Negate(Not(x)).
    for (size_t i = prefixes.size(); i-- > 0;) {
        auto node = make_node(prefixes[i]);
        node->children.push_back(std::move(out));
        out = std::move(node);
    }
    return true;
}

// Every primary passes through here, so each level of parentheses, lists, records, call arguments
// and each bodies is counted once. That is why those methods call parse directly and not
// parse_nested.
bool MlangParser::parse_postfix(std::unique_ptr<MlangNode>& out) {
    if (depth_ >= kMaxDepth) return fail("nesting too deep");
    MlangDepthGuard guard(depth_);
    if (!parse_primary(out)) return false;
    // Postfix forms follow directly, without white space.
    while (pos_ < text_.size() && (text_[pos_] == '{' || text_[pos_] == '[')) {
        if (text_[pos_] == '{') {
            ++pos_;
            std::unique_ptr<MlangNode> index;
            // Runs while the guard above is still held, so nested indexes count against the limit
            // too.
            if (!parse(index)) return false;
            if (peek() != '}') return fail("expected '}' to close list index");
            ++pos_;
            out = binary(MlangNodeKind::Index, 0, std::move(out), std::move(index));
        } else {
            ++pos_;
            std::string name;
            if (!read_name(name)) return fail("expected field name after '['");
            if (peek() != ']') return fail("expected ']' after field name");
            ++pos_;
            auto node = make_node(MlangNodeKind::Field);
            node->text = std::move(name);
            node->children.push_back(std::move(out));
            out = std::move(node);
        }
    }
    return true;
}

// Picks the form from the first character alone.
bool MlangParser::parse_primary(std::unique_ptr<MlangNode>& out) {
    const char c = peek();
    // Tests the position and not c, because a zero byte within the text also reads as 0 and should
    // be reported as an unexpected character.
    if (pos_ >= text_.size()) return fail("unexpected end of expression");
    if (c == '"') {
        auto node = make_node(MlangNodeKind::Text);
        if (!read_string_literal(text_, pos_, node->text)) return fail("unterminated string literal");
        out = std::move(node);
        return true;
    }
    // Parentheses leave no node of their own; the grouping survives in the shape of the tree.
    if (c == '(') {
        ++pos_;
        if (!parse(out)) return false;
        if (peek() != ')') return fail("expected ')'");
        ++pos_;
        return true;
    }
    if (c == '[') return parse_bracket(out);
    if (c == '{') return parse_list(out);
    if (c == '.' || is_digit(static_cast<unsigned char>(c))) {
        auto node = make_node(MlangNodeKind::Number);
        node->number = read_number_literal(text_, pos_);
        out = std::move(node);
        return true;
    }
    if (c == '_' || is_alpha(static_cast<unsigned char>(c))) return parse_identifier(out);
    return fail(std::string("unexpected character '") + c + "'");
}

// Looks ahead without moving pos_, so whichever reader is chosen starts at the '['. "[a = 1]" is a
// record, "[Amount]" a column. A '[' that directly follows a primary is a field access and is
// handled in parse_postfix.
bool MlangParser::parse_bracket(std::unique_ptr<MlangNode>& out) {
    // A '=' before the closing bracket (outside inner brackets) makes a record.
    int32_t level = 0;
    bool record = false;
    for (size_t i = pos_ + 1; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '(' || c == '[' || c == '{') {
            ++level;
        } else if (c == ')' || c == ']' || c == '}') {
            // An unmatched closing bracket at level 0 ends this bracket, so a '=' further on has
            // no say.
            if (level == 0) break;
            --level;
        } else if (c == '=' && level == 0) {
            record = true;
            break;
        }
    }
    if (record) return parse_record(out);
    std::string name;
    if (!read_column_name(text_, pos_, name)) return fail("unterminated [column]");
    // The header is resolved while parsing, so the node carries the column's index and not its
    // name, and an unknown column fails before anything is evaluated.
    const int32_t column = find_header(headers_, name);
    if (column < 0) return fail("unknown column [" + name + "]");
    auto node = make_node(MlangNodeKind::Column);
    node->index = column;
    out = std::move(node);
    return true;
}

// Expects pos_ on the '['. names[i] belongs to children[i], and at least one field is required.
// Fields do not enter scope_, so one value cannot name another field.
bool MlangParser::parse_record(std::unique_ptr<MlangNode>& out) {
    ++pos_;  // '['
    auto node = make_node(MlangNodeKind::Record);
    for (;;) {
        std::string name;
        if (!read_name(name)) return fail("record: expected field name");
        if (peek() != '=') return fail("record: expected '=' after field name");
        ++pos_;
        std::unique_ptr<MlangNode> value;
        // The '=' after the name is already consumed, so a further one is a comparison: [a = b =
        // c] sets a to the result of b = c.
        if (!parse(value)) return false;
        node->names.push_back(std::move(name));
        node->children.push_back(std::move(value));
        if (peek() == ',') {
            ++pos_;
            continue;
        }
        break;
    }
    if (peek() != ']') return fail("record: expected ']'");
    ++pos_;
    out = std::move(node);
    return true;
}

// Expects pos_ on the '{'. "{}" gives a List without children, while a comma must be followed by
// another item.
bool MlangParser::parse_list(std::unique_ptr<MlangNode>& out) {
    ++pos_;  // '{'
    auto node = make_node(MlangNodeKind::List);
    if (peek() != '}') {
        for (;;) {
            std::unique_ptr<MlangNode> item;
            if (!parse(item)) return false;
            node->children.push_back(std::move(item));
            if (peek() != ',') break;
            ++pos_;
        }
    }
    if (peek() != '}') return fail("list: expected '}'");
    ++pos_;
    out = std::move(node);
    return true;
}

// The order of the tests decides what a name means: each, true and false come first, then a name
// before '(' is a function, and only then are let names searched. A let name that matches one of
// the earlier cases is therefore not reached.
bool MlangParser::parse_identifier(std::unique_ptr<MlangNode>& out) {
    std::string name;
    // The result can be ignored, as parse_primary has already seen a character that starts a name.
    read_name(name);
    const std::string lowered = to_lower(name);
    if (lowered == "each") {
        auto node = make_node(MlangNodeKind::Each);
        std::unique_ptr<MlangNode> body;
        // The body is a full expression and reaches as far as it can: "each x + 1" is Each(x + 1),
        // not Each(x) + 1.
        if (!parse(body)) return false;
        node->children.push_back(std::move(body));
        out = std::move(node);
        return true;
    }
    if (lowered == "true" || lowered == "false") {
        auto node = make_node(MlangNodeKind::Number);
        // There is no separate logical kind; the tree cannot tell true from a literal 1.
        node->number = lowered == "true" ? 1 : 0;
        out = std::move(node);
        return true;
    }
    if (peek() == '(') {
        const MlangFunctionInfo* info = lookup_mlang_function(lowered);
        if (!info) return fail("unknown function '" + name + "'");
        ++pos_;
        auto node = make_node(MlangNodeKind::Call);
        node->function = info->function;
        if (peek() != ')') {
            for (;;) {
                std::unique_ptr<MlangNode> arg;
                if (!parse(arg)) return false;
                node->children.push_back(std::move(arg));
                if (peek() != ',') break;
                ++pos_;
            }
        }
        if (peek() != ')') return fail("expected ')' after arguments");
        ++pos_;
        // Counted after all arguments are read, so an error inside an argument is reported before
        // a wrong count. round(1, 2, 3) has 3 arguments against a maximum of 2 and fails.
        const auto count = static_cast<int32_t>(node->children.size());
        if (count < info->min_args || count > info->max_args)
            return fail("'" + name + "' called with wrong number of arguments");
        out = std::move(node);
        return true;
    }
    // Searches from the innermost binding outwards, so an inner let hides an outer one of the same
    // name. Unlike functions and keywords, these names are compared with their case.
    for (size_t i = scope_.size(); i-- > 0;) {
        if (scope_[i] == name) {
            auto node = make_node(MlangNodeKind::Variable);
            // A position counted from the outermost binding in scope, not a distance from the use.
            node->index = static_cast<int32_t>(i);
            out = std::move(node);
            return true;
        }
    }
    return fail("unknown identifier '" + name + "'");
}

}  // namespace kestova::query
