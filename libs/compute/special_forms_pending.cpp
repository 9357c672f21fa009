// Stand-ins for LET, LAMBDA, GROUPBY and PIVOTBY until their own files replace this one. In
// analysis mode they record their arguments' references like any call; evaluated, they fail.
#include "engine.hpp"

namespace kestova::compute::internal {

namespace {

Value not_available(Engine& e, const std::string& name, const Args& args) {
    if (!e.cell_getter) {
        for (const TokenVector& a : args) e.record_refs(a);
        return Value();
    }
    e.fail(name + " is not available");
    return Value::error("#NAME?");
}

}  // namespace

Value eval_let(Engine& e, const Args& args) { return not_available(e, "LET", args); }

Value define_lambda(Engine& e, const Args& args) { return not_available(e, "LAMBDA", args); }

Value call_named_lambda(Engine& e, const Value&, const Args& args) {
    return not_available(e, "LAMBDA", args);
}

Value eval_groupby(Engine& e, const std::string& name, const Args& args) {
    return not_available(e, name, args);
}

Value apply_lambda_calls(Engine& e, Value v) {
    while (v.is_lambda() && e.cur().kind == TokKind::LParen) {
        e.advance();
        const Args args = e.split_args();
        v = call_named_lambda(e, v, args);
    }
    return v;
}

}  // namespace kestova::compute::internal
