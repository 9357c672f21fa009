// The critical-path sample workbook: the activity table and its CPM formulas, the Gantt sheet, the
// summary with the assistant's conclusion, the taught phrases, the .xlsx copy and the report.
#include "cpm_deliverable.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "assistant_seam.hpp"
#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_runtime.h"
#include "print_seam.hpp"
#include "text_helpers.hpp"
#include "sheet_look.hpp"

namespace kestova::calc {

namespace {

// Computes a fixed 24-activity schedule in C++ and writes the same schedule into the grid as live
// formulas, so colours come from the computed copy and numbers from the sheet. run_cpm_deliverable
// drives it all: it fills the active sheet, adds two more through deliverable_add_sheet, teaches
// the learn store, gathers export records from the sheets, and returns a text report. The grid
// holds one loaded sheet at a time, so cells, styles, merges and charts go to whichever sheet was
// loaded last. Steps that depend on a sheet, a service or the learn store are skipped when it is
// absent.
constexpr uint32_t kGreen = 0xFF217346, kDarkGreen = 0xFF16522F, kDarkBlue = 0xFF1F4E79, kRed = 0xFFC00000;
constexpr uint32_t kGreyText = 0xFF404040, kLightFill = 0xFFF2F7F4;
constexpr uint32_t kCriticalFill = 0xFFF9D9D6, kOddBand = 0xFFEBF3EE, kSlackBar = 0xFFDDEBF7;
constexpr uint32_t kBorderGrey = 0xFFD0D7D3, kGanttTab = 0xFF2E75B6, kSummaryTab = 0xFFBF8F00;

// Serves as the latest finish of activities without successors, so it has to equal the earliest
// finish of activity 24. A changed duration or dependency also touches the literal 42 and \"20 de
// 24\" texts, kPath and the narrative, none of which are computed.
constexpr int32_t kProjectWeeks = 42;
constexpr const char* kStart = "1 de enero de 2026";
// Plain text, not derived from kStart at run time. The two agree because 42 weeks are 294 days,
// and 294 days after 1 January 2026 is 22 October 2026.
constexpr const char* kDelivery = "22 de octubre de 2026";
// The ids whose slack comes out as zero. Activities 1, 5, 6 and 8 are absent because their slacks
// are 1, 38, 38 and 7 weeks.
constexpr const char* kPath = "2-3-4-7-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24";
constexpr const char* kChartTitle = "Duración por actividad (semanas)";

// One activity whose id is its position in the table plus one. Durations are in weeks, and
// predecessors is a comma-separated list of ids; \"-\" holds no digits, so it parses to an empty
// list.
struct ActivityRow {
    int32_t phase, duration;
    const char* name;
    const char* predecessors;
};

// The sample project: a bracket for an electric vehicle's battery tray, made by a fictional
// supplier ("Forjados Valdeluz") for a fictional carmaker ("Automoción Brezo").
constexpr ActivityRow kActivities[24] = {
    {1, 2, "Definición del alcance y voz del cliente", "-"},
    {1, 1, "Constitución del equipo multifuncional", "-"},
    {2, 2, "Plan de calidad preliminar y objetivos", "2"},
    {2, 3, "Diseño del producto y revisión DFMEA", "1,3"},
    {3, 1, "Lista preliminar de materiales", "3"},
    {3, 1, "Diagrama de flujo preliminar del proceso", "3"},
    {3, 12, "Diseño y fabricación de utillajes y matrices de estampación de la serie", "4"},
    {3, 6, "Homologación de proveedores de componentes", "4"},
    {4, 1, "Instalación de equipos en la línea piloto", "7"},
    {4, 1, "Análisis PFMEA del proceso", "8,9"},
    {4, 1, "Plan de control de prelanzamiento", "10"},
    {4, 3, "Instrucciones de proceso y formación de operarios", "11"},
    {4, 2, "Estudio del sistema de medición (MSA)", "12"},
    {4, 1, "Prueba de producción piloto", "13"},
    {4, 2, "Estudio preliminar de capacidad del proceso", "13,14"},
    {4, 1, "Validación del embalaje y etiquetado", "15"},
    {4, 2, "Ensayos de validación del producto", "16"},
    {4, 1, "Plan de control de producción", "17"},
    {4, 1, "Aprobación de piezas de producción (PPAP)", "18"},
    {4, 1, "Revisión de la preparación de la línea", "19"},
    {4, 2, "Corrida a ritmo de producción", "20"},
    {4, 1, "Cierre de acciones pendientes", "21"},
    {4, 2, "Liberación para producción en serie", "21,22"},
    {5, 2, "Arranque de producción y entrega al cliente (SOP)", "23"},
};

// A pair of strings used by two tables: in kPhrases the second field is a command id, in kAnswers
// it is the full answer text.
struct Phrase {
    const char* text;
    const char* command;
};

// Several phrases may lead to the same command, as the first two do. The first phrase is asked
// again after teaching to fill the report's predict line, so its wording must stay equal to the
// one used there.
constexpr Phrase kPhrases[] = {
    {"grafica de gantt del proyecto", "ins.chart.bar"},
    {"inserta un grafico de barras", "ins.chart.bar"},
    {"resalta la ruta critica", "format.cf"},
    {"formato condicional a las holguras", "format.cf"},
    {"pon la duracion en formato de numero", "fmt.number"},
    {"define un nombre para la ruta critica", "name.define"},
    {"guarda el libro como excel", "file.savexlsx"},
    {"centra los encabezados de la tabla", "al.center"},
    {"pon el texto en mayusculas", "case.upper"},
    {"convierte a minusculas", "case.lower"},
    {"justifica el texto de la celda", "al.justify"},
    {"aplica un conjunto de iconos", "fmt.iconset"},
    {"da formato automatico a la tabla", "format.autoformat"},
    {"abre el administrador de estilos", "styles.manager"},
};

// The answer about the SOP event is recalled by its exact question for the report. Weeks, dates
// and slacks quoted here are fixed text and have to follow any change to the activity table.
constexpr Phrase kAnswers[] = {
    {"que es la ruta critica",
     "La ruta crítica es la secuencia más larga de actividades dependientes; cualquier retraso en ella retrasa el fin "
     "del proyecto."},
    {"cual es la ruta critica del soporte de bateria",
     "2-3-4-7-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24: 20 actividades con holgura cero que suman 42 semanas."},
    {"cuanto dura el proyecto del soporte de bateria", "El proyecto dura 42 semanas como mínimo."},
    {"cuando es el evento sop",
     "El SOP se compromete al final de la semana 42, el 22 de octubre de 2026, contando desde el 1 de enero de 2026."},
    {"que es cpm",
     "CPM (método de la ruta crítica) calcula las fechas tempranas y tardías de cada actividad para hallar la duración "
     "mínima del proyecto."},
    {"que es wbs",
     "La WBS (estructura de desglose del trabajo) divide el proyecto en entregables y paquetes de trabajo."},
    {"que es holgura",
     "La holgura es el margen de una actividad: LS - ES = LF - EF. Es cero en las actividades críticas."},
    {"que es un diagrama de gantt",
     "Un diagrama de Gantt dibuja cada actividad como una barra sobre el calendario del proyecto."},
    {"que actividad no es critica al inicio",
     "La actividad 1 tiene una semana de holgura; la ruta crítica entra por 2-3-4."},
    {"cuantas fases tiene apqp", "APQP tiene cinco fases, de la fase 1 a la fase 5."},
};

// The style of a cell of the active sheet changed in place (the default when it has none).
void restyle(CellGrid& g, int32_t col, int32_t row, const std::function<void(CellStyle&)>& change) {
    const uint64_t key = cell_key(col, row);
    const auto it = g.cell_styles.find(key);
    // Starts from the existing style, so successive calls on one cell add up: a field the callback
    // leaves alone keeps its earlier value. The Gantt bars and the red slack cells rely on this.
    CellStyle st = it != g.cell_styles.end() ? it->second : CellStyle{};
    change(st);
    // A default style is removed instead of stored, because the export loop emits a record for
    // each styled cell, even an empty one.
    if (st.is_default()) g.cell_styles.erase(key);
    else g.cell_styles[key] = st;
}

// 15 is 1 + 2 + 4 + 8, the top, right, bottom and left bits that style_to_export_cell tests one by
// one.
void boxed(CellStyle& st, uint32_t color) {
    st.borders = 15;
    st.border_color = color;
}

void title16(CellGrid& g, int32_t col, int32_t row) {
    restyle(g, col, row, [](CellStyle& st) {
        st.bold = true;
        st.font_size = 16;
        st.font_color = kWhite;
        st.fill_color = kGreen;
        st.h_align = 2;
        st.v_align = 2;
    });
}

void subtitle(CellGrid& g, int32_t col, int32_t row) {
    restyle(g, col, row, [](CellStyle& st) {
        st.italic = true;
        st.font_size = 9;
        st.font_color = kGreyText;
        st.fill_color = kLightFill;
        st.v_align = 2;
    });
}

// Forms a pair with kpi_value: the block colour is the fill here and the font colour there, so a
// label and the figure under it read as one card.
void kpi_label(CellGrid& g, int32_t col, int32_t row, uint32_t block) {
    restyle(g, col, row, [block](CellStyle& st) {
        st.bold = true;
        st.font_size = 9;
        st.font_color = kWhite;
        st.fill_color = block;
        st.h_align = 2;
        st.v_align = 2;
    });
}

void kpi_value(CellGrid& g, int32_t col, int32_t row, uint32_t block, float size) {
    restyle(g, col, row, [block, size](CellStyle& st) {
        st.bold = true;
        st.font_size = size;
        st.font_color = block;
        st.fill_color = kLightFill;
        st.h_align = 2;
        st.v_align = 2;
        boxed(st, kBorderGrey);
    });
}

// The activity row recipe of both sheets: `left_col` left-aligned, column A bold.
void activity_cell(CellGrid& g, int32_t col, int32_t row, const CpmActivity& a, size_t index, int32_t left_from,
                   int32_t left_to) {
    // Capturing by reference is fine because restyle runs the callback before it returns.
    restyle(g, col, row, [&](CellStyle& st) {
        st.bold = col == 0;
        st.font_color = kGreyText;
        // The critical fill wins over banding. For the other rows the zero-based index decides:
        // activity 6 has index 5 and gets the band, activity 1 has index 0 and stays white.
        st.fill_color = a.critical ? kCriticalFill : index % 2 == 1 ? kOddBand : kWhite;
        // The left-aligned range is inclusive at both ends; columns outside it are centred. The
        // CPM sheet passes 1 to 3, the Gantt sheet 1 to 1.
        st.h_align = col >= left_from && col <= left_to ? 1 : 2;
        st.v_align = 2;
        boxed(st, kBorderGrey);
    });
}

// The sheet's cells, merges, widths and heights as export records (sheet index s).
void add_export_records(CellGrid& g, int32_t s, std::vector<kstv_xlsx_cell_ms>& cells,
                        std::vector<std::string>& texts_keep, std::vector<kstv_xlsx_range_ms>& merges,
                        std::vector<kstv_xlsx_colw_ms>& widths, std::vector<kstv_xlsx_rowh_ms>& heights,
                        std::vector<std::pair<size_t, int>>& text_slots) {
    const SheetView view = sheet_view(g, s);
    if (view.sheet == nullptr) return;
    // Starting at -1 keeps the walk below from running unless the bounds call reports a used
    // column and row.
    int32_t used_col = -1, used_row = -1;
    kstv_sheet_used_bounds(view.sheet, &used_col, &used_row, nullptr);
    auto style_of = [&](int32_t c, int32_t r) {
        const auto it = view.cell_styles->find(cell_key(c, r));
        return it != view.cell_styles->end() ? style_to_export_cell(it->second) : kstv_xlsx_style{};
    };
    // Texts live in texts_keep; their pointers are set once the pool stops growing.
    auto keep = [&](std::string text, int field) {
        texts_keep.push_back(std::move(text));
        // Refers to the record pushed last, so keep must follow cells.push_back. An index is
        // stored instead of a pointer because cells may reallocate while it grows. Field 1 selects
        // the formula pointer and 0 the text pointer; entry i here always belongs to entry i of
        // texts_keep.
        text_slots.emplace_back(cells.size() - 1, field);
    };
    if (used_col >= 0 && used_row >= 0) {
        walk_used_cells(view.sheet, CellRect{0, 0, used_col, used_row}, [&](int32_t c, int32_t r) {
            const int32_t kind = kstv_sheet_cell_kind(view.sheet, c, r);
            // Empty cells are left to the style loop further down, which picks up those that have
            // formatting.
            if (kind == 0) return;
            kstv_xlsx_cell_ms cell{};
            cell.sheet = s;
            cell.row = r;
            cell.col = c;
            cell.style = style_of(c, r);
            cells.push_back(cell);
            if (kind == 1) {
                cells.back().type = 1;
                cells.back().number = kstv_sheet_cell_number(view.sheet, c, r);
            } else if (kind == 3) {
                // This kind gets both parts: the current number and, through slot 1, a text for
                // the formula field. For example, a computed earliest start carries its value
                // beside its MAX expression.
                cells.back().type = 1;
                cells.back().number = kstv_sheet_cell_number(view.sheet, c, r);
                keep(read_cell_text(view.sheet, c, r, false), 1);
            } else if (kind == 4) {
                keep(read_cell_text(view.sheet, c, r, true), 0);
            } else {
                keep(read_cell_text(view.sheet, c, r, false), 0);
            }
        });
    }
    // Second pass for cells that have a style but no content, such as the Gantt bars. Without it
    // their fills would not reach the workbook.
    for (const auto& [key, st] : *view.cell_styles) {
        const int32_t c = key_col(key), r = key_row(key);
        // Cells with content were already written with their style by the walk above, so skipping
        // them here prevents two records for one position.
        if (kstv_sheet_cell_kind(view.sheet, c, r) != 0) continue;
        kstv_xlsx_cell_ms cell{};
        cell.sheet = s;
        cell.row = r;
        cell.col = c;
        cell.style = style_to_export_cell(st);
        cells.push_back(cell);
        // An empty string is kept so that the record's text pointer ends up at a valid empty text
        // like the others.
        keep(std::string(), 0);
    }
    // Pixel widths are divided by 7 for the export, so 340 becomes about 48.6. Zero or negative
    // widths produce no record.
    for (const auto& [col, px] : *view.col_widths)
        if (px / 7 > 0) widths.push_back(kstv_xlsx_colw_ms{s, col, px / 7.0});
    // The export range takes row before column, the reverse of the column-first order used by
    // MergeRange and deliverable_add_merge.
    for (const auto& [key, m] : *view.merges)
        merges.push_back(kstv_xlsx_range_ms{s, m.first_row, m.first_col, m.last_row, m.last_col});
    // Pixels become points at 0.75 each, so the 34 pixel title row is exported as 25.5.
    for (const auto& [row, px] : *view.row_heights)
        if (px * 0.75 > 0) heights.push_back(kstv_xlsx_rowh_ms{s, row, px * 0.75});
}

// A bar chart over the selected rectangle, framed and titled (charts are kept by the program only).
bool add_bar_chart(CellGrid& g, const CellRect& data, float x, float y, float w, float h) {
    if (g.sheet == nullptr) return false;
    // The selection is moved over the data first and returned to A1 after the chart is stored, so
    // the caller loses whatever was selected before.
    g.set_active_cell(data.first_col, data.first_row);
    g.extend_selection_to(data.last_col, data.last_row);
    Chart chart;
    chart.kind = 3;
    chart.first_col = data.first_col;
    chart.first_row = data.first_row;
    chart.last_col = data.last_col;
    chart.last_row = data.last_row;
    chart.x = x;
    chart.y = y;
    chart.width = w;
    chart.height = h;
    chart.title = kChartTitle;
    // The chart joins the grid's current list, so this has to run while the sheet it belongs to is
    // loaded.
    g.charts.push_back(chart);
    g.set_active_cell(0, 0);
    g.selected_chart = -1;
    return true;
}

// Gives six decimals, so 0.5 becomes \"0.500000\". snprintf cuts a longer result to fit the
// buffer.
std::string cpm_number_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

}  // namespace

// Collects each run of digits and treats any other character as a separator: \"1,3\" gives 1 and
// 3, while \"-\" and a null pointer give an empty list. A minus sign is a separator too, so \"-5\"
// yields 5.
std::vector<int64_t> parse_int_list(const char* text) {
    std::vector<int64_t> out;
    if (text == nullptr) return out;
    bool in_run = false;
    int64_t value = 0;
    for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            const int64_t digit = *p - '0';
            // The limit is tested before multiplying, since signed overflow is undefined. A run
            // too long for 64 bits settles at the maximum and stays there, because further digits
            // fail the same test.
            value = value > (std::numeric_limits<int64_t>::max() - digit) / 10 ? std::numeric_limits<int64_t>::max()
                                                                                : value * 10 + digit;
            in_run = true;
            continue;
        }
        // The terminating zero also passes through here before the loop breaks. That is what
        // stores a number at the end of the text, such as the 14 in \"13,14\".
        if (in_run) out.push_back(value);
        in_run = false;
        value = 0;
        if (*p == '\0') break;
    }
    return out;
}

// Builds the schedule in three passes: copy the table and record successors, go forward for
// earliest dates, go backward for latest dates and slack. The vector is in id order, so activity p
// sits at index p - 1, which both date passes rely on.
std::vector<CpmActivity> cpm_activities() {
    std::vector<CpmActivity> acts;
    // 25 slots let an id from 1 to 24 index its list directly; slot 0 stays empty.
    std::vector<std::vector<int32_t>> succ(25);
    for (int32_t i = 0; i < 24; ++i) {
        CpmActivity a;
        a.id = i + 1;
        a.phase = kActivities[i].phase;
        a.duration = kActivities[i].duration;
        a.name = kActivities[i].name;
        a.predecessors = kActivities[i].predecessors;
        acts.push_back(a);
        for (const int64_t p : parse_int_list(a.predecessors))
            if (p >= 1 && p <= 24) succ[static_cast<size_t>(p)].push_back(a.id);
    }
    for (CpmActivity& a : acts) {  // predecessors always come earlier in the table
        a.es = 0;
        // The earliest start is the largest earliest finish among the predecessors. Activity 4
        // waits for 1, finishing at 2, and 3, finishing at 3, so it starts at 3 and ends at 6. Ids
        // outside 1 to 24 are ignored.
        for (const int64_t p : parse_int_list(a.predecessors))
            if (p >= 1 && p <= 24) a.es = std::max(a.es, acts[static_cast<size_t>(p - 1)].ef);
        a.ef = a.es + a.duration;
    }
    // Runs in reverse because a successor's latest start must be known first, and successors have
    // higher ids. Activity 8 finishes at the latest when 10 must start, at 19; minus its 6 weeks
    // that is 13, against an earliest start of 6, so its slack is 7.
    for (auto it = acts.rbegin(); it != acts.rend(); ++it) {
        // Stays at the project end for activities nobody waits for, which are 5, 6 and 24.
        it->lf = kProjectWeeks;
        for (const int32_t s : succ[static_cast<size_t>(it->id)]) it->lf = std::min(it->lf, acts[static_cast<size_t>(s - 1)].ls);
        it->ls = it->lf - it->duration;
        it->slack = it->ls - it->es;
        it->critical = it->slack == 0;
    }
    return acts;
}

// Letters act as digits from 1 to 26 with no zero, hence the n - 1 in both places. Column 25 gives
// \"Z\"; column 26 gives n = 27, first \"A\", then n = 1 and another \"A\", so \"AA\". The 64-bit
// counter lets the largest column be incremented without overflow, and a negative column gives an
// empty string.
std::string deliverable_col_letters(int32_t col) {
    std::string out;
    for (int64_t n = static_cast<int64_t>(col) + 1; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
    return out;
}

// Takes zero-based positions and returns the one-based form used in formulas: column 6, row 9 is
// \"G10\".
std::string deliverable_cell_ref(int32_t col, int32_t row) {
    return deliverable_col_letters(col) + std::to_string(static_cast<int64_t>(row) + 1);
}

// Whatever is reported in err goes no further, so callers learn nothing about a failed write. They
// test grid.sheet before their first call.
void deliverable_set_cell(CellGrid& grid, int32_t col, int32_t row, const std::string& text) {
    kstv_error err{};
    kstv_sheet_set_cell(grid.sheet, col, row, text.c_str(), &err);
}

// Merges are keyed by their top-left cell, so a second merge from the same corner replaces the
// first. Overlaps with other merges are not examined. The return value is the last row covered.
int32_t deliverable_add_merge(CellGrid& grid, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    grid.merges[cell_key(c1, r1)] = MergeRange{c1, r1, c2, r2};
    return r2;
}

// Estimates the width from the longest text, header included. Lengths are in bytes, so an accented
// letter in UTF-8 counts twice. \"ID\" alone gives 32.8 and is raised to 46; \"Predecesoras\"
// gives 106.8; from 44 bytes on the result is held at 340.
void deliverable_fit_column(CellGrid& grid, int32_t col, const std::string& header, const std::vector<std::string>& texts) {
    size_t length = header.size();
    for (const std::string& t : texts) length = std::max(length, t.size());
    const double width = std::clamp(7.4 * static_cast<double>(length) + 18.0, 46.0, 340.0);
    grid.col_widths[col] = static_cast<float>(width);
}

bool deliverable_add_sheet(CellGrid& grid, const std::string& name, uint32_t tab_color) {
    // The new sheet is created before the current one is put away, so a failure returns with the
    // loaded sheet still in place.
    std::unique_ptr<SheetState> state = grid.make_sheet(name, false);
    if (!state) return false;
    state->tab_color = tab_color;
    // Saves the loaded sheet's state before load_sheet replaces it; otherwise the work done on
    // that sheet since it was loaded would be lost. On success the new sheet is the loaded one and
    // later writes go to it.
    grid.store_sheet();
    grid.sheets.push_back(std::move(state));
    grid.load_sheet(static_cast<int32_t>(grid.sheets.size()) - 1);
    return true;
}

// Maps the grid's style onto the export's narrower set. Alignment 4 is exported as left, unknown
// alignments become 0, and single and double underline share one flag.
kstv_xlsx_style style_to_export_cell(const CellStyle& st) {
    kstv_xlsx_style out{};
    out.bold = st.bold ? 1 : 0;
    out.italic = st.italic ? 1 : 0;
    out.font_color = st.font_color;
    out.fill_color = st.fill_color;
    out.font_size = st.font_size;
    out.h_align = st.h_align == 1 || st.h_align == 4 ? 1 : st.h_align == 2 ? 2 : st.h_align == 3 ? 3 : 0;
    out.v_align = st.v_align >= 1 && st.v_align <= 3 ? st.v_align : 0;
    out.wrap = st.wrap ? 1 : 0;
    out.underline = st.underline || st.double_underline ? 1 : 0;
    out.strike = st.strike ? 1 : 0;
    if (st.borders & 1) out.border_top = 1;
    if (st.borders & 2) out.border_right = 1;
    if (st.borders & 4) out.border_bottom = 1;
    if (st.borders & 8) out.border_left = 1;
    return out;
}

// Overwrites the active sheet, appends the Gantt and summary sheets, then teaches, exports and
// reports. The order matters: each sheet is finished before the next is added, and the export
// comes after the last cell is written. A failed export is logged and shown in the report, which
// is returned either way.
std::string run_cpm_deliverable(CellGrid& g, const std::string& xlsx_path) {
    const std::vector<CpmActivity> acts = cpm_activities();
    // Rebuilt here because cpm_activities keeps its successor lists to itself, and the
    // latest-finish formulas need them.
    std::vector<std::vector<int32_t>> successors(25);
    for (const CpmActivity& a : acts)
        for (const int64_t p : parse_int_list(a.predecessors))
            if (p >= 1 && p <= 24) successors[static_cast<size_t>(p)].push_back(a.id);

    // 1-10. The CPM sheet.
    if (g.active_sheet >= 0 && g.active_sheet < static_cast<int32_t>(g.sheets.size())) {
        SheetState& state = *g.sheets[static_cast<size_t>(g.active_sheet)];
        // The sheet keeps its present name when \"CPM\" is already taken; the tab colour is set
        // regardless.
        if (!g.name_in_use("CPM", g.active_sheet)) state.name = "CPM";
        state.tab_color = kGreen;
    }
    if (g.sheet != nullptr) {
        // Opens a batch that the matching end call closes after the table is written. Code added
        // in between must not leave early. The formulas refer to rows that are filled later in the
        // same batch.
        kstv_sheet_begin_bulk(g.sheet);
        // Blanks A1:L40, a margin around the table, which ends at K33, so earlier contents of the
        // sheet do not show between or beside the new cells.
        for (int32_t r = 0; r < 40; ++r)
            for (int32_t c = 0; c < 12; ++c) deliverable_set_cell(g, c, r, "");
        deliverable_set_cell(g, 0, 0, "Cronograma APQP del soporte de batería: método de la ruta crítica (CPM)");
        deliverable_set_cell(g, 0, 1,
                             "Caso: Forjados Valdeluz lanza el soporte de batería del vehículo eléctrico de Automoción Brezo");
        deliverable_set_cell(g, 0, 2, "Alumno: ____________________     Curso: ____________________     Fecha: __________");
        deliverable_set_cell(g, 0, 4, "ACTIVIDADES");
        deliverable_set_cell(g, 2, 4, "DURACIÓN (SEM.)");
        deliverable_set_cell(g, 5, 4, "SOP");
        deliverable_set_cell(g, 9, 4, "ACTIVIDADES CRÍTICAS");
        deliverable_set_cell(g, 0, 5, "24");
        deliverable_set_cell(g, 2, 5, "42");
        deliverable_set_cell(g, 5, 5, kDelivery);
        deliverable_set_cell(g, 9, 5, "20 de 24");
        deliverable_set_cell(g, 0, 6, "RUTA CRÍTICA");
        deliverable_set_cell(g, 4, 6, kPath);
        deliverable_set_cell(g, 0, 7,
                             std::string("Inicio del proyecto: ") + kStart +
                                 "     ·     Holgura = 0 ⇒ actividad crítica (resaltada en rojo)");
        static const char* const kHeaders[] = {"ID", "Fase", "Actividad", "Predecesoras", "Duracion", "ES",
                                               "EF", "LS", "LF", "Holgura", "Critica"};
        for (int32_t c = 0; c < 11; ++c) deliverable_set_cell(g, c, 8, kHeaders[c]);
        for (const CpmActivity& a : acts) {
            const int32_t r = a.id + 8;  // zero-based row of A(id + 9)
            deliverable_set_cell(g, 0, r, std::to_string(a.id));
            deliverable_set_cell(g, 1, r, "Fase " + std::to_string(a.phase));
            deliverable_set_cell(g, 2, r, a.name);
            deliverable_set_cell(g, 3, r, a.predecessors);
            deliverable_set_cell(g, 4, r, std::to_string(a.duration));
            // Builds the earliest start as a MAX over the predecessors' EF cells. Activity 4
            // depends on 1 and 3, giving \"=MAX(G10,G12)\". The first reference brings the opening
            // text, later ones a comma.
            std::string es;
            for (const int64_t p : parse_int_list(a.predecessors)) {
                if (p < 1 || p > 24) continue;
                es += (es.empty() ? "=MAX(" : ",") + deliverable_cell_ref(6, static_cast<int32_t>(p) + 8);
            }
            // Without predecessors nothing was opened, so a plain 0 is written and no bracket is
            // closed.
            deliverable_set_cell(g, 5, r, es.empty() ? "0" : es + ")");
            deliverable_set_cell(g, 6, r, "=" + deliverable_cell_ref(5, r) + "+" + deliverable_cell_ref(4, r));
            // The mirror image for the latest finish: a MIN over the successors' LS cells.
            // Activity 3 is followed by 4, 5 and 6, giving \"=MIN(H13,H14,H15)\".
            std::string lf;
            for (const int32_t s : successors[static_cast<size_t>(a.id)])
                lf += (lf.empty() ? "=MIN(" : ",") + deliverable_cell_ref(7, s + 8);
            // Activities without successors take the project end as a literal, matching
            // kProjectWeeks in the computed schedule.
            deliverable_set_cell(g, 8, r, lf.empty() ? "42" : lf + ")");
            // Latest start depends on the latest finish in the next column, so for activity 4 it
            // is \"=I13-E13\". Slack then subtracts the earliest start from it, and the last
            // column turns a zero slack into \"SI\".
            deliverable_set_cell(g, 7, r, "=" + deliverable_cell_ref(8, r) + "-" + deliverable_cell_ref(4, r));
            deliverable_set_cell(g, 9, r, "=" + deliverable_cell_ref(7, r) + "-" + deliverable_cell_ref(5, r));
            deliverable_set_cell(g, 10, r, "=IF(" + deliverable_cell_ref(9, r) + "=0,\"SI\",\"\")");
        }
        kstv_sheet_end_bulk(g.sheet);
    }
    for (int32_t r = 0; r < 3; ++r) deliverable_add_merge(g, 0, r, 10, r);
    title16(g, 0, 0);
    restyle(g, 0, 1, [](CellStyle& st) {
        st.bold = true;
        st.font_color = kGreyText;
        st.fill_color = kLightFill;
        st.v_align = 2;
    });
    restyle(g, 0, 2, [](CellStyle& st) {
        st.italic = true;
        st.font_color = kGreyText;
        st.fill_color = kLightFill;
        st.v_align = 2;
        st.borders = 4;
    });
    // Column spans of the four cards, inclusive at both ends. Each first column must be the one
    // where the label and figure were written above, since the merge and both styles are anchored
    // there.
    const struct {
        int32_t first, last;
        uint32_t color;
    } kKpis[] = {{0, 1, kGreen}, {2, 4, kGreen}, {5, 8, kDarkBlue}, {9, 10, kRed}};
    for (const auto& k : kKpis) {
        deliverable_add_merge(g, k.first, 4, k.last, 4);
        deliverable_add_merge(g, k.first, 5, k.last, 5);
        kpi_label(g, k.first, 4, k.color);
        kpi_value(g, k.first, 5, k.color, 18);
    }
    deliverable_add_merge(g, 0, 6, 3, 6);
    restyle(g, 0, 6, [](CellStyle& st) {
        st.bold = true;
        st.font_size = 9;
        st.font_color = kWhite;
        st.fill_color = kRed;
        st.h_align = 2;
        st.v_align = 2;
    });
    deliverable_add_merge(g, 4, 6, 10, 6);
    restyle(g, 4, 6, [](CellStyle& st) {
        st.bold = true;
        st.font_color = kRed;
        st.fill_color = kLightFill;
        st.v_align = 2;
    });
    deliverable_add_merge(g, 0, 7, 10, 7);
    restyle(g, 0, 7, [](CellStyle& st) {
        st.italic = true;
        st.font_size = 9;
        st.font_color = kGreyText;
    });
    for (int32_t c = 0; c < 11; ++c)
        restyle(g, c, 8, [](CellStyle& st) {
            st.bold = true;
            st.font_color = kWhite;
            st.fill_color = kGreen;
            st.h_align = 2;
            st.v_align = 2;
            boxed(st, kDarkGreen);
        });
    for (size_t i = 0; i < acts.size(); ++i) {
        const CpmActivity& a = acts[i];
        const int32_t r = a.id + 8;
        for (int32_t c = 0; c < 11; ++c) activity_cell(g, c, r, a, i, 1, 3);
        if (!a.critical) continue;
        // Runs after activity_cell, whose pale fill and grey font it replaces in the slack and
        // critical columns. The box and vertical alignment set there remain.
        for (int32_t c = 9; c < 11; ++c)
            restyle(g, c, r, [](CellStyle& st) {
                st.bold = true;
                st.font_color = kWhite;
                st.fill_color = kRed;
                st.h_align = 2;
            });
    }
    // Slack 0 highlighted: the comparison rule "=0" over J10:J33.
    CfRule rule;
    rule.kind = 10;
    rule.first_col = 9;
    rule.first_row = 9;
    rule.last_col = 9;
    rule.last_row = 32;
    rule.formula = "=0";
    // The rule depends on the slack in the cell, while the fills set above come from the computed
    // schedule. If a user edits a duration, the rule can respond but those fills stay as they are.
    g.cf_rules.push_back(rule);
    {
        std::vector<std::string> phases, names, preds;
        for (const CpmActivity& a : acts) {
            phases.push_back("Fase " + std::to_string(a.phase));
            names.push_back(a.name);
            preds.push_back(a.predecessors);
        }
        // Uses an empty list because ids have at most two digits, so the header alone decides and
        // the 46 pixel minimum applies.
        deliverable_fit_column(g, 0, "ID", {});
        deliverable_fit_column(g, 1, "Fase", phases);
        deliverable_fit_column(g, 2, "Actividad", names);
        deliverable_fit_column(g, 3, "Predecesoras", preds);
        // Measured with the shorter \"Dur.\" instead of the real header, which gives 47.6 pixels.
        deliverable_fit_column(g, 4, "Dur.", {});
    }
    for (int32_t c = 5; c <= 9; ++c) g.col_widths[c] = 52;
    g.col_widths[10] = 72;
    g.row_heights[0] = 34;
    g.row_heights[5] = 30;
    g.row_heights[8] = 26;
    // Keeps everything down to the header row in view while the activities scroll.
    g.frozen_rows = 9;
    bool chart_added = false;
    if (g.sheet != nullptr) {
        float widths = 0;
        // Adds up columns A to L to place the chart to the right of the table. The widths
        // therefore have to be set before this point.
        for (int32_t c = 0; c <= 11; ++c) widths += g.col_width(c);
        // Covers C10:E33, from activity names to durations. The result feeds the chart line of the
        // report, which does not reflect the Gantt chart.
        chart_added = add_bar_chart(g, CellRect{2, 9, 4, 32}, 48 + widths + 16, 96, 520, 380);
    }

    // 11. The Gantt sheet.
    if (deliverable_add_sheet(g, "Gantt (Timing)", kGanttTab) && g.sheet != nullptr) {
        kstv_sheet_begin_bulk(g.sheet);
        deliverable_set_cell(g, 0, 0, "Diagrama de Gantt del lanzamiento del soporte de batería");
        deliverable_set_cell(g, 0, 1,
                             std::string("Semanas 1 a 42 desde el ") + kStart +
                                 "     ·     Rojo = ruta crítica     ·     Azul = con holgura     ·     ◆ Semana 42 = SOP (" +
                                 kDelivery + ")");
        deliverable_set_cell(g, 0, 3, "ID");
        deliverable_set_cell(g, 1, 3, "Actividad");
        deliverable_set_cell(g, 2, 3, "Sem.");
        // Week w sits in column w + 2, after the three fixed columns: week 1 is column 3 and week
        // 42 is column 44. The bars and the SOP marker use the same offset.
        for (int32_t w = 1; w <= kProjectWeeks; ++w) deliverable_set_cell(g, w + 2, 3, std::to_string(w));
        for (const CpmActivity& a : acts) {
            deliverable_set_cell(g, 0, a.id + 3, std::to_string(a.id));
            deliverable_set_cell(g, 1, a.id + 3, a.name);
            deliverable_set_cell(g, 2, a.id + 3, std::to_string(a.duration));
        }
        // Row 27 is activity 24 and column 44 is week 42, so the marker lies in the last week of
        // the final bar.
        deliverable_set_cell(g, 44, 27, "◆ SOP");
        kstv_sheet_end_bulk(g.sheet);
        deliverable_add_merge(g, 0, 0, 44, 0);
        title16(g, 0, 0);
        deliverable_add_merge(g, 0, 1, 44, 1);
        subtitle(g, 0, 1);
        for (int32_t c = 0; c <= 44; ++c)
            restyle(g, c, 3, [c](CellStyle& st) {
                st.bold = true;
                st.font_color = kWhite;
                st.fill_color = c == 44 ? kRed : kGreen;
                st.h_align = 2;
                st.v_align = 2;
                boxed(st, kDarkGreen);
            });
        for (size_t i = 0; i < acts.size(); ++i) {
            const CpmActivity& a = acts[i];
            const int32_t r = a.id + 3;
            for (int32_t c = 0; c < 3; ++c) activity_cell(g, c, r, a, i, 1, 1);
            // Earliest start counts elapsed weeks, so the first busy week is es + 1 and its column
            // es + 3. Activity 7 runs from 6 to 18 and fills columns 9 to 20: twelve cells for
            // twelve weeks. Only the fill is changed, with no text written.
            for (int32_t c = a.es + 3; c <= a.ef + 2; ++c)
                restyle(g, c, r, [&a](CellStyle& st) { st.fill_color = a.critical ? kRed : kSlackBar; });
        }
        // Leaves the fill alone, so the white text stands on the red that the bar of activity 24
        // gave this cell.
        restyle(g, 44, 27, [](CellStyle& st) {
            st.bold = true;
            st.font_size = 9;
            st.font_color = kWhite;
            st.h_align = 2;
        });
        g.col_widths[0] = 34;
        g.col_widths[1] = 300;
        g.col_widths[2] = 44;
        for (int32_t c = 3; c <= 44; ++c) g.col_widths[c] = 22;
        g.row_heights[0] = 34;
        g.frozen_cols = 3;
        g.frozen_rows = 4;
        float widths = 0;
        for (int32_t c = 0; c <= 44; ++c) widths += g.col_width(c);
        add_bar_chart(g, CellRect{1, 4, 2, 27}, 48 + widths + 16, 72, 460, 420);
    }

    // 12. The conclusion, from the assistant or the fixed sentence.
    const std::string narrative =
        "El lanzamiento del soporte de batería se planificó con el método de la ruta crítica sobre 24 actividades. "
        "La ruta crítica reúne 20 de las 24 actividades, todas con holgura cero. "
        "La actividad más larga, la 7 con 12 semanas de utillajes y matrices, es la principal palanca del plazo. "
        "Las actividades 1, 5, 6 y 8 conservan entre 1 y 38 semanas de holgura. "
        "La duracion minima del proyecto es de 42 semanas. "
        "La entrega al cliente se compromete para el 22 de octubre de 2026 a partir del 1 de enero de 2026. "
        "La red de actividades sostiene la fecha comprometida.";
    const AssistantServices& services = assistant_services();
    // The service may be missing or may return an empty text; both lead to the fixed sentence
    // below. The result is used twice, in the summary sheet and in the report, so both show the
    // same words.
    std::string conclusion = services.summarize != nullptr ? services.summarize(narrative) : std::string();
    if (conclusion.empty())
        conclusion = std::string("La ruta critica gobierna las 42 semanas del proyecto; el SOP se compromete para el ") +
                     kDelivery + ".";

    // 13. The summary sheet.
    if (deliverable_add_sheet(g, "Resumen", kSummaryTab) && g.sheet != nullptr) {
        kstv_sheet_begin_bulk(g.sheet);
        deliverable_set_cell(g, 0, 0, "Resumen ejecutivo del lanzamiento del soporte de batería");
        deliverable_set_cell(g, 0, 1, "Forjados Valdeluz para Automoción Brezo · planificación APQP con CPM");
        deliverable_set_cell(g, 0, 3, "ACTIVIDADES");
        deliverable_set_cell(g, 2, 3, "DURACIÓN (SEMANAS)");
        deliverable_set_cell(g, 4, 3, "ACTIVIDADES CRÍTICAS");
        deliverable_set_cell(g, 6, 3, "SOP COMPROMETIDO");
        deliverable_set_cell(g, 0, 4, "24");
        deliverable_set_cell(g, 2, 4, "42");
        deliverable_set_cell(g, 4, 4, "20 de 24");
        deliverable_set_cell(g, 6, 4, kDelivery);
        deliverable_set_cell(g, 0, 6, "OBJETIVO DEL CASO");
        deliverable_set_cell(g, 0, 7, "Planificar el lanzamiento del soporte de batería siguiendo las cinco fases de APQP.");
        deliverable_set_cell(g, 0, 8, "Calcular las fechas tempranas y tardías de cada actividad con el método CPM.");
        deliverable_set_cell(g, 0, 9, "Identificar la ruta crítica y las holguras que permiten absorber retrasos.");
        deliverable_set_cell(g, 0, 10, "Comprobar que la fecha de SOP comprometida con el cliente es alcanzable.");
        deliverable_set_cell(g, 0, 12, "RESULTADOS DEL ANÁLISIS");
        deliverable_set_cell(g, 0, 13, "Ruta crítica:");
        deliverable_set_cell(g, 2, 13, kPath);
        deliverable_set_cell(g, 0, 14, "Duración mínima:");
        deliverable_set_cell(g, 2, 14, "42 semanas");
        deliverable_set_cell(g, 0, 15, "Inicio del proyecto:");
        deliverable_set_cell(g, 2, 15, kStart);
        deliverable_set_cell(g, 0, 16, "Entrega a Automoción Brezo (SOP):");
        deliverable_set_cell(g, 2, 16, kDelivery);
        deliverable_set_cell(g, 0, 18, "CONCLUSIÓN (generada por el asistente de Kestova)");
        deliverable_set_cell(g, 0, 19, conclusion);
        deliverable_set_cell(g, 0, 21, "REFERENCIAS");
        deliverable_set_cell(g, 0, 22, "Instituto Iberoamericano de Proyectos. Guía de los fundamentos de la dirección de "
                                       "proyectos, 7.ª ed. Madrid: IIP, 2021.");
        deliverable_set_cell(g, 0, 23, "Grupo Automoción Calidad. Planificación avanzada de la calidad del producto (APQP), "
                                       "3.ª ed. Barcelona: GAC, 2024.");
        kstv_sheet_end_bulk(g.sheet);
        deliverable_add_merge(g, 0, 0, 7, 0);
        title16(g, 0, 0);
        deliverable_add_merge(g, 0, 1, 7, 1);
        subtitle(g, 0, 1);
        // Each card is two columns wide, so first columns 0, 2, 4 and 6 fill the eight columns
        // that the title merge spans.
        const struct {
            int32_t first;
            uint32_t color;
        } kBlocks[] = {{0, kGreen}, {2, kDarkBlue}, {4, kRed}, {6, kDarkGreen}};
        for (const auto& b : kBlocks) {
            deliverable_add_merge(g, b.first, 3, b.first + 1, 3);
            deliverable_add_merge(g, b.first, 4, b.first + 1, 4);
            kpi_label(g, b.first, 3, b.color);
            kpi_value(g, b.first, 4, b.color, 16);
        }
        for (const int32_t r : {6, 12, 18, 21}) {  // deliverable_merge_row
            deliverable_add_merge(g, 0, r, 7, r);
            restyle(g, 0, r, [](CellStyle& st) {
                st.bold = true;
                st.font_color = kWhite;
                st.fill_color = kGreen;
                st.v_align = 2;
            });
        }
        for (const int32_t r : {13, 14, 15, 16}) {  // deliverable_style_row
            restyle(g, 0, r, [](CellStyle& st) {
                st.bold = true;
                st.font_color = kGreyText;
            });
            deliverable_add_merge(g, 2, r, 7, r);
            // The row is captured so that the delivery date, in row 16, alone gets the red font;
            // the other values keep their font colour.
            restyle(g, 2, r, [r](CellStyle& st) {
                st.bold = true;
                st.fill_color = kLightFill;
                st.v_align = 2;
                if (r == 16) st.font_color = kRed;
            });
        }
        deliverable_add_merge(g, 0, 19, 7, 19);
        // The conclusion can vary in length, so it wraps and starts at the top of its merged cell,
        // with a taller row set below to give it room.
        restyle(g, 0, 19, [](CellStyle& st) {
            st.wrap = true;
            st.font_color = kGreyText;
            st.fill_color = kLightFill;
            st.v_align = 1;
            boxed(st, kBorderGrey);
        });
        g.row_heights[19] = 78;
        g.row_heights[0] = 34;
        g.row_heights[4] = 30;
        g.col_widths[0] = 190;
        g.col_widths[1] = 120;
        for (int32_t c = 2; c <= 7; ++c) g.col_widths[c] = 118;
    }

    // 14. The first sheet in front.
    g.store_sheet();
    g.load_sheet(0);

    // 15. The learn store.
    uint64_t before = 0, after = 0;
    // These texts survive only when the grid has no learn store. With a store, both lines are
    // replaced by a hit or by the miss and unsure variants.
    std::string recall_line = "recall: (learn unavailable)", predict_line = "predict: (learn unavailable)";
    if (g.learn != nullptr) {
        // Each service pointer is tested on its own, so one that is absent skips its step and the
        // rest still run. The counts stay 0 without the counting service.
        if (services.learn_examples != nullptr) before = services.learn_examples(g.learn);
        if (services.learn_remember_answer != nullptr)
            for (const Phrase& a : kAnswers) services.learn_remember_answer(g.learn, a.text, a.command);
        if (services.learn_teach_command != nullptr)
            for (const Phrase& p : kPhrases) services.learn_teach_command(g.learn, p.text, p.command);
        // Saving comes before loading so that the load can find what was just taught. The second
        // count is taken between them, and the recall and prediction below run after the load.
        if (services.learn_save != nullptr) services.learn_save(g.learn);
        if (services.learn_examples != nullptr) after = services.learn_examples(g.learn);
        if (services.learn_load != nullptr) services.learn_load(g.learn);
        std::string answer, command;
        double sim = 0, conf = 0;
        const bool recalled = services.learn_recall_answer != nullptr &&
                              services.learn_recall_answer(g.learn, "cuando es el evento sop", &answer, &sim);
        // The answer is cut to 1023 bytes and the command below to 255, which bounds the length of
        // the report lines.
        recall_line = recalled ? "recall(\"cuando es el evento sop\") sim=" + cpm_number_text(sim) + " -> " + answer.substr(0, 1023)
                               : "recall(\"cuando es el evento sop\") -> (miss)";
        const bool predicted = services.learn_predict_command != nullptr &&
                               services.learn_predict_command(g.learn, "grafica de gantt del proyecto", &command, &conf);
        predict_line = predicted ? "predict(\"grafica de gantt del proyecto\") conf=" + cpm_number_text(conf) + " -> " +
                                       command.substr(0, 255)
                                 : "predict(\"grafica de gantt del proyecto\") -> (unsure)";
    }

    // 16. The .xlsx copy.
    g.store_sheet();
    g.load_sheet(g.active_sheet);
    std::vector<std::string> names;
    std::vector<kstv_xlsx_cell_ms> cells;
    std::vector<std::string> texts;
    std::vector<std::pair<size_t, int>> text_slots;
    std::vector<kstv_xlsx_range_ms> merges;
    std::vector<kstv_xlsx_colw_ms> widths;
    std::vector<kstv_xlsx_rowh_ms> heights;
    // The record vectors are shared by all sheets, and the sheet index inside each record tells
    // them apart. It must match the position in names, which is why a name is added even if a
    // sheet yields no records.
    for (int32_t s = 0; s < static_cast<int32_t>(g.sheets.size()); ++s) {
        names.push_back(g.sheets[static_cast<size_t>(s)]->name);
        add_export_records(g, s, cells, texts, merges, widths, heights, text_slots);
    }
    // Runs after the last sheet, when texts no longer grows. Earlier pointers could dangle, since
    // a reallocation moves the strings. From here until the export returns, neither texts nor
    // cells may be changed.
    for (size_t i = 0; i < text_slots.size(); ++i) {
        kstv_xlsx_cell_ms& cell = cells[text_slots[i].first];
        (text_slots[i].second == 1 ? cell.formula : cell.text) = texts[i].c_str();
    }
    std::vector<const char*> name_ptrs;
    // The same rule holds for names: it is complete by now and must stay untouched while these
    // pointers are in use.
    for (const std::string& n : names) name_ptrs.push_back(n.c_str());
    kstv_error err{};
    const kstv_result written = kstv_fmt_export_xlsx_styled_v2(
        xlsx_path.c_str(), name_ptrs.data(), static_cast<int32_t>(name_ptrs.size()), cells.data(),
        static_cast<int32_t>(cells.size()), merges.empty() ? nullptr : merges.data(), static_cast<int32_t>(merges.size()),
        widths.empty() ? nullptr : widths.data(), static_cast<int32_t>(widths.size()),
        heights.empty() ? nullptr : heights.data(), static_cast<int32_t>(heights.size()), nullptr, 0, nullptr, 0, &err);
    // Stays at -1 in the report when the export fails or the size of the written file cannot be
    // read.
    int64_t bytes = -1;
    if (written != KSTV_OK) {
        // An empty error message falls back to a fixed one, so the log entry is not blank.
        kstv_log_warn("calc", err.message[0] != '\0' ? err.message : "CPM xlsx export failed");
    } else {
        make_file_private(xlsx_path);  // the writer leaves the umask's mode
        struct stat st {};
        if (::stat(xlsx_path.c_str(), &st) == 0) bytes = static_cast<int64_t>(st.st_size);
        kstv_log_info("calc", ("CPM deliverable saved to " + xlsx_path).c_str());
    }

    // 17. The report, beside the workbook.
    std::string sheet_list;
    for (const std::string& n : names) sheet_list += (sheet_list.empty() ? "" : " | ") + n;
    std::string report = "kstv-calc CPM deliverable (--deliverable-cpm)\n";
    report += "examples_before=" + std::to_string(before) + "\n";
    report += "examples_after=" + std::to_string(after) + "\n";
    report += recall_line + "\n";
    report += predict_line + "\n";
    report += std::string("chart_tool(ins.chart.bar)=") +
              (chart_added ? "inserted, anchored right of the table (app-side; not serialised into .xlsx)" : "not inserted") +
              "\n";
    report += "sheets=" + sheet_list + "\n";
    report += "xlsx_path=" + xlsx_path + "\n";
    report += std::string("xlsx_result=") + (written == KSTV_OK ? "ok" : "FAIL") + "\n";
    report += "xlsx_bytes=" + std::to_string(bytes) + "\n";
    // Counts the formatted empty cells as well as those with content, so it is higher than the
    // number of filled cells.
    report += "cells_written=" + std::to_string(cells.size()) + "\n";
    report += "merges_written=" + std::to_string(merges.size()) + "\n";
    report += "row_heights_written=" + std::to_string(heights.size()) + "\n";
    report += "ai_narrative(kstv_ai SUMMARIZE)=" + conclusion + "\n";
    kstv_log_info("calc", report.c_str());
    // The file's outcome is not consulted here; the same text also goes to the log and back to the
    // caller.
    write_private_temp_file("kstv-calc-cpm-learn.txt", std::vector<uint8_t>(report.begin(), report.end()));
    return report;
}

}  // namespace kestova::calc
