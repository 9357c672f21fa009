/*
 * Binds command ids to the code that carries them out and answers lookups about those ids. The
 * dispatcher hands an id to find_command, which searches a hash index over the table, and then
 * calls the entry's function pointer with the grid. An action is a small free function, a template
 * instance or a captureless lambda, and what it changes lives in the CellGrid it receives; the
 * table itself stays constant. Two exclusion lists sit beside the table, and the dispatcher
 * consults them before the action runs, to decide whether the id becomes the repeat command or a
 * recorded macro step.
 */
#include "command_table.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "cell_grid.hpp"
#include "file_commands.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// ---- Inline actions ----

struct MenuChoice {
    // Ids start at 1 because show_command_menu returns 0 when there is no window, and that result
    // must match no choice. They must also differ within one menu, since choose returns the first
    // match.
    int32_t id;
    // Both texts are kept side by side and the language is picked each time the menu opens, so
    // switching it needs no rebuilding of the choices.
    const char* english;
    const char* spanish;
    int32_t value;  // the template id the choice stands for
};

// The chosen choice of a menu at the command-menu position; nullptr when dismissed.
template <size_t N>
const MenuChoice* choose(CellGrid& g, const MenuChoice (&choices)[N]) {
    // Without a window no menu can be shown; returning here gives callers the same nullptr as a
    // dismissed menu, so they need only one check.
    if (g.window == nullptr) return nullptr;
    std::vector<kstv_ui_menu_item> items;
    // Each item carries the choice's own id rather than its position, so choices can be reordered
    // without changing what a selection means.
    for (const MenuChoice& c : choices) items.push_back({g.spanish_text(c.english, c.spanish), c.id, 0});
    // N is deduced from the array reference, so the count passed on cannot disagree with the
    // number of items built above.
    const int32_t id = g.show_command_menu(items.data(), static_cast<int32_t>(N));
    for (const MenuChoice& c : choices)
        if (c.id == id) return &c;
    // Reached when the returned id belongs to no choice, which is how a dismissed menu ends up
    // here. A non-null result points into the caller's array, so that array has to outlive the use
    // of the pointer.
    return nullptr;
}

// The middle parameter is unnamed and ignored: the command id that templates_menu passes has no
// effect, and only the template id reaches the grid.
void apply_template(CellGrid& g, const char*, int32_t template_id) { g.apply_template(template_id); }

// Runs for "file.templates": shows the choices, then applies the chosen one. A dismissed menu
// leaves the grid as it was.
void templates_menu(CellGrid& g) {
    // Within a row the first number is the menu id and the last the template id. They happen to be
    // equal here, but only the last is applied, so a new row may pair different numbers.
    static const MenuChoice kChoices[] = {{1, "Blank workbook", "Libro en blanco", 1},
                                          {2, "Monthly budget", "Presupuesto mensual", 2},
                                          {3, "Invoice", "Factura", 3},
                                          {4, "Weekly schedule", "Horario semanal", 4}};
    // Picking "Invoice" returns id 3, choose yields the third row, and its value 3 goes to the
    // grid's apply_template.
    if (const MenuChoice* c = choose(g, kChoices)) apply_template(g, "file.templates", c->value);
}

// Flips change tracking, reports the new state in the status line and asks for a repaint.
void toggle_track_changes(CellGrid& g) {
    // Comes before the flip, so an edit still open in a cell is committed while track_changes has
    // its old value. Swapping the two lines would commit that edit under the new setting.
    g.commit_edit();
    g.track_changes = !g.track_changes;
    // Reads the flag after the flip, so the message names the state now in force and not the one
    // just left.
    if (g.track_changes) g.set_status(ui_text(g.spanish, "track_changes_on"));
    else g.set_status(ui_text(g.spanish, "track_changes_off"));
    // Harmless without a window: request_repaint checks for one itself, so the toggle also works
    // on a grid that is not on screen.
    g.request_repaint();
}

// Works like toggle_track_changes but does not commit an open edit, since only the display of
// comments changes and not how edits are handled.
void toggle_comments(CellGrid& g) {
    g.show_comments = !g.show_comments;
    if (g.show_comments) g.set_status(ui_text(g.spanish, "comments_shown"));
    else g.set_status(ui_text(g.spanish, "comments_hidden"));
    g.request_repaint();
}

// Serves both "edit.clear" and "edit.clear2", so a change made here affects the two ids alike.
void clear_selected_cells(CellGrid& g) { g.clear_contents(); }

// The assistant's text operations show the panel first.
void ai_text_op(CellGrid& g, int32_t operation) {
    // Sets the flag instead of going through the panel's toggle, so a panel that is already open
    // stays open when a second operation is run.
    if (!g.assist_panel_visible) g.assist_panel_visible = true;
    // The operation number is passed on unchanged from the table entry. The numbers there are not
    // consecutive (6 is followed by 8, then 12), so they must not be derived from an entry's
    // position.
    g.run_ai_text_op(operation);
}

// The attribute is a template argument because a table entry holds a plain function pointer with
// no room for data: style<0> and style<1> are two separate functions, each with its number built
// in.
template <int32_t Attribute>
void style(CellGrid& g) {
    // The second argument is 0 for every attribute the table sets this way; commands that need a
    // chosen value, such as "font.color", open a menu of their own instead.
    g.set_selection_style(Attribute, 0);
}

// Same technique as style, with the mode number built into the function. The table uses 0, 1 and
// 2, for "view.normal", "view.pagebreak" and "view.pagelayout".
template <int32_t Mode>
void view_mode(CellGrid& g) {
    g.set_view_mode(Mode);
}

// Wraps one grid call in a lambda that captures nothing, which is what lets it convert to the
// entry's function pointer; a capture would not compile. The body may use only g and names visible
// at file scope. Commas are fine inside a call's parentheses, as in g.move_cursor(0, 1), but a
// bare comma would split the macro argument. The macro is undefined again right after the table.
#define ACTION(body) [](CellGrid& g) { body; }

// Grouped as the areas of the ribbon.
const std::vector<CommandEntry> kCommands = {
    // Editing
    {"edit.undo", ACTION(g.undo())},
    {"edit.redo", ACTION(g.redo())},
    {"edit.repeat", ACTION(g.repeat_last_action())},
    {"edit.copy", ACTION(g.copy_selection())},
    {"edit.cut", ACTION(g.cut_selection())},
    {"edit.clear", &clear_selected_cells},
    {"edit.clear2", &clear_selected_cells},
    {"edit.paste", ACTION(g.paste(0))},
    {"edit.pastespecial", ACTION(g.paste_special())},
    {"edit.brush", ACTION(g.format_painter())},
    {"edit.autosum", ACTION(g.autosum("SUM"))},
    {"edit.fill", ACTION(g.fill_menu())},
    {"edit.find", ACTION(g.find_select())},
    {"edit.replace", ACTION(g.find_replace())},
    {"editing.menu", ACTION(g.editing_menu())},
    {"edit.selectall", ACTION(g.select_all())},
    {"edit.autocomplete", ACTION(g.toggle_autocomplete())},
    {"edit.sortfilter", ACTION(g.sort_dialog())},
    // Navigation and names
    {"nav.down", ACTION(g.move_cursor(0, 1))},
    {"nav.right", ACTION(g.move_cursor(1, 0))},
    {"nav.goto", ACTION(g.go_to())},
    {"name.define", ACTION(g.define_name())},
    {"name.goto", ACTION(g.goto_name())},
    {"name.goto.menu", ACTION(g.goto_name_menu())},
    {"name.manager", ACTION(g.name_manager())},
    // Files, printing and properties
    {"file.save", &save_in_own_format},
    {"file.savexlsx", ACTION(save_xlsx_command(g, false))},
    {"file.saveas", ACTION(save_xlsx_command(g, true))},
    {"file.openxlsx", ACTION(g.open_workbook())},
    {"csv.openstream", ACTION(g.import_csv_dialog())},
    {"file.recent", ACTION(g.show_recent_files())},
    {"file.reload", ACTION(g.reload_workbook())},
    {"file.html", ACTION(g.export_to_html(""))},
    {"file.pdf", ACTION(g.export_to_pdf())},
    {"file.sendmail", ACTION(g.send_mail())},
    {"file.print", ACTION(g.print_active_sheet())},
    {"file.printpreview", ACTION(g.print_preview())},
    {"page.preview", ACTION(g.print_preview())},
    {"file.printersetup", ACTION(g.printer_setup())},
    {"file.properties", ACTION(g.document_properties())},
    {"file.templates", &templates_menu},
    {"file.signature", ACTION(g.digital_signature())},
    // Sheets
    {"sheet.rename", ACTION(g.rename_sheet(g.active_sheet))},
    {"sheet.color", ACTION(g.set_sheet_tab_color(g.active_sheet))},
    {"sheet.movecopy", ACTION(g.move_copy_sheet(g.active_sheet))},
    {"sheet.duplicate", ACTION(g.duplicate_sheet(g.active_sheet))},
    // Formulas and auditing
    {"fx.sum", ACTION(g.autosum_menu())},
    {"fx.more", ACTION(g.insert_function())},
    {"fx.errcheck", ACTION(g.error_checking())},
    {"fx.createnamesform", ACTION(g.create_names_from_selection())},
    {"audit.precedents", ACTION(g.show_formula_precedents())},
    {"audit.dependents", ACTION(g.show_formula_dependents())},
    {"audit.remove_arrows", ACTION(g.clear_tracer_arrows())},
    {"fx.dbfunc", ACTION(g.insert_database_function())},
    {"fx.dynarray", ACTION(g.insert_dynamic_array())},
    {"fx.recalc", ACTION(g.recalculate())},
    {"fx.autocalc", ACTION(g.toggle_auto_calc())},
    {"fx.showformulas", ACTION(g.toggle_show_formulas())},
    // Number formats and cell formats
    {"fmt.general", ACTION(g.set_selection_format(0))},
    {"fmt.number", ACTION(g.set_selection_format(1))},
    {"fmt.currency", ACTION(g.set_selection_format(2))},
    {"fmt.percent", ACTION(g.set_selection_format(3))},
    {"fmt.thousands", ACTION(g.set_selection_format(4))},
    {"fmt.decinc", ACTION(g.adjust_decimals(1))},
    {"fmt.decdec", ACTION(g.adjust_decimals(-1))},
    {"fmt.menu", ACTION(g.number_format_menu())},
    {"fmt.colorscale", ACTION(g.toggle_color_scale())},
    {"fmt.databar", ACTION(g.apply_data_bar())},
    {"fmt.iconset", ACTION(g.icon_sets_menu())},
    {"format.cells", ACTION(g.format_cells())},
    {"format.cf", ACTION(g.conditional_formatting())},
    {"format.custom", ACTION(g.custom_format())},
    {"format.rotation", ACTION(g.text_orientation())},
    {"format.autoformat", ACTION(g.autoformat())},
    {"format.professional", ACTION(g.apply_professional_format(false))},
    {"cell.styles", ACTION(g.cell_styles_menu())},
    {"styles.manager", ACTION(g.style_manager())},
    {"format.rotateup", &style<19>},
    {"format.rotatedown", &style<20>},
    // Fonts, alignment and case
    {"font.bold", &style<0>},
    {"font.italic", &style<1>},
    {"font.under", &style<2>},
    {"font.strike", &style<8>},
    {"font.superscript", &style<16>},
    {"font.subscript", &style<17>},
    {"font.doubleunder", &style<21>},
    {"al.left", &style<5>},
    {"al.center", &style<6>},
    {"al.right", &style<7>},
    {"al.justify", &style<22>},
    {"al.top", &style<9>},
    {"al.middle", &style<10>},
    {"al.bottom", &style<11>},
    {"al.wrap", &style<12>},
    {"al.indentinc", &style<13>},
    {"al.indentdec", &style<14>},
    {"font.color", ACTION(g.font_color_menu())},
    {"font.fill", ACTION(g.font_fill_menu())},
    {"font.family", ACTION(g.show_font_menu())},
    {"font.size", ACTION(g.show_font_size_menu())},
    {"font.borders", ACTION(g.borders_menu())},
    {"al.merge", ACTION(g.merge_menu())},
    {"font.grow", ACTION(g.step_font_size(1))},
    {"font.shrink", ACTION(g.step_font_size(-1))},
    {"case.menu", ACTION(g.change_case())},
    {"case.upper", ACTION(g.change_case_to(0))},
    {"case.lower", ACTION(g.change_case_to(1))},
    {"case.title", ACTION(g.change_case_to(2))},
    {"case.sentence", ACTION(g.change_case_to(3))},
    {"case.toggle", ACTION(g.change_case_to(4))},
    // Rows, columns and cells
    {"cells.insrow", ACTION(g.insert_rows())},
    {"cells.inscol", ACTION(g.insert_columns())},
    {"cells.delrow", ACTION(g.delete_rows())},
    {"cells.delcol", ACTION(g.delete_columns())},
    {"cells.hiderow", ACTION(g.hide_rows())},
    {"cells.unhiderow", ACTION(g.unhide_rows())},
    {"cells.hidecol", ACTION(g.hide_columns())},
    {"cells.unhidecol", ACTION(g.unhide_columns())},
    {"cells.colwidth", ACTION(g.set_column_width())},
    {"cells.autofitcol", ACTION(g.autofit_columns())},
    {"cells.optimal", ACTION(g.optimal_size())},
    {"cells.menu", ACTION(g.cells_menu())},
    // Insert and drawing
    {"ins.table", ACTION(g.insert_table())},
    {"ins.comment", ACTION(g.insert_comment())},
    {"ins.symbol", ACTION(g.insert_symbol())},
    {"ins.symbol2", ACTION(g.insert_symbol())},
    {"ins.illustrations", ACTION(g.illustrations_menu())},
    {"ins.image", ACTION(g.insert_image())},
    {"ins.shapes", ACTION(g.insert_shapes_menu())},
    {"ins.link", ACTION(g.set_hyperlink())},
    {"ins.wordart", ACTION(g.insert_wordart())},
    {"ins.oleobject", ACTION(g.insert_object())},
    {"ins.multimedia", ACTION(g.insert_media())},
    {"ins.datetime", ACTION(g.insert_date_time())},
    {"ins.textbox", ACTION(g.insert_textbox())},
    {"draw.textbox", ACTION(g.insert_textbox())},
    {"ins.equation", ACTION(g.insert_equation())},
    {"ins.headerfooter", ACTION(g.show_header_footer())},
    {"ins.slicer", ACTION(g.toggle_autofilter())},
    {"ins.chart", ACTION(g.insert_chart_menu())},
    {"ins.chart.col", ACTION(g.insert_chart(kChartColumn))},
    {"ins.chart.line", ACTION(g.insert_chart(kChartLine))},
    {"ins.chart.pie", ACTION(g.insert_chart(kChartPie))},
    {"ins.chart.bar", ACTION(g.insert_chart(kChartBar))},
    {"ins.chart.area", ACTION(g.insert_chart(kChartArea))},
    {"ins.chart.scatter", ACTION(g.insert_chart(kChartScatter))},
    {"ins.chart.doughnut", ACTION(g.insert_chart(kChartDoughnut))},
    {"ins.chart.bubble", ACTION(g.insert_chart(kChartBubble))},
    {"ins.chart.radar", ACTION(g.insert_chart(kChartRadar))},
    {"ins.chart.customize", ACTION(g.chart_type())},
    {"ins.chart.data", ACTION(g.chart_data_range())},
    {"draw.line", ACTION(g.insert_line())},
    {"draw.rect", ACTION(g.insert_shape(0))},
    {"draw.ellipse", ACTION(g.insert_shape(2))},
    {"draw.basic", ACTION(g.insert_basic_shapes())},
    {"draw.arrows", ACTION(g.shapes_menu_arrows())},
    {"draw.flowchart", ACTION(g.shapes_menu_flowchart())},
    {"draw.callouts", ACTION(g.shapes_menu_callouts())},
    {"draw.stars", ACTION(g.shapes_menu_stars())},
    {"draw.front", ACTION(g.reorder_object(0))},
    {"draw.back", ACTION(g.reorder_object(1))},
    {"draw.forward", ACTION(g.reorder_object(2))},
    {"draw.backward", ACTION(g.reorder_object(3))},
    {"draw.group", ACTION(g.group_objects())},
    {"draw.ungroup", ACTION(g.ungroup_objects())},
    {"draw.rotateflip", ACTION(g.rotate_menu())},
    {"draw.fliph", ACTION(g.flip_object(0))},
    {"draw.flipv", ACTION(g.flip_object(1))},
    {"draw.rotright", ACTION(g.flip_object(2))},
    {"draw.rotleft", ACTION(g.flip_object(3))},
    // Page layout
    {"page.themes", ACTION(g.apply_document_theme())},
    {"page.margins", ACTION(g.set_margins())},
    {"page.scale", ACTION(g.set_scale())},
    {"page.scaling", ACTION(g.scaling_dialog())},
    {"page.orientation", ACTION(g.set_orientation())},
    {"page.size", ACTION(g.set_paper_size())},
    {"page.printarea", ACTION(g.set_print_area())},
    {"page.editprintarea", ACTION(g.edit_print_area())},
    {"page.printtitles", ACTION(g.set_print_titles())},
    {"page.breaks", ACTION(g.page_breaks_menu())},
    {"page.insbreak", ACTION(g.insert_page_break())},
    {"page.format", ACTION(g.page_setup())},
    {"page.gridlines", ACTION(g.toggle_gridlines())},
    {"page.headings", ACTION(g.toggle_headings())},
    // Data and analysis
    {"dat.sort", ACTION(g.sort_dialog())},
    {"dat.sortmenu", ACTION(g.sort_column_menu())},
    {"dat.sortasc", ACTION(g.sort_by_column(false))},
    {"dat.sortdesc", ACTION(g.sort_by_column(true))},
    {"dat.filter", ACTION(g.toggle_autofilter())},
    {"dat.filter.standard", ACTION(g.standard_filter())},
    {"dat.filter.advanced", ACTION(g.show_advanced_filter())},
    {"dat.dedup", ACTION(g.remove_duplicates())},
    {"dat.text2col", ACTION(g.text_to_columns())},
    {"dat.form", ACTION(g.data_form())},
    {"dat.autooutline", ACTION(g.auto_outline())},
    {"dat.clearoutline", ACTION(g.clear_outline())},
    {"dat.group", ACTION(g.group_selection())},
    {"dat.ungroup", ACTION(g.ungroup_selection())},
    {"dat.subtotal", ACTION(g.subtotal())},
    {"ins.pivottable", ACTION(g.show_pivot_dialog())},
    {"dat.pivot", ACTION(g.show_pivot_dialog())},
    {"pivot.refresh", ACTION(g.refresh_pivot())},
    {"pivot.delete", ACTION(g.delete_pivot())},
    {"data.validation", ACTION(g.data_validation())},
    {"data.goalseek", ACTION(g.goal_seek())},
    {"data.consolidate", ACTION(g.consolidate())},
    {"data.datatable", ACTION(g.data_table())},
    {"data.whatif", ACTION(g.data_table())},
    {"data.solver", ACTION(g.solver())},
    {"data.external", ACTION(g.external_data())},
    {"data.refresh", ACTION(g.refresh_external_data())},
    {"data.getdata", ACTION(g.get_data())},
    {"data.descstats", ACTION(g.descriptive_statistics())},
    {"data.regression", ACTION(g.regression())},
    {"data.rng", ACTION(g.random_numbers())},
    {"data.sampling", ACTION(g.sampling())},
    // Review and tools
    {"review.spelling", ACTION(g.spell_check())},
    {"review.thesaurus", ACTION(g.thesaurus())},
    {"review.acceptchanges", ACTION(g.review_changes())},
    {"review.compare", ACTION(g.compare_workbooks(0))},
    {"review.merge", ACTION(g.compare_workbooks(1))},
    {"review.protectsheet", ACTION(g.protect_sheet())},
    {"review.recordchanges", &toggle_track_changes},
    {"review.showcomments", &toggle_comments},
    {"review.autospell", ACTION(g.toggle_auto_spell())},
    {"tools.macros", ACTION(g.macros_dialog())},
    {"tools.recordmacro", ACTION(g.toggle_record_macro())},
    {"tools.editmacro", ACTION(g.edit_macro())},
    {"tools.autocorrect", ACTION(g.autocorrect_options())},
    // View
    {"view.fullscreen", ACTION(g.toggle_fullscreen())},
    {"view.newwindow", ACTION(g.open_new_window())},
    {"view.arrange", ACTION(g.arrange_windows())},
    {"view.normal", &view_mode<0>},
    {"view.pagebreak", &view_mode<1>},
    {"view.pagelayout", &view_mode<2>},
    {"view.pagebreakpreview", ACTION(g.toggle_page_break_preview())},
    {"view.statusbar", ACTION(g.toggle_status_bar())},
    {"view.valuehighlight", ACTION(g.toggle_value_highlight())},
    {"view.zoom", ACTION(g.zoom_menu())},
    {"view.split", ACTION(g.toggle_split())},
    {"view.freeze", ACTION(g.toggle_freeze())},
    {"view.freeze.row", ACTION(g.freeze_top_row())},
    {"view.freeze.col", ACTION(g.freeze_first_column())},
    {"view.unfreeze", ACTION(g.unfreeze_panes())},
    {"view.freeze.menu", ACTION(g.freeze_menu())},
    // Assistant
    {"ai.panel", ACTION(g.toggle_assist_panel())},
    {"ai.ask", ACTION(g.ask_assistant())},
    {"ai.summarize", ACTION(ai_text_op(g, 1))},
    {"ai.wordcount", ACTION(ai_text_op(g, 2))},
    {"ai.upper", ACTION(ai_text_op(g, 3))},
    {"ai.lower", ACTION(ai_text_op(g, 4))},
    {"ai.title", ACTION(ai_text_op(g, 5))},
    {"ai.clear", ACTION(ai_text_op(g, 6))},
    {"ai.charcount", ACTION(ai_text_op(g, 8))},
    {"ai.keywords", ACTION(ai_text_op(g, 12))},
    {"ai.explain", ACTION(ai_text_op(g, 13))},
};

#undef ACTION

// "file.open" and "ai.chat" stand here without an action of the dispatcher.
constexpr const char* kRepeatExcluded[] = {
    "edit.undo", "edit.redo", "edit.repeat", "edit.copy", "nav.down", "nav.right", "nav.goto", "name.goto",
    "name.goto.menu", "ai.panel", "ai.ask", "ai.chat", "view.fullscreen", "file.recent", "file.sendmail",
    "file.save", "file.savexlsx", "file.openxlsx", "file.open", "csv.openstream", "file.pdf", "file.print",
    "file.signature", "view.newwindow", "view.arrange", "tools.macros", "tools.recordmacro", "tools.editmacro",
    "data.external", "data.refresh", "data.getdata", "file.printpreview", "file.printersetup", "file.templates",
    "file.reload", "file.html", "edit.selectall", "edit.autocomplete", "review.showcomments", "review.autospell",
    "tools.autocorrect", "view.pagebreakpreview", "page.scaling", "view.valuehighlight",
};

// Recording, listing and editing macros must not become macro steps themselves: a replayed
// "tools.recordmacro", for example, would switch recording during playback. The same three ids
// also appear in the repeat list above, which is checked separately, so a new macro command has to
// be added to both.
constexpr const char* kMacroExcluded[] = {"tools.recordmacro", "tools.macros", "tools.editmacro"};

}  // namespace

// Hands out the table itself, not a copy, so its entries have the same addresses as the ones
// find_command returns.
const std::vector<CommandEntry>& command_table() { return kCommands; }

// The comparison is on exact bytes, so "Edit.Undo" does not find "edit.undo", and an empty id
// finds nothing. The returned pointer stays valid for as long as the table exists, because the
// constant vector never reallocates.
const CommandEntry* find_command(std::string_view id) {
    // Built on the first lookup and reused afterwards. C++ runs the initializer of a local static
    // once even if several threads arrive together, and the map is only read from then on.
    static const std::unordered_map<std::string_view, const CommandEntry*> index = [] {
        std::unordered_map<std::string_view, const CommandEntry*> map;
        // The keys are views of the id literals and the values point at the table's entries, so
        // nothing is copied. The loop variable must remain a reference: with a copy, &entry would
        // point to a temporary that is gone after each pass.
        for (const CommandEntry& entry : kCommands) map.emplace(entry.id, &entry);  // the first of an id wins
        return map;
    }();
    const auto it = index.find(id);
    // A null result is an ordinary answer, not an error: run_command_action turns it into false
    // and leaves the grid alone.
    return it != index.end() ? it->second : nullptr;
}

// The dispatcher asks this before storing an id in repeat_command. "edit.repeat" has to be on the
// list: if it were stored, repeat_last_action would dispatch it, which would call
// repeat_last_action again without end. An id that is not in the command table counts as not
// excluded.
bool excluded_from_repeat(std::string_view id) {
    // The views point at string literals, which live for the whole program, so the set can keep
    // them without owning any text. A hash set suits this longer list, which is checked on
    // ordinary dispatches.
    static const std::unordered_set<std::string_view> set(std::begin(kRepeatExcluded), std::end(kRepeatExcluded));
    return set.count(id) != 0;
}

// Asked by the dispatcher while a macro is being recorded, and by is_command_id when a step is
// checked. With three ids a plain scan is enough, and no index is needed.
bool excluded_from_macro(std::string_view id) {
    // id is a string_view, so the comparison below is by content; comparing two const char* values
    // would compare addresses instead.
    for (const char* excluded : kMacroExcluded)
        if (id == excluded) return true;
    return false;
}

// Both conditions are needed. "tools.macros" has a table entry but is refused by the second, while
// "file.open" appears only in the repeat list and already fails the first.
bool is_command_id(const std::string& id) { return find_command(id) != nullptr && !excluded_from_macro(id); }

}  // namespace kestova::calc
