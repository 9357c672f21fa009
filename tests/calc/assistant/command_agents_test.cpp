// The command agents and the macro-step set: the rows in their order, the telling rows as given,
// every phrase list reaching its own command, the tiers of a typed request, the learn store's
// place, and the ids a macro may hold.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "assist_fixture.hpp"
#include "command_agents.hpp"
#include "command_table.hpp"
#include "kstv_agent.h"

namespace kestova::calc::test {
namespace {

// Returns at least one piece: an empty text gives one empty string, and "a, b" split at ", " gives
// "a" and "b". For the last piece the length passed to substr is larger than what remains, which
// substr clips to the end. The separator must not be empty, or start would never advance.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        out.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return out;
        start = at + separator.size();
    }
}

// Each literal but the last ends with a comma and a space, because adjacent literals are joined as
// they stand. Without that space two ids would fuse into one and the count of 138 checked below
// would fail.
const char* const kRegistrationOrder =
    "fmt.currency, fmt.percent, fmt.number, fmt.thousands, fmt.general, fmt.colorscale, fmt.databar, format.cf, "
    "data.validation, nav.goto, name.define, name.goto, name.manager, format.cells, format.custom, "
    "format.rotation, page.printtitles, data.goalseek, data.consolidate, font.bold, font.italic, font.under, "
    "font.color, font.fill, al.left, al.center, al.right, edit.brush, edit.undo, edit.redo, edit.replace, "
    "edit.copy, edit.paste, edit.clear, ins.chart.col, ins.chart.bar, ins.chart.line, ins.chart.area, "
    "ins.chart.scatter, ins.chart.pie, ins.chart.doughnut, ins.chart.bubble, ins.chart.radar, ins.chart, "
    "ins.chart.customize, ins.chart.data, ins.image, ins.shapes, ins.link, cells.autofitcol, cells.colwidth, "
    "dat.filter, view.freeze, view.freeze.row, view.freeze.col, view.unfreeze, view.statusbar, "
    "view.valuehighlight, pivot.refresh, fx.createnamesform, font.superscript, font.subscript, "
    "review.protectsheet, review.spelling, review.thesaurus, review.recordchanges, review.acceptchanges, "
    "review.compare, review.merge, ins.wordart, ins.oleobject, ins.multimedia, ins.datetime, fx.dbfunc, "
    "fx.dynarray, fx.errcheck, file.properties, file.savexlsx, file.saveas, file.pdf, file.print, "
    "file.printpreview, file.printersetup, file.templates, file.reload, file.html, edit.selectall, "
    "edit.autocomplete, font.doubleunder, file.openxlsx, file.save, ai.summarize, ai.wordcount, data.datatable, "
    "data.solver, data.external, data.refresh, data.getdata, tools.macros, tools.recordmacro, tools.editmacro, "
    "view.newwindow, view.arrange, cells.optimal, sheet.movecopy, sheet.duplicate, data.regression, data.rng, "
    "data.sampling, page.insbreak, page.editprintarea, page.format, view.pagebreakpreview, page.scaling, "
    "review.showcomments, review.autospell, tools.autocorrect, draw.line, draw.rect, draw.ellipse, draw.basic, "
    "draw.arrows, draw.flowchart, draw.callouts, draw.stars, draw.textbox, draw.front, draw.back, draw.forward, "
    "draw.backward, draw.group, draw.ungroup, draw.rotateflip, draw.rotright, draw.rotleft, draw.flipv, "
    "draw.fliph, format.professional";

// The rows given in full, as they must stand.
const AgentRow kTellingRows[] = {
    {"fmt.currency", "moneda,divisa,formato de moneda,formato moneda,currency,money,dollar,$,monnaie,devise",
     "Dar formato de moneda a la selecci\xC3\xB3n"},
    {"fmt.percent", "porcentaje,por ciento,formato de porcentaje,percent,percentage,%,pourcentage",
     "Dar formato de porcentaje a la selecci\xC3\xB3n"},
    {"fmt.number",
     "numero,n\xC3\xBAmero,decimales,formato numerico,formato num\xC3\xA9rico,number,decimal,number format,nombre",
     "Formato num\xC3\xA9rico con decimales"},
    {"nav.goto", "ir a,ir a celda,saltar a,go to,goto,jump to,navegar,aller a,aller \xC3\xA0",
     "Ir a una celda (referencia A1)"},
    {"edit.undo", "deshacer,deshaz,undo,annuler,revertir,retroceder", "Deshacer el \xC3\xBAltimo cambio"},
    {"edit.copy", "copiar,copia,copy,copier", "Copiar la selecci\xC3\xB3n"},
    {"ins.chart.col",
     "grafico de columnas,gr\xC3\xA1" "fico de columnas,columnas,column chart,graphique colonnes,histogramme",
     "Insertar un gr\xC3\xA1" "fico de columnas"},
    {"ins.chart",
     "grafico,gr\xC3\xA1" "fico,insertar grafico,insertar gr\xC3\xA1" "fico,crear grafico,chart,insert chart,graphique,"
     "ins\xC3\xA9rer graphique",
     "Insertar un gr\xC3\xA1" "fico de la selecci\xC3\xB3n"},
    {"file.savexlsx", "guardar,guardar excel,exportar xlsx,save,save excel,export excel,enregistrer",
     "Guardar el libro de Excel (.xlsx)"},
    {"file.save", "guardar csv,exportar csv,save csv,export csv,enregistrer csv", "Guardar como CSV"},
    {"ai.summarize", "resumir,resumen,resume,summarize,summary,r\xC3\xA9sumer,r\xC3\xA9sum\xC3\xA9",
     "Resumir el texto de la selecci\xC3\xB3n"},
    {"ai.wordcount", "contar palabras,numero de palabras,word count,count words,compter les mots",
     "Contar palabras de la selecci\xC3\xB3n"},
    {"data.goalseek",
     "buscar objetivo,analisis y si,an\xC3\xA1lisis y si,resolver para,solver,goal seek,what if,seek goal,valeur cible,"
     "recherche de valeur cible",
     "Buscar objetivo: ajustar una celda para que una f\xC3\xB3rmula alcance un valor"},
    {"view.arrange",
     "organizar,organizar ventanas,organizar todo,mosaico,arrange,arrange all,arrange windows,"
     "organiser les fen\xC3\xAAtres",
     "Organizar las ventanas de Kestova Calc en mosaico"},
    {"format.professional",
     "hoja profesional,formato profesional,dar formato profesional,formato de impresion,formato de impresi\xC3\xB3n,"
     "formatear hoja,dale formato,formato bonito,hoja con formato,dise\xC3\xB1o profesional,tabla profesional,"
     "professional sheet,professional formatting,make it professional,format professionally,print formatting,"
     "clean formatting,polish the sheet,tidy up the sheet,feuille professionnelle,mise en forme professionnelle",
     "Dar formato profesional a la hoja (encabezado, formatos, impresi\xC3\xB3n)"},
};

using Registry = std::unique_ptr<kstv_agent_registry, decltype(&kstv_agent_destroy)>;

// Registers the rows in table order, which matters because order settles ties between rows that
// share a phrase. The registry is destroyed through its deleter when the caller's copy goes out of
// scope.
Registry registered() {
    Registry registry(kstv_agent_create(), &kstv_agent_destroy);
    for (const AgentRow& row : agent_rows()) kstv_agent_register(registry.get(), row.command, row.phrases, row.description);
    return registry;
}

std::string resolve(const kstv_agent_registry* registry, const std::string& request, double* confidence = nullptr) {
    char command[64] = {};
    char argument[200] = {};
    double value = 0;
    if (kstv_agent_resolve(registry, request.c_str(), command, sizeof command, argument, sizeof argument, &value) == 0)
        return "<none>";
    if (confidence != nullptr) *confidence = value;
    return command;
}

TEST(CommandAgents, RowsInTheirOrderWithTheTellingRowsAsGiven) {
    const std::vector<std::string> order = split(kRegistrationOrder, ", ");
    // Both sizes are asserted before the loop, which indexes order with the positions of rows.
    ASSERT_EQ(order.size(), 138u);
    const auto rows = agent_rows();
    ASSERT_EQ(rows.size(), 138u);
    std::map<std::string, const AgentRow*> by_id;
    size_t phrases = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].command, order[i]) << i;
        // The map points into rows, so rows must live as long as the map is used. A repeated id
        // would overwrite its earlier entry and leave fewer than 138.
        by_id[rows[i].command] = &rows[i];
        // Commas separate phrases, so a phrase cannot contain one. The row for fmt.percent counts
        // 7, from "porcentaje" to "pourcentage"; format.professional counts 21, close to the upper
        // bound.
        const size_t count = split(rows[i].phrases, ",").size();
        EXPECT_GE(count, 4u) << rows[i].command;
        EXPECT_LE(count, 22u) << rows[i].command;
        phrases += count;
        EXPECT_NE(std::string(rows[i].description), "") << rows[i].command;
        EXPECT_NE(find_command(rows[i].command), nullptr) << rows[i].command;  // the dispatcher knows it
    }
    EXPECT_EQ(by_id.size(), 138u);  // ids are unique
    EXPECT_GT(phrases, 1000u);
    for (const AgentRow& telling : kTellingRows) {
        // This has to stop the test, because operator[] on an unknown id would insert a null
        // pointer that the next line dereferences.
        ASSERT_TRUE(by_id.count(telling.command)) << telling.command;
        EXPECT_STREQ(by_id[telling.command]->phrases, telling.phrases) << telling.command;
        EXPECT_STREQ(by_id[telling.command]->description, telling.description) << telling.command;
    }
}

// The registry holds all 138 rows, so each phrase must win against the others too. "solver" stands
// in the row of data.goalseek and has to reach it even though data.solver exists, just as "save"
// has to reach file.savexlsx and not file.save.
TEST(CommandAgents, EachTellingPhraseResolvesToItsOwnRow) {
    const Registry registry = registered();
    for (const AgentRow& row : kTellingRows)
        for (const std::string& phrase : split(row.phrases, ","))
            EXPECT_EQ(resolve(registry.get(), phrase), row.command) << "\"" << phrase << "\"";
}

TEST(CommandAgents, EveryRowHasAPhraseThatReachesIt) {
    // A row none of whose phrases wins would be dead weight; a phrase two rows share goes to the
    // earlier one on a tie.
    const Registry registry = registered();
    for (const AgentRow& row : agent_rows()) {
        const std::vector<std::string> phrases = split(row.phrases, ",");
        // One winning phrase is enough here, as rows outside the telling ones may lose some of
        // their phrases to others.
        const bool reached = std::any_of(phrases.begin(), phrases.end(),
                                         [&](const std::string& p) { return resolve(registry.get(), p) == row.command; });
        EXPECT_TRUE(reached) << row.command;
    }
    EXPECT_EQ(resolve(registry.get(), "what if"), "data.goalseek");
    EXPECT_EQ(resolve(registry.get(), "barra de datos"), "fmt.databar");
    double confidence = 0;
    // The phrase "formato de moneda" is found inside a longer sentence. The confidence must reach
    // 0.6, the value from which run_request carries out an agent's command; below it the same
    // sentence would fall through to the learned commands.
    EXPECT_EQ(resolve(registry.get(), "pon formato de moneda en B2", &confidence), "fmt.currency");
    EXPECT_GE(confidence, 0.6);
}

TEST(MacroSteps, TheCommandTableLessTheMacroCommands) {
    // The full list a macro may hold, written out by hand and apart from the table, so a change to
    // the table has to be repeated here on purpose.
    const char* const part =
        "ai.ask, ai.charcount, ai.clear, ai.explain, ai.keywords, ai.lower, ai.panel, ai.summarize, ai.title, "
        "ai.upper, ai.wordcount, al.bottom, al.center, al.indentdec, al.indentinc, al.justify, al.left, al.merge, "
        "al.middle, al.right, al.top, al.wrap, audit.dependents, audit.precedents, audit.remove_arrows, case.lower, "
        "case.menu, case.sentence, case.title, case.toggle, case.upper, cell.styles, cells.autofitcol, cells.colwidth, "
        "cells.delcol, cells.delrow, cells.hidecol, cells.hiderow, cells.inscol, cells.insrow, cells.menu, "
        "cells.optimal, cells.unhidecol, cells.unhiderow, csv.openstream, dat.autooutline, dat.clearoutline, "
        "dat.dedup, dat.filter, dat.filter.advanced, dat.filter.standard, dat.form, dat.group, dat.pivot, dat.sort, "
        "dat.sortasc, dat.sortdesc, dat.sortmenu, dat.subtotal, dat.text2col, dat.ungroup, data.consolidate, "
        "data.datatable, data.descstats, data.external, data.getdata, data.goalseek, data.refresh, data.regression, "
        "data.rng, data.sampling, data.solver, data.validation, data.whatif, draw.arrows, draw.back, draw.backward, "
        "draw.basic, draw.callouts, draw.ellipse, draw.fliph, draw.flipv, draw.flowchart, draw.forward, draw.front, "
        "draw.group, draw.line, draw.rect, draw.rotateflip, draw.rotleft, draw.rotright, draw.stars, draw.textbox, "
        "draw.ungroup, edit.autocomplete, edit.autosum, edit.brush, edit.clear, edit.clear2, edit.copy, edit.cut, "
        "edit.fill, edit.find, edit.paste, edit.pastespecial, edit.redo, edit.repeat, edit.replace, edit.selectall, "
        "edit.sortfilter, edit.undo, editing.menu, file.html, file.openxlsx, file.pdf, file.print, file.printersetup, "
        "file.printpreview, file.properties, file.recent, file.reload, file.save, file.saveas, file.savexlsx, "
        "file.sendmail, file.signature, file.templates, fmt.colorscale, fmt.currency, fmt.databar, fmt.decdec, "
        "fmt.decinc, fmt.general, fmt.iconset, fmt.menu, fmt.number, fmt.percent, fmt.thousands, font.bold, "
        "font.borders, font.color, font.doubleunder, font.family, font.fill, font.grow, font.italic, font.shrink, "
        "font.size, font.strike, font.subscript, font.superscript, font.under, format.autoformat, format.cells, "
        "format.cf, format.custom, format.professional, format.rotatedown, format.rotateup, format.rotation, "
        "fx.autocalc, fx.createnamesform, fx.dbfunc, fx.dynarray, fx.errcheck, fx.more, fx.recalc, fx.showformulas, "
        "fx.sum, ins.chart, ins.chart.area, ins.chart.bar, ins.chart.bubble, ins.chart.col, ins.chart.customize, "
        "ins.chart.data, ins.chart.doughnut, ins.chart.line, ins.chart.pie, ins.chart.radar, ins.chart.scatter, "
        "ins.comment, ins.datetime, ins.equation, ins.headerfooter, ins.illustrations, ins.image, ins.link, "
        "ins.multimedia, ins.oleobject, ins.pivottable, ins.shapes, ins.slicer, ins.symbol, ins.symbol2, ins.table, "
        "ins.textbox, ins.wordart, name.define, name.goto, name.goto.menu, name.manager, nav.down, nav.goto, "
        "nav.right, page.breaks, page.editprintarea, page.format, page.gridlines, page.headings, page.insbreak, "
        "page.margins, page.orientation, page.preview, page.printarea, page.printtitles, page.scale, page.scaling, "
        "page.size, page.themes, pivot.delete, pivot.refresh, review.acceptchanges, review.autospell, review.compare, "
        "review.merge, review.protectsheet, review.recordchanges, review.showcomments, review.spelling, "
        "review.thesaurus, sheet.color, sheet.duplicate, sheet.movecopy, sheet.rename, styles.manager, "
        "tools.autocorrect, view.arrange, view.freeze, view.freeze.col, view.freeze.menu, view.freeze.row, "
        "view.fullscreen, view.newwindow, view.normal, view.pagebreak, view.pagebreakpreview, view.pagelayout, "
        "view.split, view.statusbar, view.unfreeze, view.valuehighlight, view.zoom";
    const std::vector<std::string> listed = split(part, ", ");
    ASSERT_EQ(listed.size(), 253u);
    std::set<std::string> members;
    // Comparing the sets works in both directions: a command that is new to the table appears as
    // an extra member, and one that was removed or refused appears as a lack.
    for (const CommandEntry& entry : command_table())
        if (is_command_id(entry.id)) members.insert(entry.id);
    EXPECT_EQ(members, std::set<std::string>(listed.begin(), listed.end()));
    EXPECT_EQ(command_table().size(), 256u);  // the set and the three macro commands

    struct Case {
        const char* id;
        bool member;
    };
    // Ids are matched exactly, without trimming spaces or folding case. These cases also cover ids
    // that the walk over the table cannot reach: ai.chat works on the ribbon but is in neither the
    // list nor the three macro commands.
    const Case cases[] = {{"ai.summarize", true}, {"view.zoom", true},     {"VIEW.ZOOM", false},
                          {" view.zoom", false},  {"view.zoom ", false},   {"ai.chat", false},
                          {"tools.macros", false}, {"tools.recordmacro", false}, {"tools.editmacro", false},
                          {"", false},            {"file.open", false}};
    for (const Case& c : cases) EXPECT_EQ(is_command_id(c.id), c.member) << "\"" << c.id << "\"";
    for (const AgentRow& row : agent_rows()) {
        // Three agent rows meet this condition: tools.macros, tools.recordmacro and
        // tools.editmacro. The other 135, tools.autocorrect among them, must be allowed as macro
        // steps, so a typed request can reach the macro tools while a macro cannot contain them.
        const bool macro_tool = std::string(row.command).rfind("tools.", 0) == 0 && std::string(row.command) != "tools.autocorrect";
        EXPECT_EQ(is_command_id(row.command), !macro_tool) << row.command;
    }
}

// Typed requests with stand-in tiers: the agent's confidence, then the learned command's, then a job.
struct Tiers {
    std::string agent_command = "font.bold", learn_command = "font.italic";
    double agent_confidence = 0, learn_confidence = 0;
    bool agent_hit = false, learn_hit = false;
    std::vector<std::pair<std::string, std::string>> taught;
    static Tiers& now() {
        static Tiers tiers;
        return tiers;
    }
};

class Requests : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        // The object outlives each test, so leftovers from the previous one have to be cleared
        // before anything asks it.
        Tiers::now() = Tiers{};
        use_stand_in_front();
        StandInFront::instance().tier = 0;
        StandInFront::instance().result = 1;
        // A reference to the table in use: the assignments below take effect at once and must come
        // before grid.init, which already teaches phrases through it.
        AssistantServices& s = assistant_services();
        // Both outputs are filled even when the return value says there was no hit, so the grid
        // has to go by the return value and not by the command.
        s.agent_resolve = [](AgentRegistryHandle, const char*, std::string* command, double* confidence) {
            *command = Tiers::now().agent_command;
            *confidence = Tiers::now().agent_confidence;
            return Tiers::now().agent_hit;
        };
        s.learn_predict_command = [](LearnStoreHandle, const char*, std::string* command, double* confidence) {
            *command = Tiers::now().learn_command;
            *confidence = Tiers::now().learn_confidence;
            return Tiers::now().learn_hit;
        };
        s.learn_teach_command = [](LearnStoreHandle, const char* phrase, const char* command) {
            Tiers::now().taught.emplace_back(phrase, command);
        };
        ASSERT_TRUE(grid.init(false));
        grid.spanish = false;
        // Cleared after init, so that taught then holds only what a request adds.
        Tiers::now().taught.clear();  // the start's own phrases
        set(grid, "A1", "hola");
    }
    CellGrid grid;
};

TEST_F(Requests, AnAgentAtSixTenthsRunsItsCommandAndTeachesThePhrase) {
    Tiers::now().agent_hit = true;
    // Exactly 0.6, to show that the limit itself belongs to the agent's side.
    Tiers::now().agent_confidence = 0.6;
    grid.run_request("ponlo en negrita");
    EXPECT_TRUE(grid.cell_style(0, 0).bold);
    EXPECT_EQ(grid.assist_text, "\xE2\x9C\x93 font.bold");
    EXPECT_TRUE(grid.assist_panel_visible);
    EXPECT_EQ(Tiers::now().taught, (std::vector<std::pair<std::string, std::string>>{{"ponlo en negrita", "font.bold"}}));
    EXPECT_TRUE(StandInFront::instance().recorded().empty());
}

TEST_F(Requests, BelowSixTenthsTheLearnedCommandRunsUntaught) {
    Tiers::now().agent_hit = true;
    // Just below the limit the agent's command is ignored although it hit, so the cell must not
    // turn bold. The learned command at 0.65 is tried next and turns it italic.
    Tiers::now().agent_confidence = 0.59;
    Tiers::now().learn_hit = true;
    Tiers::now().learn_confidence = 0.65;
    grid.run_request("algo en cursiva");
    EXPECT_FALSE(grid.cell_style(0, 0).bold);
    EXPECT_TRUE(grid.cell_style(0, 0).italic);
    EXPECT_EQ(grid.assist_text, "\xE2\x9C\x93 (learned) font.italic");
    // The mark in front of the command follows the language at the time of the request, without a
    // new grid.
    grid.spanish = true;
    grid.run_request("algo en cursiva");
    EXPECT_EQ(grid.assist_text, "\xE2\x9C\x93 (aprendido) font.italic");
    // A learned command is not taught again after it runs, so repeating a guess does not
    // strengthen it. Both requests above leave the list empty.
    EXPECT_TRUE(Tiers::now().taught.empty());
}

TEST_F(Requests, OtherwiseAJobWithTheAttachmentsInFront) {
    // The store reports a hit, but with confidence 0, so the request must become a job and the
    // cell must not turn italic.
    Tiers::now().learn_hit = true;
    Tiers::now().learn_confidence = 0;  // a prediction of 0 does not count
    grid.run_request("sin adjuntos");
    // The job is recorded some time after run_request returns, so the test polls for it. Stopping
    // on failure keeps the index below within the vector.
    ASSERT_TRUE(kstv::test::poll_until([] { return StandInFront::instance().recorded().size() == 1; }));
    EXPECT_EQ(StandInFront::instance().recorded()[0].question, "sin adjuntos");

    kstv::test::TempDir dir;
    kstv::test::write_text((dir / "a.txt").string(), "hola");
    // An empty document, to show that it still gets its heading and an empty line for its text.
    kstv::test::write_text((dir / "b.md").string(), "");
    grid.add_attachment((dir / "a.txt").string());
    grid.add_attachment((dir / "b.md").string());
    grid.run_request("con adjuntos");
    ASSERT_TRUE(kstv::test::poll_until([] { return StandInFront::instance().recorded().size() == 2; }));
    // After the heading of b.md come three line feeds: one ends the heading, one ends the empty
    // text and one separates the block from the request. The first request, sent without
    // attachments, carried neither block nor separator.
    EXPECT_EQ(StandInFront::instance().recorded()[1].question,
              "[Attached document: a.txt]\nhola\n[Attached document: b.md]\n\n\ncon adjuntos");
    EXPECT_FALSE(grid.cell_style(0, 0).italic);
    // Both files are still attached, yet an empty request sends nothing: attachments alone do not
    // make a request.
    grid.run_request("");  // nothing at all
    EXPECT_EQ(StandInFront::instance().recorded().size(), 2u);
}

TEST_F(Requests, AnActionThatAnswersInThePanelKeepsItsAnswer) {
    Tiers::now().agent_hit = true;
    Tiers::now().agent_confidence = 1;
    // This command writes its result into assist_text itself. The usual check mark with the
    // command's id must not replace it, or the user would never see the count.
    Tiers::now().agent_command = "ai.wordcount";
    set(grid, "A1", "tres palabras juntas");
    grid.run_request("contar palabras");
    EXPECT_EQ(grid.assist_text, "3 words in the selection.");
}

class LearnPlace : public AssistTest {};

TEST_F(LearnPlace, APrivateFolderInTheLocalData) {
    const std::string folder = data.str() + "/Kestova";
    // Asking for the path also creates the folder, which is why lstat can find it right
    // afterwards.
    EXPECT_EQ(learn_store_path(), folder + "/kestova_calc.learn");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The folder now exists with wider rights. The next call has to narrow them to 0700 again, so
    // the mode is set on an existing folder as well as on a new one.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);  // as the logger makes it
    EXPECT_EQ(learn_store_path(), folder + "/kestova_calc.learn");
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LearnPlace, WithoutAUsableFolderTheStoreStaysInMemory) {
    // A regular file stands where a parent folder is needed, so nothing can be created below it.
    // This fails for every user, whereas permission bits would not stop root.
    const std::string blocked = data.str() + "/file";
    kstv::test::write_text(blocked, "x");
    env.set("LOCALAPPDATA", blocked + "/below");
    // An empty path is the sign that there is no place on disk, and the grid then keeps its store
    // in memory.
    EXPECT_EQ(learn_store_path(), "");
    {
        // The inner block destroys the grid before the checks that follow, so a file written only
        // at shutdown would be found as well.
        CellGrid grid;
        ASSERT_TRUE(grid.init(false));
        ASSERT_NE(grid.learn, nullptr);
        std::string command;
        double confidence = 0;
        // The phrases given at the start are learned without a file too: the store in memory
        // predicts from them straight away.
        EXPECT_TRUE(assistant_services().learn_predict_command(grid.learn, "hoja profesional", &command, &confidence));
        EXPECT_EQ(command, "format.professional");
    }
    // With an error code, exists returns false instead of throwing when the path leads through a
    // regular file. The two relative names check that an empty path did not turn into files in the
    // working directory.
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(blocked + "/below", ec));
    EXPECT_FALSE(std::filesystem::exists("Kestova", ec));
    EXPECT_FALSE(std::filesystem::exists("kestova_calc.learn", ec));
}

TEST_F(LearnPlace, DescriptionsServeTheMacroEditor) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    // The grid's own init fills this registry, so the count shows that every agent row was
    // registered there and not only in the helper above.
    EXPECT_EQ(kstv_agent_count(static_cast<kstv_agent_registry*>(grid.agents)), 138u);
    EXPECT_EQ(grid.command_labels.at("fmt.currency"), "Dar formato de moneda a la selecci\xC3\xB3n");
    // Labels are keyed by command id, so a size of 138 means that each row left one and no two
    // rows shared an id.
    EXPECT_EQ(grid.command_labels.size(), 138u);
}

}  // namespace
}  // namespace kestova::calc::test
