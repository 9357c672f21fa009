// The Spanish project report of the critical-path analysis: cover, contents, the work-breakdown,
// critical-path and Gantt tables, the assistant's conclusion and references.
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "cpm_project.hpp"
#include "main_window.hpp"
#include "paragraph_appender.hpp"
#include "sample_documents.hpp"

namespace kestova::writer {

namespace {

using samples::Activity;
using samples::ParaSpec;

// Serves as the cover title, the page header and properties[0], so the three stay the same.
constexpr const char* kReportTitle = "Entregable 1: Analisis de ruta critica (CPM)";
constexpr const char* kStudent = "[Nombre del estudiante]";
// These marks are UTF-8 bytes written as escapes. The notes under the tables spell the same bytes
// out again, so a changed mark must be changed there too.
constexpr const char* kFullBlock = "\xE2\x96\x88";   // a critical activity's Gantt cell
constexpr const char* kShadeBlock = "\xE2\x96\x92";  // another activity's Gantt cell
constexpr const char* kCriticalMark = "\xE2\x96\xB6 ";
constexpr uint32_t kBand = 0xFF0078D7, kLightGrey = 0xFFF2F2F2, kSummaryShade = 0xFFEAF2FB;
// The work-breakdown and critical-path tables take the grid style, the Gantt table the list style.
constexpr int32_t kGridTable = 2, kListTable = 4;

// A space_after of 0 means "not given": spec(1) ends up with 10, spec(2) with 8 and spec(3) with
// 6, while spec(1, 1, 26, 0, 4) keeps its 4. A heading of these styles therefore cannot get 0
// through this function; the field would have to be set afterwards.
ParaSpec spec(int32_t style, int32_t align = 0, float size = 0, float before = 0, float after = 0) {
    ParaSpec s;
    s.style = style;
    s.align = align;
    s.font_size = size;
    s.space_before = before;
    s.space_after = after;
    // Headings get room below them unless the row says otherwise.
    if (after == 0) s.space_after = style == 1 ? 10 : style == 2 ? 8 : style == 3 ? 6 : 0;
    return s;
}
// Works on its own copy, as shaded() does, so the two can be wrapped around a spec() call and a
// caller's own spec stays unchanged.
ParaSpec page_break(ParaSpec s) {
    s.page_break = true;
    return s;
}
ParaSpec shaded(ParaSpec s, uint32_t colour, bool border = false) {
    s.shading = colour;
    s.border = border;
    return s;
}

// The ids of the critical rows in table order, joined by "-", with no dash before the first:
// 2-3-4-7-9-10 and so on up to 24. The order is right because the table lists an activity after
// its predecessors.
std::string critical_path_text() {
    std::string path;
    for (const Activity& a : samples::cpm_activities())
        if (a.critical) path += (path.empty() ? "" : "-") + std::to_string(a.id);
    return path;
}

std::string case_line() { return std::string("Caso: proyecto ") + samples::kProjectName + " para " + samples::kClientName; }

void work_breakdown_table(TextEditor& editor) {
    std::vector<std::vector<std::string>> rows;
    for (const Activity& a : samples::cpm_activities())
        rows.push_back({std::to_string(a.id), a.phase, a.name, a.predecessors, std::to_string(a.duration), a.owner});
    // Six headings, six widths and six cells to a row; the widths are shares that add up to 1. A
    // new column has to go into the three lists at the same position.
    samples::append_table(editor, {"ID", "Fase", "Actividad", "Predec.", "Dur (sem)", "Responsable"}, rows,
                          {0.06f, 0.14f, 0.36f, 0.10f, 0.10f, 0.24f}, kGridTable);
}

void critical_path_table(TextEditor& editor) {
    std::vector<std::vector<std::string>> rows;
    // A critical row is marked twice, by the sign before its id and by "Si *" in the last cell.
    // The note below the table explains both, so the wording there depends on this row.
    for (const Activity& a : samples::cpm_activities())
        rows.push_back({(a.critical ? kCriticalMark : "") + std::to_string(a.id), a.name, std::to_string(a.es),
                        std::to_string(a.ef), std::to_string(a.ls), std::to_string(a.lf), std::to_string(a.slack),
                        a.critical ? "Si *" : "No"});
    samples::append_table(editor, {"ID", "Actividad", "ES", "EF", "LS", "LF", "Holgura", "Critica"}, rows,
                          {0.08f, 0.34f, 0.08f, 0.08f, 0.08f, 0.08f, 0.13f, 0.13f}, kGridTable);
}

// Draws the schedule with text cells: 2 label columns and 21 columns of two weeks, k = 0, 2, ...
// 40, which reach the project's end at week 42. The headings show the first week of the pair
// counted from 1, so 1, 3, ... 41. A longer project needs a higher limit in both loops, or its
// last weeks are cut off.
void gantt_table(TextEditor& editor) {
    std::vector<std::string> columns = {"ID", "Actividad"};
    std::vector<float> widths = {0.04f, 0.24f};
    for (int32_t k = 0; k <= 40; k += 2) {
        columns.push_back(std::to_string(k + 1));
        // The week columns share what the labels leave: 0.04 + 0.24 + 0.72 = 1. The 21 is the
        // number of passes of this loop and must follow its limit.
        widths.push_back(0.72f / 21);
    }
    std::vector<std::vector<std::string>> rows;
    // A cell is filled when the activity's time from es up to, but not including, ef overlaps the
    // column's two weeks. Activity 12 (15 to 18) fills k = 14 and k = 16, but not k = 18, where it
    // has already ended. An activity of one week, such as 1 (0 to 1), still fills a whole cell.
    for (const Activity& a : samples::cpm_activities()) {
        std::vector<std::string> row = {std::to_string(a.id), a.name};
        // Column k covers weeks k and k + 1.
        for (int32_t k = 0; k <= 40; k += 2)
            row.push_back(a.es < k + 2 && k < a.ef ? (a.critical ? kFullBlock : kShadeBlock) : "");
        rows.push_back(std::move(row));
    }
    samples::append_table(editor, columns, rows, widths, kListTable);
}

}  // namespace

std::string cpm_output_name() {
    std::string name = samples::kProjectName;
    // Spaces become underscores and ASCII small letters capitals; other characters stay. "Arnes
    // K7" gives Entregable1_ARNES_K7.docx.
    for (char& c : name) c = c == ' ' ? '_' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return "Entregable1_" + name + ".docx";
}

// Writes the report into the editor in reading order, sets the page and document setup, then
// exports to `path` and returns whether that succeeded. The table functions append at the same
// running end as `add`, so their place among the calls is their place in the report. With no
// document it returns false before touching `summary`.
bool build_cpm_deliverable(TextEditor& editor, const std::string& path, std::string& summary) {
    if (editor.doc == nullptr) return false;
    editor.new_document();
    auto add = [&](const std::string& text, const ParaSpec& s) { samples::append_paragraph(editor, text, s); };
    const ParaSpec normal = spec(0);
    // Cover.
    for (int i = 0; i < 2; ++i) add("", normal);
    add("UTN", spec(1, 1, 26, 0, 4));
    add("Universidad Tecnologica del Norte", spec(3, 1));
    // An empty paragraph with shading makes the coloured band across the cover.
    add("", shaded(spec(0, 1, 0, 2, 2), kBand));
    for (int i = 0; i < 2; ++i) add("", normal);
    add("Ingenieria Industrial - Administracion de Proyectos", spec(2, 1));
    add(kReportTitle, spec(1, 1, 20, 6, 6));
    add(case_line(), spec(3, 1));
    for (int i = 0; i < 3; ++i) add("", normal);
    // The three grey lines are spaced to read as one block: room above the first, room below the
    // last and none set between them.
    add(kStudent, shaded(spec(0, 1, 0, 2, 0), kLightGrey));
    add(std::string("Fecha de entrega: ") + samples::kDeliveryDate, shaded(spec(0, 1), kLightGrey));
    add(std::string("Inicio del proyecto: ") + samples::kStartDate, shaded(spec(0, 1, 0, 0, 2), kLightGrey));
    // Contents.
    add("Tabla de contenido", page_break(spec(1)));
    add("", normal);
    // The contents are plain lines typed by hand, without page numbers, so a renamed or added
    // section has to be changed here as well.
    for (const char* line : {"1. Estructura de desglose del trabajo", "2. Calculo de la ruta critica",
                             "3. Resumen de la ruta critica", "4. Diagrama de Gantt", "5. Conclusiones",
                             "6. Referencias"})
        add(line, spec(0, 0, 0, 0, 4));
    // Development.
    add("Desarrollo", page_break(spec(1)));
    add("1. Estructura de desglose del trabajo", spec(2));
    add("El proyecto se divide en cinco fases de planeacion de la calidad con 24 actividades y sus dependencias.",
        normal);
    work_breakdown_table(editor);
    add("", normal);
    add("2. Calculo de la ruta critica", spec(2));
    add("Con un paso hacia adelante y otro hacia atras se obtienen los tiempos tempranos, tardios y la holgura.",
        normal);
    critical_path_table(editor);
    add("Las actividades marcadas con \xE2\x96\xB6 y \"Si *\" tienen holgura cero y forman la ruta critica.",
        spec(5));
    add("", normal);
    add("3. Resumen de la ruta critica", spec(2));
    // The path and the duration come from the project data rather than from typed text. The two
    // paragraphs share shade and border so that they look like one summary box.
    add("RUTA CRITICA:  " + critical_path_text(), shaded(spec(0, 0, 0, 6, 2), kSummaryShade, true));
    add("DURACION: " + std::to_string(samples::kProjectWeeks) + " semanas    |    SOP (entrega a " +
            samples::kClientName + "): " + samples::kDeliveryDate,
        shaded(spec(0, 0, 0, 0, 6), kSummaryShade, true));
    add("Cualquier retraso en una actividad critica mueve la fecha de inicio de produccion.", normal);
    add("", normal);
    add("4. Diagrama de Gantt", page_break(spec(2)));
    add("Cada columna representa dos semanas a partir del inicio del proyecto.", normal);
    gantt_table(editor);
    add("Leyenda: \xE2\x96\x88 actividad critica, \xE2\x96\x92 actividad con holgura.", spec(5));
    add("", normal);
    // Conclusion.
    add("Conclusiones", page_break(spec(1)));
    // The same sentence goes into the request and into the ready-made conclusion, so both start
    // from the same path, duration and delivery date.
    const std::string facts = "La ruta critica " + critical_path_text() + " fija una duracion de " +
                              std::to_string(samples::kProjectWeeks) + " semanas y la entrega el " +
                              samples::kDeliveryDate + ".";
    const samples::AssistantParagraph conclusion = samples::assistant_paragraph(
        "Redacta un parrafo formal de conclusion para un informe de proyecto. " + facts +
            " Explica por que vigilar las actividades criticas protege la fecha de entrega.",
        facts + " Vigilar las actividades criticas protege la fecha de entrega y la holgura de las demas permite "
                "nivelar los recursos.");
    add(conclusion.text, normal);
    // The reader is told when the ready-made text was used. The note adds a paragraph, so the
    // count in the summary is one higher in that case.
    if (conclusion.source == "fallback")
        add("Nota: la conclusion se redacto de forma determinista porque no habia un modelo local cargado.", spec(5));
    add("", normal);
    add("Referencias", page_break(spec(1, 0, 0, 0, 10)));
    add("Las fuentes consultadas para este entregable son:", normal);
    for (const char* entry : {"AIAG. (2008). Advanced product quality planning and control plan (2.a ed.).",
                              "Kerzner, H. (2022). Project management (13.a ed.). Wiley.",
                              "Project Management Institute. (2021). PMBOK guide (7.a ed.)."})
        add(entry, normal);

    editor.orientation = 0;
    editor.page_size = 0;
    editor.margins = 0;
    editor.setup.header_footer = true;
    editor.setup.page_number_field = true;
    editor.setup.header_text = kReportTitle;
    // The same line as on the cover, built again from the project and client names.
    editor.setup.footer_text = case_line();
    editor.setup.properties[0] = kReportTitle;
    editor.setup.properties[1] = kStudent;
    editor.setup.properties[2] = "Ruta critica del proyecto " + std::string(samples::kProjectName);
    editor.setup.properties[3] = "CPM; WBS; Gantt; APQP";
    editor.setup.properties[4] = "Entregable de curso";

    const auto& save = document_services().export_docx;
    // With no export_docx set the call is skipped and the result is false; the document stays
    // built in the editor.
    const bool saved = save && save(editor, path);
    // The counts and the conclusion's source are read after the build; the table styles and the
    // header and footer entry are fixed text, to be edited if those settings change.
    summary = "paragraphs=" + std::to_string(editor.paragraph_count()) + " tables=" +
              std::to_string(editor.tables.size()) + " styled_tables=grid+list header+footer=on conclusion_source=" +
              conclusion.source;
    app::default_log().info("build_cpm_deliverable: {} ({})", saved ? "saved" : "FAILED", summary);
    return saved;
}

}  // namespace kestova::writer
