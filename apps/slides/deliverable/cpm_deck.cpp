/*
 * Builds the eleven slides of the sample deck on the critical path method. build_cpm_slides calls
 * one builder per slide in a fixed order and then sets transitions by slide number, so adding or
 * moving a slide also means revisiting those numbers. The builders place shapes and text through
 * shared drawing helpers, with positions and sizes as fractions of the slide. The phase, Gantt and
 * key-activity slides read the project tables, but many totals, dates and notes are fixed text
 * that has to be kept in step with them. The wording of the conclusions comes from the caller.
 */
#include "cpm_deck.hpp"

#include <array>

#include "cpm_data.hpp"

namespace kestova::slides {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Relies on ids running from 1 without gaps: activity 5 is row 4. The access is unchecked, so an
// id outside 1 to 24 reads beyond the table.
const CpmActivity& activity(int32_t id) { return cpm_activities()[static_cast<size_t>(id - 1)]; }

// A table drawn from its parts: a navy header row with white captions, one row per entry with the
// cells' texts, and grey rules between rows and columns.
struct DrawnTable {
    // A table of n columns needs n + 1 boundaries, and the list must not be empty because the
    // header reads its first and last entries.
    std::vector<float> columns;  // boundaries, left to right
    float top = 0, header = 0.07f, row = 0.07f;
};

void draw_header(Slide& s, const DrawnTable& t, const std::vector<std::string>& captions) {
    const float left = t.columns.front(), right = t.columns.back();
    // One rectangle covers the full width, and the captions go on top of it column by column.
    s.shapes.push_back(make_rect_shape(left, t.top, right - left, t.header, kCpmNavy, kCpmNavy, 1.0f));
    // Stops at the shorter of the two lists, so a surplus caption cannot read past the last
    // boundary. The first column is treated differently from the others here and in draw_cell
    // alike, which keeps captions and cells matched.
    for (size_t c = 0; c < captions.size() && c + 1 < t.columns.size(); ++c)
        s.add_caption_box(t.columns[c], t.top, t.columns[c + 1] - t.columns[c], t.header, captions[c], 13, true,
                          c == 0 ? 0 : 1, kWhite);
}

// Rows count from 0 below the header. With top 0.19, header 0.075 and row height 0.09, row 2
// starts at 0.19 + 0.075 + 0.18 = 0.445. `col` needs a boundary on its right, so it must be less
// than the number of columns.
void draw_cell(Slide& s, const DrawnTable& t, int32_t row, size_t col, const std::string& text, bool bold,
               uint32_t colour, float size = 13) {
    s.add_caption_box(t.columns[col], t.top + t.header + static_cast<float>(row) * t.row,
                      t.columns[col + 1] - t.columns[col], t.row, text, size, bold, col == 0 ? 0 : 1, colour);
}

Slide cover() {
    Slide s;
    s.layout = 2;
    s.has_background = true;
    s.background = kCpmNavy;
    s.has_transition = true;
    s.transition = 1;
    s.shapes.push_back(make_rect_shape(0, 0, 1, 0.025f, kCpmAmber, kCpmAmber, 1.0f));
    // 0.975 + 0.025 = 1, so this band ends exactly at the lower edge, mirroring the one at the
    // top.
    s.shapes.push_back(make_rect_shape(0, 0.975f, 1, 0.025f, kCpmAmber, kCpmAmber, 1.0f));
    s.shapes.push_back(make_rect_shape(0.08f, 0.53f, 0.12f, 0.008f, kCpmAmber, kCpmAmber, 1.0f));
    s.boxes.push_back(make_text_box(0.08f, 0.2f, 0.84f, 0.06f,
                                    "ENTREGABLE 1 \xC2\xB7 PLANEACI\xC3\x93N DE PROYECTOS CON CPM", 13, true, 0,
                                    kCpmAmber));
    // Built as a local first because the title flag and the animation fields are set on it before
    // it is moved into the slide.
    TextBox title = make_text_box(0.08f, 0.28f, 0.84f, 0.22f,
                                  "Ruta cr\xC3\xADtica del lanzamiento del faro LED FX-200", 34, true, 0, kWhite);
    title.is_title = true;
    title.emphasis_effect = 4;
    title.anim_order = 1;
    s.boxes.push_back(std::move(title));
    // The std::string in front is needed: a literal and a const char* cannot be joined with +, so
    // the chain has to begin with a string.
    s.boxes.push_back(make_text_box(0.08f, 0.57f, 0.84f, 0.05f,
                                    std::string("Proyecto: ") + kCpmProject + " \xC2\xB7 Cliente: " + kCpmCustomer, 16,
                                    false, 0, kWhite));
    // The literal is split after \xAD because the "a" that follows is a hex digit and would be
    // taken into the escape.
    s.boxes.push_back(make_text_box(0.08f, 0.63f, 0.84f, 0.05f,
                                    "Instituto Tecnol\xC3\xB3gico del Valle \xC2\xB7 Ingenier\xC3\xAD" "a Industrial",
                                    14, false, 0, kCpmGrey));
    s.boxes.push_back(make_text_box(0.08f, 0.69f, 0.84f, 0.05f, "Alumno: [Nombre del alumno]", 14, false, 0, kCpmGrey));
    s.boxes.push_back(make_text_box(0.08f, 0.75f, 0.84f, 0.05f,
                                    std::string("Inicio del proyecto: ") + kCpmStartDate, 14, false, 0, kCpmGrey));
    s.notes = std::string("Este entregable planea el lanzamiento del faro LED FX-200 con el m\xC3\xA9todo de la ruta "
                          "cr\xC3\xADtica. La duraci\xC3\xB3n m\xC3\xADnima del proyecto es de 42 semanas y el inicio de "
                          "producci\xC3\xB3n (SOP) cae el ") +
              kCpmSopDate + ".";
    return s;
}

Slide agenda() {
    Slide s = make_header_slide("Agenda");
    // A hand-written list, not drawn from the slides' titles, so it has to be edited when the
    // deck's contents change. The loop below counts to 8, which must match the number of entries.
    const char* const items[] = {"Objetivo del proyecto",
                                 "Estructura de desglose del trabajo por fase",
                                 "El m\xC3\xA9todo de la ruta cr\xC3\xADtica (CPM)",
                                 "Diagrama de red",
                                 "Ruta cr\xC3\xADtica y holguras",
                                 "Diagrama de Gantt",
                                 "Tabla CPM de actividades clave",
                                 "Conclusiones y referencias"};
    for (int32_t i = 0; i < 8; ++i) {
        // Rows are 0.083 apart: the first starts at 0.215 and the eighth at 0.215 + 0.581 = 0.796,
        // ending at 0.856.
        const float y = 0.215f + static_cast<float>(i) * 0.083f;
        s.shapes.push_back(make_rect_shape(0.08f, y, 0.045f, 0.06f, kCpmAmber, kCpmAmberOutline, 1.0f));
        s.add_caption_box(0.08f, y, 0.045f, 0.06f, std::to_string(i + 1), 14, true, 1, kWhite);
        s.add_caption_box(0.15f, y, 0.75f, 0.06f, items[i], 16, false, 0, kCpmText);
        // The rule lies between the number box, which ends at y + 0.06, and the next row at y +
        // 0.083. The last row has nothing to be separated from.
        if (i < 7) s.shapes.push_back(make_line_shape(0.08f, y + 0.071f, 0.84f, 0, kCpmGrey, 0.75f));
    }
    s.notes = "La presentaci\xC3\xB3n sigue ocho pasos: del objetivo del proyecto a la red de actividades, la ruta "
              "cr\xC3\xADtica, el calendario y las conclusiones.";
    return s;
}

Slide objective() {
    Slide s = make_header_slide("Objetivo");
    // The newlines divide the text into the three goals, which the list style below then applies
    // to.
    TextBox goals = make_text_box(0.06f, 0.2f, 0.88f, 0.36f,
                                  "Planear el lanzamiento del faro LED FX-200 con las cinco fases de APQP\n"
                                  "Encontrar la duraci\xC3\xB3n m\xC3\xADnima y las actividades cr\xC3\xADticas con CPM\n"
                                  "Fijar la fecha del inicio de producci\xC3\xB3n (SOP) ante el cliente",
                                  17, false, 0, kCpmText);
    goals.list_style = 1;
    goals.line_spacing = 1.25f;
    s.boxes.push_back(std::move(goals));
    // The two counts are fixed text, while the date comes from the header's constant.
    const std::array<std::pair<std::string, std::string>, 3> cards = {{
        {"24", "actividades en cinco fases"},
        {"42", "semanas de duraci\xC3\xB3n m\xC3\xADnima"},
        {kCpmSopDate, "inicio de producci\xC3\xB3n (SOP)"},
    }};
    for (size_t i = 0; i < cards.size(); ++i) {
        // Cards start at 0.06, 0.36 and 0.66. At 0.28 wide they leave gaps of 0.02, and the last
        // ends at 0.94, in line with the goals box above.
        const float x = 0.06f + static_cast<float>(i) * 0.3f;
        s.shapes.push_back(make_rect_shape(x, 0.6f, 0.28f, 0.26f, kWhite, kCpmAmber, 1.5f));
        // The date is far longer than "24" or "42" and gets a smaller size to suit the same card
        // width.
        const bool date = i == 2;
        s.add_caption_box(x, 0.63f, 0.28f, 0.12f, cards[i].first, date ? 13 : 24, true, 1, kCpmNavy);
        s.add_caption_box(x, 0.76f, 0.28f, 0.07f, cards[i].second, 12, false, 1, kCpmMuted);
    }
    s.notes = "El objetivo es entregar al cliente un plan con fecha firme: 24 actividades en cinco fases, una "
              "duraci\xC3\xB3n m\xC3\xADnima de 42 semanas y la fecha del SOP.";
    return s;
}

Slide wbs() {
    Slide s = make_header_slide("WBS por fase");
    const char* const descriptions[] = {"Planificar y definir el programa",
                                        "Dise\xC3\xB1o y desarrollo del producto",
                                        "Dise\xC3\xB1o y desarrollo del proceso",
                                        "Validaci\xC3\xB3n del producto y del proceso",
                                        "Lanzamiento e inicio de producci\xC3\xB3n"};
    // Five boundaries make four columns. Header and five rows end at 0.19 + 0.075 + 5 * 0.09 =
    // 0.715, which leaves room for the total line at 0.76.
    const DrawnTable t{{0.06f, 0.2f, 0.64f, 0.8f, 0.94f}, 0.19f, 0.075f, 0.09f};
    draw_header(s, t, {"Fase", "Descripci\xC3\xB3n", "Actividades", "Semanas"});
    // Counts and weeks are computed from the activity table, unlike the total line and the notes,
    // which are typed in. Phase 4, for instance, covers activities 9 to 23, which makes 15 of
    // them.
    const std::array<PhaseSpan, 5> phases = cpm_phase_summary();
    for (int32_t p = 0; p < 5; ++p) {
        const PhaseSpan& span = phases[static_cast<size_t>(p)];
        draw_cell(s, t, p, 0, "Fase " + std::to_string(p + 1), true, kCpmNavy);
        draw_cell(s, t, p, 1, descriptions[p], false, kCpmText);
        draw_cell(s, t, p, 2, std::to_string(span.activities), false, kCpmText);
        // The bytes are the UTF-8 en dash between the first start and the last finish, so phase 5
        // reads 40 – 42.
        draw_cell(s, t, p, 3, std::to_string(span.first_start) + " \xE2\x80\x93 " + std::to_string(span.last_finish),
                  false, kCpmText);
    }
    s.add_grid_lines(t.columns, t.top + t.header, t.row, 5);
    s.add_caption_box(0.06f, 0.76f, 0.88f, 0.06f,
                      std::string("Total: 24 actividades \xC2\xB7 42 semanas \xC2\xB7 SOP el ") + kCpmSopDate, 14, true,
                      0, kCpmNavy);
    s.notes = "La WBS reparte las 24 actividades en las cinco fases de APQP; la validaci\xC3\xB3n concentra quince "
              "actividades y ocupa de la semana 18 a la 40.";
    return s;
}

Slide method() {
    Slide s = make_header_slide("M\xC3\xA9todo CPM");
    s.add_caption_box(0.06f, 0.17f, 0.88f, 0.07f,
                      "Cada actividad recibe sus tiempos m\xC3\xA1s tempranos (ES, EF) y m\xC3\xA1s tard\xC3\xADos (LS, "
                      "LF); la holgura separa lo cr\xC3\xADtico de lo que puede esperar.",
                      14, false, 0, kCpmText);
    // Just the early times are stored. In a single chain the late times are equal to them, so the
    // drawing below uses the same two numbers for LS and LF.
    struct Node {
        const char* letter;
        int32_t es, ef;
    };
    // Each node starts where the one before it ends: durations of 2, 3 and 1 weeks give the
    // finishes 2, 5 and 6.
    const Node nodes[] = {{"A", 0, 2}, {"B", 2, 5}, {"C", 5, 6}};
    // The starts are 0.26 apart, which is a node's width of 0.2 plus the 0.06 that the arrow
    // fills.
    const float xs[] = {0.075f, 0.335f, 0.595f};
    for (int32_t i = 0; i < 3; ++i) {
        const float x = xs[i];
        const Node& n = nodes[i];
        s.shapes.push_back(make_rect_shape(x, 0.27f, 0.2f, 0.06f, kCpmAmber, kCpmAmberOutline, 1.5f));
        s.add_caption_box(x, 0.27f, 0.2f, 0.06f, "ES " + std::to_string(n.es) + "   EF " + std::to_string(n.ef), 12,
                          true, 1, kWhite);
        s.shapes.push_back(make_rect_shape(x, 0.33f, 0.2f, 0.15f, kWhite, kCpmAmberOutline, 1.5f));
        s.add_caption_box(x, 0.34f, 0.2f, 0.07f, n.letter, 22, true, 1, kCpmNavy);
        s.add_caption_box(x, 0.41f, 0.2f, 0.06f, "LS " + std::to_string(n.es) + "   LF " + std::to_string(n.ef), 12,
                          false, 1, kCpmMuted);
        // The last node has no successor and therefore no arrow.
        if (i < 2) s.shapes.push_back(make_arrow_shape(x + 0.2f, 0.38f, 0.06f, 0, kCpmNavy, 2.0f));
    }
    s.shapes.push_back(make_rect_shape(0.06f, 0.53f, 0.43f, 0.22f, kWhite, kCpmGreyOutline, 1.0f));
    s.add_caption_box(0.07f, 0.54f, 0.41f, 0.2f,
                      "Paso hacia adelante (de izquierda a derecha): ES es el mayor EF de las predecesoras, 0 al "
                      "inicio; EF = ES + duraci\xC3\xB3n.",
                      13, false, 0, kCpmText);
    s.shapes.push_back(make_rect_shape(0.51f, 0.53f, 0.43f, 0.22f, kWhite, kCpmGreyOutline, 1.0f));
    s.add_caption_box(0.52f, 0.54f, 0.41f, 0.2f,
                      "Paso hacia atr\xC3\xA1s (de derecha a izquierda): LF es el menor LS de las sucesoras, el EF "
                      "final al t\xC3\xA9rmino; LS = LF \xE2\x88\x92 duraci\xC3\xB3n.",
                      13, false, 0, kCpmText);
    s.shapes.push_back(make_rect_shape(0.06f, 0.79f, 0.88f, 0.09f, kCpmNavy, kCpmNavy, 1.0f));
    s.add_caption_box(0.06f, 0.79f, 0.88f, 0.09f,
                      "Holgura = LS \xE2\x88\x92 ES = LF \xE2\x88\x92 EF \xC2\xB7 holgura 0 = actividad cr\xC3\xADtica",
                      16, true, 1, kWhite);
    // The notes explain why the early and late times match in the example, so they need changing
    // if the nodes stop being a chain.
    s.notes = "En el ejemplo, A, B y C forman una cadena: sus tiempos tempranos y tard\xC3\xADos coinciden, as\xC3\xAD "
              "que su holgura es cero y las tres son cr\xC3\xADticas.";
    return s;
}

Slide network() {
    Slide s = make_header_slide("Diagrama de red");
    const std::vector<int32_t>& path = cpm_critical_path();
    // Ten nodes fit in a row: the last starts at 0.05 + 9 * 0.094 = 0.896 and, at 0.06 wide, ends
    // at 0.956.
    const auto node_x = [](size_t position) { return 0.05f + 0.094f * static_cast<float>(position); };
    constexpr float kNodeW = 0.06f, kNodeH = 0.08f;
    const float rows[] = {0.24f, 0.46f};
    for (size_t i = 0; i < path.size(); ++i) {
        // Position within the row and row number both come from the index: entry 13 is position 3
        // of the second row. `rows` has two entries, so the path may hold at most 20 activities.
        const size_t pos = i % 10;
        const float y = rows[i / 10];
        s.add_numbered_node(node_x(pos), y, kNodeW, kNodeH, path[i], true);
        // The arrow fills the 0.034 between neighbouring nodes, at half their height. The tenth
        // node is left out, since the long arrow added after the loop leads on from the first row.
        if (pos < 9)
            s.shapes.push_back(make_arrow_shape(node_x(pos) + kNodeW, y + kNodeH / 2, 0.094f - kNodeW, 0,
                                                kCpmAmberOutline, 1.5f));
    }
    // From the end of the first row down to the start of the second.
    s.shapes.push_back(make_arrow_shape(node_x(9) + kNodeW / 2, rows[0] + kNodeH, node_x(0) - node_x(9),
                                        rows[1] - rows[0] - kNodeH, kCpmAmberOutline, 1.5f));
    // The four activities with slack, each below the node it follows.
    struct Side {
        int32_t id;
        size_t after;  // position of its predecessor in the first row
    };
    const Side sides[] = {{1, 0}, {5, 1}, {6, 2}, {8, 3}};
    for (size_t k = 0; k < 4; ++k) {
        // The offset grows with k, so with the positions given above the nodes start at 0.25,
        // 0.444, 0.638 and 0.832 and do not overlap.
        const float x = node_x(sides[k].after) + 0.2f + static_cast<float>(k) * 0.1f;
        s.add_numbered_node(x, 0.68f, kNodeW, kNodeH, sides[k].id, false);
        // Adding half a node's width to the start and using the distance between the two left
        // edges as the width makes the line run from bottom centre to top centre.
        s.shapes.push_back(make_line_shape(node_x(sides[k].after) + kNodeW / 2, rows[0] + kNodeH,
                                           x - node_x(sides[k].after), 0.68f - rows[0] - kNodeH, kCpmGreyOutline, 1.0f));
    }
    // The key sits below the grey nodes, which end at 0.68 + 0.08 = 0.76.
    s.shapes.push_back(make_rect_shape(0.62f, 0.86f, 0.025f, 0.04f, kCpmAmber, kCpmAmberOutline, 1.0f));
    s.add_caption_box(0.65f, 0.85f, 0.12f, 0.06f, "Cr\xC3\xADtica", 12, false, 0, kCpmText);
    s.shapes.push_back(make_rect_shape(0.78f, 0.86f, 0.025f, 0.04f, kCpmGrey, kCpmGreyOutline, 1.0f));
    s.add_caption_box(0.81f, 0.85f, 0.14f, 0.06f, "Con holgura", 12, false, 0, kCpmText);
    s.notes = "Los nodos \xC3\xA1mbar son las 20 actividades de la ruta cr\xC3\xADtica en su orden; los grises (1, 5, 6 "
              "y 8) tienen holgura y pueden moverse sin mover el SOP.";
    return s;
}

Slide critical_path() {
    Slide s = make_header_slide("Ruta cr\xC3\xADtica");
    const std::vector<int32_t>& path = cpm_critical_path();
    for (size_t i = 0; i < path.size(); ++i) {
        // Index 13 falls in column 3 of the second row, at x = 0.06 + 0.27 = 0.33. Every index
        // from 10 on uses that second row, so a path of more than 20 activities would draw over
        // it.
        const float x = 0.06f + 0.09f * static_cast<float>(i % 10);
        const float y = i < 10 ? 0.2f : 0.32f;
        s.shapes.push_back(make_rect_shape(x, y, 0.06f, 0.07f, kCpmAmber, kCpmAmberOutline, 1.5f));
        s.add_caption_box(x, y, 0.06f, 0.07f, std::to_string(path[i]), 13, true, 1, kWhite);
        // The arrow spans the gap of 0.09 - 0.06 = 0.03 at half the box height. The last box of a
        // row gets none.
        if (i % 10 < 9) s.shapes.push_back(make_arrow_shape(x + 0.06f, y + 0.035f, 0.03f, 0, kCpmAmberOutline, 1.5f));
    }
    // The large figures are fixed text and do not follow the length of the path drawn above.
    s.add_caption_box(0.06f, 0.45f, 0.4f, 0.14f, "42", 44, true, 1, kCpmNavy);
    s.add_caption_box(0.06f, 0.59f, 0.4f, 0.06f, "semanas de duraci\xC3\xB3n m\xC3\xADnima", 14, false, 1, kCpmMuted);
    s.add_caption_box(0.54f, 0.45f, 0.4f, 0.14f, "20 de 24", 44, true, 1, kCpmNavy);
    s.add_caption_box(0.54f, 0.59f, 0.4f, 0.06f, "actividades con holgura cero", 14, false, 1, kCpmMuted);
    // The banner and its text are separate objects on the same rectangle, so both have to be moved
    // or resized together. Their animation orders, 1 and 2, place the text after the banner.
    Shape banner = make_rect_shape(0.06f, 0.72f, 0.88f, 0.13f, kCpmAmber, kCpmAmberOutline, 1.5f);
    banner.entrance_effect = 1;
    banner.anim_order = 1;
    banner.anim_trigger = 2;
    banner.emphasis_effect = 4;
    s.shapes.push_back(banner);
    TextBox sop = make_text_box(0.06f, 0.72f, 0.88f, 0.13f, std::string("SOP: ") + kCpmSopDate, 22, true, 1, kWhite);
    sop.anchor = 1;
    sop.entrance_effect = 1;
    sop.anim_order = 2;
    sop.anim_trigger = 1;
    sop.emphasis_effect = 4;
    s.boxes.push_back(std::move(sop));
    s.notes = std::string("La ruta cr\xC3\xADtica es ") + kCpmCriticalPathText +
              ": veinte de las 24 actividades no tienen holgura, as\xC3\xAD que un retraso en cualquiera de ellas "
              "mueve el SOP.";
    return s;
}

Slide gantt() {
    Slide s = make_header_slide("Diagrama de Gantt");
    // The 24 is the number of activities; the grid lines and the SOP line take their length from
    // it, while the bars follow the table's size.
    const float bottom = kGanttTop + 24 * kGanttPitch;
    // Weeks 0 to 42 in steps of 6 give eight lines, the last exactly at the end of the project
    // because 42 is a multiple of 6.
    for (int32_t week = 0; week <= kCpmWeeks; week += 6) {
        const float x = gantt_x(static_cast<float>(week));
        s.shapes.push_back(make_line_shape(x, kGanttTop - 0.01f, 0, bottom - kGanttTop + 0.01f, kCpmGrey, 0.5f));
        // Starting half of its 0.05 width to the left centres the caption's box on the grid line.
        s.add_caption_box(x - 0.025f, 0.16f, 0.05f, 0.04f, std::to_string(week), 9, false, 1, kCpmMuted);
    }
    for (size_t i = 0; i < cpm_activities().size(); ++i) {
        const CpmActivity& a = cpm_activities()[i];
        const float y = kGanttTop + static_cast<float>(i) * kGanttPitch;
        s.add_caption_box(0.05f, y, 0.08f, kGanttBarHeight, std::to_string(a.id), 8, false, 2, kCpmText);
        const bool critical = a.critical == 1;
        // The bar starts at the activity's ES. Its width spreads 42 weeks over 0.81 of the slide,
        // so the 12 weeks of activity 7 take about 0.231. This scale is written out here and has
        // to agree with the one behind gantt_x, or bars would not end at the right week.
        s.shapes.push_back(make_rect_shape(gantt_x(static_cast<float>(a.es)), y,
                                           static_cast<float>(a.duration) * 0.81f / 42.0f, kGanttBarHeight,
                                           critical ? kCpmAmber : kCpmGrey,
                                           critical ? kCpmAmberOutline : kCpmGreyOutline, 0.75f));
    }
    const float sop = gantt_x(static_cast<float>(kCpmWeeks));
    // Starts 0.03 above the first bar and ends 0.01 below the chart, so it reaches further than
    // the grid lines. The caption starts just under it, at 0.015, and its box ends at the line.
    s.shapes.push_back(make_line_shape(sop, kGanttTop - 0.03f, 0, bottom - kGanttTop + 0.04f, kCpmSopRed, 2.0f));
    s.add_caption_box(sop - 0.1f, bottom + 0.015f, 0.1f, 0.04f, "SOP \xC2\xB7 semana 42", 10, true, 2, kCpmSopRed);
    s.notes = "Cada barra empieza en el ES de su actividad y dura lo que la actividad; las \xC3\xA1mbar son "
              "cr\xC3\xADticas. La l\xC3\xADnea roja marca el SOP en la semana 42, donde termina la \xC3\xBAltima barra.";
    return s;
}

Slide key_activities() {
    Slide s = make_header_slide("Tabla CPM de actividades clave");
    // Seven boundaries make six columns. Header and eight rows end at 0.18 + 0.07 + 8 * 0.07 =
    // 0.81, above the note at 0.84.
    const DrawnTable t{{0.06f, 0.13f, 0.55f, 0.64f, 0.73f, 0.83f, 0.94f}, 0.18f, 0.07f, 0.07f};
    draw_header(s, t, {"ID", "Actividad", "ES", "EF", "Holgura", "Cr\xC3\xADtica"});
    // The id selects the row of the activity table, while the name is a shorter one used for this
    // slide alone. The loop and the grid lines both count eight rows.
    const std::array<std::pair<int32_t, const char*>, 8> rows = {{
        {1, "Estudio de mercado"},
        {2, "Objetivos de dise\xC3\xB1o"},
        {4, "Dise\xC3\xB1o de detalle y DFMEA"},
        {5, "Lista preliminar de materiales"},
        {7, "Herramentales"},
        {8, "Desarrollo de proveedores"},
        {15, "Validaci\xC3\xB3n de producci\xC3\xB3n"},
        {24, "Inicio de producci\xC3\xB3n (SOP)"},
    }};
    for (int32_t r = 0; r < 8; ++r) {
        const CpmActivity& a = activity(rows[static_cast<size_t>(r)].first);
        // The slack cell is highlighted by the slack and the last column by the critical flag. The
        // two are separate fields of the table and have to agree for the row to make sense.
        // Activity 8, for example, shows ES 6, EF 12, slack 7 and "No".
        const bool zero = a.slack == 0;
        draw_cell(s, t, r, 0, std::to_string(a.id), true, kCpmNavy);
        draw_cell(s, t, r, 1, rows[static_cast<size_t>(r)].second, false, kCpmText);
        draw_cell(s, t, r, 2, std::to_string(a.es), false, kCpmText);
        draw_cell(s, t, r, 3, std::to_string(a.ef), false, kCpmText);
        draw_cell(s, t, r, 4, std::to_string(a.slack), zero, zero ? kCpmAmber : kCpmText);
        draw_cell(s, t, r, 5, a.critical == 1 ? "S\xC3\xAD" : "No", a.critical == 1,
                  a.critical == 1 ? kCpmAmber : kCpmMuted);
    }
    s.add_grid_lines(t.columns, t.top + t.header, t.row, 8);
    s.add_caption_box(0.06f, 0.84f, 0.88f, 0.05f,
                      "Holgura = LS \xE2\x88\x92 ES = LF \xE2\x88\x92 EF; con holgura 0 la actividad es cr\xC3\xADtica.",
                      12, false, 0, kCpmMuted);
    return s;
}

// The body is shown as a list, so the caller separates its points with newlines, as the fixed
// fallback text does.
Slide conclusions(const std::string& body) {
    Slide s = make_header_slide("Conclusiones");
    TextBox box = make_text_box(0.06f, 0.21f, 0.88f, 0.7f, body, 17, false, 0, kCpmText);
    box.list_style = 1;
    box.line_spacing = 1.2f;
    s.boxes.push_back(std::move(box));
    s.notes = "El plan queda fijado por la ruta cr\xC3\xADtica: el control semanal debe vigilar sus veinte "
              "actividades, porque cualquier retraso en ellas mueve el SOP.";
    return s;
}

Slide references() {
    Slide s = make_bullet_slide("Referencias",
                                "AIAG (2008). Advanced Product Quality Planning and Control Plan (APQP), 2.\xC2\xAA ed. "
                                "Southfield: Automotive Industry Action Group.\n"
                                "Project Management Institute (2021). Gu\xC3\xAD" "a de los fundamentos para la "
                                "direcci\xC3\xB3n de proyectos (PMBOK), 7.\xC2\xAA ed. Newtown Square: PMI.",
                                true);
    // Set here because build_cpm_slides leaves the first and last slides out of its numbered
    // transitions; the cover does the same for itself.
    s.has_transition = true;
    s.transition = 1;
    return s;
}

}  // namespace

// States the plan's main facts as one running paragraph without line breaks. The path and both
// dates come from the header's constants, while the counts and the 42 weeks are typed in.
std::string cpm_conclusions_paragraph() {
    return std::string("La ruta cr\xC3\xADtica del proyecto es ") + kCpmCriticalPathText +
           ". Veinte de las 24 actividades tienen holgura cero. La duraci\xC3\xB3n m\xC3\xADnima es de 42 semanas. "
           "Contando desde el " + kCpmStartDate + ", el inicio de producci\xC3\xB3n (SOP) cae el " + kCpmSopDate +
           ". La actividad 1 tiene una semana de holgura. El plan recorre las cinco fases de APQP.";
}

// Five lines, separated by newlines so that they become separate points on the conclusions slide.
// The last one tells the reader that the text is fixed because the local generator was not
// available.
std::string cpm_conclusions_fallback() {
    return std::string("La duraci\xC3\xB3n m\xC3\xADnima del proyecto es de 42 semanas.\n") +
           "El SOP est\xC3\xA1 previsto para el " + kCpmSopDate + ".\n" +
           "20 de las 24 actividades son cr\xC3\xADticas.\n"
           "El control debe centrarse en la ruta cr\xC3\xADtica.\n"
           "(El generador local no estuvo disponible: conclusiones fijas.)";
}

std::vector<Slide> build_cpm_slides(const std::string& conclusions_text) {
    // The order here is what gives the slides their numbers: the conclusions are slide 10 and the
    // references slide 11.
    std::vector<Slide> slides = {cover(),    agenda(),   objective(),      wbs(),
                                 method(),   network(),  critical_path(),  gantt(),
                                 key_activities(), conclusions(conclusions_text), references()};
    // Slides 2 to 10: push on 2, 6, 8, 10; wipe (option 1) on 3, 5, 7, 9; slide 4 keeps a new slide's fade.
    for (const size_t n : {2u, 6u, 8u, 10u}) {
        slides[n - 1].transition = 2;
        slides[n - 1].has_transition = false;
    }
    for (const size_t n : {3u, 5u, 7u, 9u}) {
        slides[n - 1].transition = 3;
        // The direction is set for this group alone; the slides in the loop above keep the one
        // they were built with.
        slides[n - 1].transition_direction = 1;
        slides[n - 1].has_transition = false;
    }
    return slides;
}

}  // namespace kestova::slides
