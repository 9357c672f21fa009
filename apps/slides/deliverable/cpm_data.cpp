/*
 * Holds the fixed tables of the sample project and derives the per-phase summary from them. The
 * activity table is the source for the phase digit, the summary and the slides that show single
 * activities. The critical path and the question answers are written out separately, so a change
 * to the table does not reach them. The tables are function-local statics returned by reference:
 * they are built on first use, shared by all callers and never copied here.
 */
#include "cpm_data.hpp"

#include <algorithm>

namespace kestova::slides {

// Rows must stay in id order without gaps, because the deck finds activity n at position n - 1.
// The last six numbers of a row are ES, EF, LS, LF, slack and the critical flag.
const std::array<CpmActivity, 24>& cpm_activities() {
    // The times are typed in, so an edit has to keep them consistent by hand. Activity 4 follows 1
    // and 3, which finish in weeks 2 and 3, so it starts at 3 and, lasting 3 weeks, ends at 6.
    // Activity 5 has ES 3 and LS 41, which gives its slack of 38.
    static const std::array<CpmActivity, 24> table = {{
        {1, "Estudio de mercado y requisitos del cliente", "Fase 1", 2, "-", "Mercadotecnia", "Informe de requisitos", 0, 2, 1, 3, 1, 0},
        {2, "Objetivos de diseño, confiabilidad y calidad", "Fase 1", 1, "-", "Ingeniería de producto", "Metas de diseño", 0, 1, 0, 1, 0, 1},
        {3, "Diseño conceptual del faro", "Fase 2", 2, "2", "Ingeniería de producto", "Concepto aprobado", 1, 3, 1, 3, 0, 1},
        {4, "Diseño de detalle y DFMEA", "Fase 2", 3, "1,3", "Ingeniería de producto", "Planos y DFMEA", 3, 6, 3, 6, 0, 1},
        {5, "Lista preliminar de materiales", "Fase 3", 1, "3", "Compras", "BOM preliminar", 3, 4, 41, 42, 38, 0},
        {6, "Especificación preliminar de empaque", "Fase 3", 1, "3", "Logística", "Norma de empaque", 3, 4, 41, 42, 38, 0},
        {7, "Diseño y fabricación de herramentales", "Fase 3", 12, "4", "Ingeniería de manufactura", "Moldes liberados", 6, 18, 6, 18, 0, 1},
        {8, "Desarrollo de proveedores", "Fase 3", 6, "4", "Compras", "Proveedores aprobados", 6, 12, 13, 19, 7, 0},
        {9, "Diagrama de flujo del proceso", "Fase 4", 1, "7", "Ingeniería de manufactura", "Diagrama de flujo", 18, 19, 18, 19, 0, 1},
        {10, "PFMEA del proceso", "Fase 4", 1, "8,9", "Calidad", "PFMEA", 19, 20, 19, 20, 0, 1},
        {11, "Plan de control de prelanzamiento", "Fase 4", 1, "10", "Calidad", "Plan de control", 20, 21, 20, 21, 0, 1},
        {12, "Corrida de prueba de producción", "Fase 4", 3, "11", "Producción", "Piezas de prueba", 21, 24, 21, 24, 0, 1},
        {13, "Análisis del sistema de medición", "Fase 4", 2, "12", "Calidad", "Estudio R&R", 24, 26, 24, 26, 0, 1},
        {14, "Estudio preliminar de capacidad", "Fase 4", 1, "13", "Calidad", "Estudio Cpk", 26, 27, 26, 27, 0, 1},
        {15, "Pruebas de validación de producción", "Fase 4", 2, "13,14", "Laboratorio", "Informe de validación", 27, 29, 27, 29, 0, 1},
        {16, "Evaluación del empaque", "Fase 4", 1, "15", "Logística", "Empaque aprobado", 29, 30, 29, 30, 0, 1},
        {17, "Plan de control de producción", "Fase 4", 2, "16", "Calidad", "Plan de control final", 30, 32, 30, 32, 0, 1},
        {18, "Aprobación de la planeación de calidad", "Fase 4", 1, "17", "Gerencia de calidad", "Firma de calidad", 32, 33, 32, 33, 0, 1},
        {19, "Expediente PPAP", "Fase 4", 1, "18", "Calidad", "Carpeta PPAP", 33, 34, 33, 34, 0, 1},
        {20, "Envío y aprobación del PPAP", "Fase 4", 1, "19", "Cliente", "PSW aprobado", 34, 35, 34, 35, 0, 1},
        {21, "Corrida a tasa de producción", "Fase 4", 2, "20", "Producción", "Informe de capacidad", 35, 37, 35, 37, 0, 1},
        {22, "Capacitación de operadores", "Fase 4", 1, "21", "Recursos humanos", "Registros de capacitación", 37, 38, 37, 38, 0, 1},
        {23, "Preparación de línea y arranque", "Fase 4", 2, "21,22", "Producción", "Línea liberada", 38, 40, 38, 40, 0, 1},
        {24, "Inicio de producción (SOP)", "Fase 5", 2, "23", "Dirección del proyecto", "\xE2\x80\x94", 40, 42, 40, 42, 0, 1},
    }};
    return table;
}

// These are the rows with the critical flag set, leaving out 1, 5, 6 and 8. Their durations add up
// to 42, the length of the project. The same path is also spelled out in kCpmCriticalPathText and
// in one of the answers below, so all of them change together.
const std::vector<int32_t>& cpm_critical_path() {
    static const std::vector<int32_t> path = {2, 3, 4, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    return path;
}

// Looks at the last character alone: "Fase 4" gives 4, an empty label gives 0, and a two-digit
// phase would be read by its final digit. The label must not be null, since a std::string is built
// from it.
int32_t cpm_phase_digit(const CpmActivity& activity) {
    const std::string label = activity.phase;
    const char last = label.empty() ? '\0' : label.back();
    return last >= '1' && last <= '5' ? last - '0' : 0;
}

// Goes through the table once, counting activities and widening each phase's span. Phase 3 takes
// activities 5 to 8: the earliest of the starts 3, 3, 6, 6 is 3 and the latest of the finishes 4,
// 4, 18, 12 is 18.
std::array<PhaseSpan, 5> cpm_phase_summary() {
    std::array<PhaseSpan, 5> phases{};
    for (const CpmActivity& a : cpm_activities()) {
        const int32_t digit = cpm_phase_digit(a);
        // Digit 0 has to be skipped, as the index digit - 1 would otherwise wrap to a huge value.
        if (digit == 0) continue;
        PhaseSpan& p = phases[static_cast<size_t>(digit - 1)];
        ++p.activities;
        // The comparison starts from the values a new PhaseSpan holds, so those defaults matter to
        // the result.
        p.first_start = std::min(p.first_start, a.es);
        p.last_finish = std::max(p.last_finish, a.ef);
    }
    return phases;
}

const std::vector<std::pair<const char*, const char*>>& cpm_command_phrases() {
    // Several phrases may lead to the same command, and some appear both with and without accents.
    // The literals are split after \xB1 because a hex escape takes in all hex digits that follow,
    // and the "e" of "etas" would be read as one.
    static const std::vector<std::pair<const char*, const char*>> phrases = {
        {"nueva diapositiva", "slide.new"},
        {"agregar diapositiva", "slide.new"},
        {"duplicar diapositiva", "slide.duplicate"},
        {"insertar tabla", "ins.table"},
        {"insertar grafico", "ins.chart"},
        {"insertar cuadro de texto", "ins.textbox"},
        {"justificar", "para.justify"},
        {"espaciado de parrafo", "para.spacing"},
        {"dialogo de parrafo", "para.dialog"},
        {"insertar simbolo", "ins.symbol"},
        {"insertar campo", "ins.field"},
        {"cuadro de texto vertical", "ins.vtextbox"},
        {"diagrama de flujo", "ins.flowchart"},
        {"insertar llamada", "ins.callouts"},
        {"guardar como", "file.saveas"},
        {"iniciar presentacion", "show.start"},
        {"vi\xC3\xB1" "etas", "para.bullets"},
        {"vinetas", "para.bullets"},
        {"convertir en vi\xC3\xB1" "etas", "ai.bullets"},
        {"presentacion profesional", "ai.bullets"},
        {"presentaci\xC3\xB3n profesional", "ai.bullets"},
        {"formato profesional", "ai.bullets"},
        {"deck profesional", "ai.bullets"},
        {"diapositivas profesionales", "ai.bullets"},
    };
    return phrases;
}

const std::vector<std::pair<const char*, const char*>>& cpm_project_answers() {
    // Questions are written in lower case without accents or question marks, while the answers
    // keep full spelling. The path, the 42 weeks and the SOP date are plain text here and do not
    // follow the header's constants. The date fits the plan: 42 weeks are 294 days, which lead
    // from 2 February to 23 November 2026.
    static const std::vector<std::pair<const char*, const char*>> answers = {
        {"que es la ruta critica",
         "La ruta crítica es la secuencia de actividades con holgura cero: cualquier retraso en una de ellas retrasa "
         "el proyecto completo."},
        {"cual es la ruta critica del proyecto",
         "La ruta crítica del faro LED FX-200 es 2-3-4-7-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24."},
        {"cuanto dura el proyecto", "La duración mínima del proyecto es de 42 semanas."},
        {"cuando es el evento sop",
         "El inicio de producción (SOP) está previsto para el lunes 23 de noviembre de 2026, en la semana 42."},
        {"que es cpm",
         "CPM (método de la ruta crítica) calcula los tiempos más tempranos y más tardíos de cada actividad para "
         "encontrar la duración mínima y las actividades críticas."},
        {"que es una wbs",
         "La WBS (estructura de desglose del trabajo) divide el proyecto en fases y entregables manejables."},
        {"que es la holgura",
         "La holgura es el tiempo que una actividad puede retrasarse sin retrasar el proyecto: LS - ES o LF - EF."},
        {"que es un diagrama de gantt",
         "Un diagrama de Gantt muestra cada actividad como una barra sobre el calendario, desde su inicio hasta su fin."},
        {"que actividad no es critica al inicio",
         "La actividad 1, el estudio de mercado, no es crítica: tiene una semana de holgura."},
        {"cuantas fases tiene apqp",
         "APQP tiene cinco fases: planificación, diseño del producto, diseño del proceso, validación y lanzamiento."},
    };
    return answers;
}

const std::vector<std::pair<const char*, const char*>>& cpm_presentation_answers() {
    // Pairs of question and answer in the same form as the project ones; both point to string
    // literals, which live as long as the program.
    static const std::vector<std::pair<const char*, const char*>> answers = {
        {"como se ve una presentacion profesional",
         "Una presentación profesional usa un solo estilo: colores sobrios, una tipografía y mucho espacio libre."},
        {"cuantas vinetas por diapositiva", "Conviene usar de tres a cinco viñetas por diapositiva."},
        {"que tamano de letra para los titulos", "Los títulos se leen bien entre 36 y 44 puntos."},
        {"que margenes usar en las diapositivas",
         "Deja al menos un 6 % del ancho como margen a cada lado de la diapositiva."},
    };
    return answers;
}

}  // namespace kestova::slides
