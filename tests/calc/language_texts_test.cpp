// The texts the window shows follow the UI language: the status words, the selection's summary, a
// format kind's name and the file chooser's titles, in English and in Spanish.
#include <string>
#include <vector>

#include "calc_window.hpp"
#include "file_support.hpp"

namespace kestova::calc::test {
namespace {

using LanguageTexts = AnsweredWindow;

TEST_F(LanguageTexts, StatusAndChooserInEachLanguage) {
    const struct {
        bool spanish;
        std::vector<std::string> ready, editing;
        const char* summary;
        const char* currency;
        std::vector<std::string> chooser_titles;
    } cases[] = {
        {false, {"Ready"}, {"Edit"}, "B2:C3   4 cells   Sum: 3", "E3   $12.50   [Currency]",
         {"Open Workbook", "Save as XLSX", "Save as CSV"}},
        {true, {"Listo"}, {"Editar"}, "B2:C3   4 celdas   Suma: 3", "E3   $12.50   [Moneda]",
         {"Abrir libro", "Guardar como XLSX", "Guardar como CSV"}},
    };
    set("B2", "1");
    set("C2", "2");
    set("E3", "12.5");
    int32_t col = 0, row = 0;
    ref("E3", &col, &row);
    g->number_formats[cell_key(col, row)] = kFormatCurrency;
    for (const auto& c : cases) {
        g->spanish = c.spanish;
        go("E3");
        EXPECT_EQ(g->status_indicators(), c.ready);
        EXPECT_EQ(g->status_summary(), c.currency);
        select("B2", "C3");
        EXPECT_EQ(g->status_summary(), c.summary);
        g->begin_edit("x");
        EXPECT_EQ(g->status_indicators(), c.editing);
        g->cancel_edit();
        DialogPlayer::queue({"\x1b", "\x1b", "\x1b"});
        for (int32_t kind = 0; kind < 3; ++kind) EXPECT_EQ(ask_file_path(*g, kind, ""), "");
        EXPECT_EQ(DialogPlayer::titles(), c.chooser_titles) << c.spanish;
    }
}

}  // namespace
}  // namespace kestova::calc::test
