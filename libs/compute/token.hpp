// One formula token, as the tokenizer produces it and the parser reads it.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::compute::internal {

enum TokKind : int32_t {
    Number = 0,     // number literal, value in Tok::number
    String = 1,     // string literal, contents with doubled quotes made single
    Ref = 2,        // cell reference: upper-case letters and row digits, anchors dropped
    Op = 3,         // + - * / ^ & % = < > <= <> >=
    LParen = 4,
    RParen = 5,
    Comma = 6,
    Colon = 7,
    Name = 8,       // name or function name, upper-cased; Tok::sheet set for Sheet1!name
    StructRef = 9,  // Table[...] or [...] as written
    LBrace = 10,
    RBrace = 11,
    Semicolon = 12,
    End = 13,       // always the last token
    Error = 14,     // an error literal such as #N/A; its code upper-cased in Tok::text
    Spill = 15,     // "#" right after a cell reference: the whole spill anchored there (A1#)
};

struct Tok {
    TokKind kind = End;
    double number = 0.0;
    std::string text;
    std::string sheet;  // sheet of a sheet-qualified Ref or Name, else empty
};

const char* tok_kind_name(TokKind kind);

}  // namespace kestova::compute::internal
