// LET and LAMBDA: scopes of bound names, lambda values and their calls.
#include <memory>
#include <utility>

#include "engine.hpp"

namespace kestova::compute::internal {

namespace {

// Installs a scope on an Engine and puts the previous one back on every way out.
class ScopeGuard {
public:
    // Callers pass copy_of_scope(e.scope), which is evaluated before this constructor runs, so the
    // copy is made while e.scope is still intact. Only then is the old scope moved aside and the
    // new one installed.
    ScopeGuard(Engine& e, std::shared_ptr<Scope> installed) : e_(e), previous_(std::move(e.scope)) {
        e_.scope = std::move(installed);
    }
    ~ScopeGuard() { e_.scope = std::move(previous_); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Engine& e_;
    std::shared_ptr<Scope> previous_;
};

// A private copy of the visible scope, or an empty one.
std::shared_ptr<Scope> copy_of_scope(const std::shared_ptr<Scope>& visible) {
    // Copying rather than sharing keeps names bound inside a LET or a lambda body from showing up
    // in the enclosing scope.
    return visible ? std::make_shared<Scope>(*visible) : std::make_shared<Scope>();
}

bool is_identifier(const TokenVector& arg) { return arg.size() == 1 && arg[0].kind == TokKind::Name; }

// "[name]": letters, digits, "_" and "." inside, not starting with a digit.
bool optional_parameter(const TokenVector& arg, std::string& name, bool& well_formed) {
    // The result says only whether the token has the bracketed shape; whether the name inside is
    // acceptable comes back in well_formed, so the caller can report a bad name as its own error.
    if (arg.size() != 1 || arg[0].kind != TokKind::StructRef) return false;
    const std::string& t = arg[0].text;
    // Turning away "[]" here guarantees that name[0] below exists.
    if (t.size() <= 2 || t.front() != '[' || t.back() != ']') return false;
    name = to_upper(t.substr(1, t.size() - 2));
    well_formed = !is_ascii_digit(static_cast<unsigned char>(name[0]));
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '_' && c != '.') well_formed = false;
    }
    return true;
}

// Evaluates call arguments in order; false with the first error in `err`.
bool eval_call_args(Engine& e, const Args& args, std::vector<Value>& values, Value& err) {
    values.reserve(args.size());
    for (const TokenVector& a : args) {
        Value v = e.eval_arg(a);
        if (v.is_error()) {
            err = std::move(v);
            return false;
        }
        values.push_back(std::move(v));
    }
    return true;
}

}  // namespace

Value eval_let(Engine& e, const Args& args) {
    const size_t n = args.size();
    // Pairs plus one calculation make an odd count, at least 3.
    if (n < 3 || n % 2 == 0) {
        e.fail("LET needs name/value pairs then a calc");
        return Value::error("#ERROR!");
    }
    ScopeGuard guard(e, copy_of_scope(e.scope));
    if (!e.cell_getter) {
        // Analysis: the values and the calculation are recorded; a bound name is no reference.
        for (size_t i = 0; i + 1 < n; i += 2) {
            // Recorded before its name is bound, so a value sees the names of earlier pairs but
            // not its own, just as in the evaluation loop below.
            e.record_refs(args[i + 1]);
            if (is_identifier(args[i])) (*e.scope)[args[i][0].text] = Value();
        }
        e.record_refs(args[n - 1]);
        return Value();
    }
    for (size_t i = 0; i + 1 < n; i += 2) {
        if (!is_identifier(args[i])) {
            e.fail("LET name must be a bare identifier");
            return Value::error("#ERROR!");
        }
        // Pairs are evaluated left to right, each seeing the ones before: LET(a, 2, b, a*3, a+b)
        // binds a = 2, then b = 6, and returns 8. The first error value ends the LET, and the
        // calculation is not evaluated.
        Value v = e.eval_arg(args[i + 1]);
        if (v.is_error()) return v;
        (*e.scope)[args[i][0].text] = std::move(v);
    }
    return e.eval_arg(args[n - 1]);
}

Value define_lambda(Engine& e, const Args& args) {
    if (args.empty()) {
        e.fail("LAMBDA needs a body");
        return Value::error("#ERROR!");
    }
    auto fn = std::make_shared<LambdaData>();
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        std::string name;
        bool well_formed = false;
        if (optional_parameter(args[i], name, well_formed)) {
            if (!well_formed) {
                e.fail("LAMBDA optional parameter must be [identifier]");
                return Value::error("#ERROR!");
            }
            fn->params.push_back(std::move(name));
            ++fn->optional_count;
            continue;
        }
        if (!is_identifier(args[i])) {
            e.fail("LAMBDA parameter must be a bare identifier");
            return Value::error("#ERROR!");
        }
        // call_lambda matches arguments by position and takes the leading parameters as the
        // required ones, so a required parameter after an optional one would break its count.
        if (fn->optional_count > 0) {
            e.fail("LAMBDA optional parameters must come last");
            return Value::error("#ERROR!");
        }
        fn->params.push_back(args[i][0].text);
    }
    fn->body = args.back();
    // The lambda keeps a snapshot of the names visible at its definition, so it still works after
    // the enclosing LET has ended and its scope has been put back.
    fn->captured_scope = e.scope ? std::make_shared<const Scope>(*e.scope) : std::make_shared<const Scope>();
    if (!e.cell_getter) {
        ScopeGuard guard(e, copy_of_scope(e.scope));
        // Binds the parameters to empty values for the analysis only, so that their uses in the
        // body are not recorded as references. The guard then restores the scope.
        for (const std::string& p : fn->params) (*e.scope)[p] = Value();
        e.record_refs(fn->body);
    }
    return Value::lambda(std::move(fn));
}

Value call_lambda(Engine& e, const LambdaData& fn, const std::vector<Value>& args) {
    const size_t p = fn.params.size();
    // Three parameters of which one is optional accept two or three arguments.
    const size_t required = p - static_cast<size_t>(fn.optional_count);
    if (args.size() < required || args.size() > p) return Value::error("#VALUE!");
    // Each call raises the child's depth by one, so a lambda that recurses without end stops here
    // with an error value instead of exhausting the stack.
    if (e.depth > kMaxDepth) return Value::error("#NUM!");
    // Every call gets its own copy of the captured scope, so nested calls of the same lambda do
    // not overwrite each other's parameters. The loop below runs after the copy, which lets a
    // parameter hide a captured name.
    auto scope = fn.captured_scope ? std::make_shared<Scope>(*fn.captured_scope) : std::make_shared<Scope>();
    for (size_t i = 0; i < p; ++i) (*scope)[fn.params[i]] = i < args.size() ? args[i] : Value::omitted();
    // The body runs on a separate Engine, so the caller's position in its own tokens is not
    // disturbed.
    Engine child;
    child.inherit_context(e);
    child.depth = e.depth + 1;
    child.scope = std::move(scope);
    child.tokens = &fn.body;  // parsed in place: cur() is End one past the last token
    Value v = child.parse_comparison();
    // parse_comparison stops after one complete expression; anything left over means the body is
    // malformed, and ok turns false.
    if (child.cur().kind != TokKind::End) child.fail("trailing tokens in LAMBDA body");
    if (!child.ok) return Value::error("#ERROR!");
    return dense_value(std::move(v));
}

Value call_named_lambda(Engine& e, const Value& lambda, const Args& args) {
    if (!e.cell_getter) {
        // During analysis the lambda is not called; its arguments are only scanned for references.
        for (const TokenVector& a : args) e.record_refs(a);
        return Value();
    }
    if (!lambda.fn) return Value::error("#VALUE!");
    const std::shared_ptr<const LambdaData> fn = lambda.fn;  // the scope may be replaced meanwhile
    std::vector<Value> values;
    Value err;
    if (!eval_call_args(e, args, values, err)) return err;
    return call_lambda(e, *fn, values);
}

Value apply_lambda_calls(Engine& e, Value v) {
    // Loops because a call may return another lambda: LAMBDA(x, LAMBDA(y, x+y))(1)(2) first yields
    // a lambda that has captured x = 1, then 3.
    while (v.is_lambda() && e.cur().kind == TokKind::LParen) {
        e.advance();
        const Args args = e.split_args();
        if (!e.cell_getter) {
            for (const TokenVector& a : args) e.record_refs(a);
            return Value();
        }
        v = call_named_lambda(e, v, args);
    }
    return v;
}

}  // namespace kestova::compute::internal
