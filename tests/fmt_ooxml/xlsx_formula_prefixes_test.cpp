// Formulas between the file's stored form (_xlfn. and _xlfn._xlws. on newer functions, _xlpm. on
// LET and LAMBDA parameters, _xlfn.ANCHORARRAY for spills) and the form the spreadsheet writes.
#include <gtest/gtest.h>

#include <string>

#include "xlsx_formula_prefixes.hpp"

using namespace kestova::ooxml;

namespace {

std::string from_file(const std::string& stored) {
    std::string out = "(unchanged)";
    formula_from_file(stored, out);
    return out;
}

std::string to_file(const std::string& formula) {
    std::string out = "(unchanged)";
    formula_to_file(formula, out);
    return out;
}

}  // namespace

// Each pair reads one way and writes back the other, so a file's formulas survive a save.
TEST(FormulaPrefixes, ReadAndWrittenBack) {
    const struct {
        const char* stored;
        const char* readable;
    } cases[] = {
        {"_xlfn.CONCAT(\"a\",\"b\")", "CONCAT(\"a\",\"b\")"},
        {"_xlfn.XLOOKUP(\"y\",Data!A2:A4,Data!C2:C4)", "XLOOKUP(\"y\",Data!A2:A4,Data!C2:C4)"},
        {"_xlfn.STDEV.S(1,2,3)+_xlfn.NORM.DIST(1,0,1,TRUE)", "STDEV.S(1,2,3)+NORM.DIST(1,0,1,TRUE)"},
        {"_xlfn._xlws.SORT(_xlfn._xlws.FILTER(A1:A9,B1:B9>0))", "SORT(FILTER(A1:A9,B1:B9>0))"},
        {"_xlfn.FORECAST.LINEAR(4,B1:B3,A1:A3)", "FORECAST.LINEAR(4,B1:B3,A1:A3)"},
        {"SUM(_xlfn.ANCHORARRAY(A1))", "SUM(A1#)"},
        {"_xlfn.ANCHORARRAY(Sheet2!$B$3)+_xlfn.ANCHORARRAY('My Sheet'!C1)", "Sheet2!$B$3#+'My Sheet'!C1#"},
        {"_xlfn.LET(_xlpm.x,2,_xlpm.x*A1)", "LET(x,2,x*A1)"},
        {"_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.n,_xlpm.n+1),_xlpm.f(2))", "LET(f,LAMBDA(n,n+1),f(2))"},
        {"_xlfn.LET(_xlpm.e,2,1e+2*_xlpm.e)", "LET(e,2,1e+2*e)"},
        {"_xlfn.MAP({1,2},_xlfn.LAMBDA(_xlpm.v,_xlpm.v*2))", "MAP({1,2},LAMBDA(v,v*2))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_file(c.stored), c.readable) << c.stored;
        EXPECT_EQ(to_file(c.readable), c.stored) << c.readable;
    }
}

TEST(FormulaPrefixes, WhatStaysAsItIs) {
    const char* read_as_is[] = {
        "SUM(A1:B2)*2",                      // nothing prefixed
        "_xlfn.FOOBAR(1)",                   // unknown: kept for the save
        "_xlfn.ANCHORARRAY(INDEX(A1:B2,1))", // no cell inside: no spill reference
        "\"_xlfn.CONCAT(\"&tax_rate",        // text and names that only look like it
        "Table1[_xlfn.CONCAT]",
    };
    for (const char* f : read_as_is) EXPECT_EQ(from_file(f), "(unchanged)") << f;
    const char* written_as_is[] = {
        "SUM(A1:B2)*2",
        "_xlfn.CONCAT(1)",         // already stored so
        "\"CONCAT(1)\"&CONCATX(1)", // a text, an unknown function
        "Table1[CONCAT]+#N/A",
        "A1 #",
        "concat",                  // a name, no call
    };
    for (const char* f : written_as_is) EXPECT_EQ(to_file(f), "(unchanged)") << f;
    // A typed call in lower case is stored with its prefix, its own spelling kept.
    EXPECT_EQ(to_file("textjoin(\",\",TRUE,A1:A3)"), "_xlfn.textjoin(\",\",TRUE,A1:A3)");
    EXPECT_EQ(from_file("_XLFN.Concat(1)"), "Concat(1)");
}

TEST(FormulaPrefixes, TableNamesTheFormatsPrefixes) {
    const struct {
        const char* name;
        const char* prefix;
    } cases[] = {
        {"ACOT", "_xlfn."},     {"CONCAT", "_xlfn."},  {"FILTER", "_xlfn._xlws."}, {"SORT", "_xlfn._xlws."},
        {"SORTBY", "_xlfn."},   {"XOR", "_xlfn."},     {"T.DIST.2T", "_xlfn."},    {"LET", "_xlfn."},
        {"SUM", nullptr},       {"IFERROR", nullptr},  {"SUMIFS", nullptr},        {"concat", nullptr},
        {"STDEV", nullptr},     {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = stored_function_prefix(c.name);
        if (c.prefix == nullptr) EXPECT_EQ(got, nullptr) << c.name;
        else EXPECT_STREQ(got, c.prefix) << c.name;
    }
}
