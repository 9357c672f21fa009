// The learn-store seeding of "--deliverable-cpm": the word processor's phrases and the sample
// project's answers, saved, reopened and checked.
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "cpm_project.hpp"
#include "kstv_learn.h"
#include "kstv_runtime.h"
#include "program.hpp"
#include "sample_documents.hpp"

namespace kestova::writer {

namespace {

using Pair = std::pair<std::string, std::string>;

// Changes the 26 ASCII capitals and leaves every other byte as it is, whatever the locale: "APQP"
// becomes "apqp", while the bytes of an accented UTF-8 letter pass through untouched. The
// parameter is a copy, so the caller's string stays the same.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Question and answer pairs in Spanish. The questions are written in lower case without accents,
// and the project name is lowered to match them. The list is built on each call from the sample's
// constants, but the weeks and activity numbers are plain text: activities 2, 3, 4 and 7 plus the
// sixteen from 9 to 24 make the 20 that the answer states. A change to the project's plan has to
// be made here as well.
std::vector<Pair> project_answers() {
    const std::string project = lower(samples::kProjectName);
    return {
        {"que es la ruta critica",
         "La ruta critica es la secuencia mas larga de actividades dependientes; fija la duracion minima del "
         "proyecto y sus actividades tienen holgura cero."},
        {"cual es la ruta critica del proyecto " + project,
         "La ruta critica del proyecto pasa por las actividades 2, 3, 4, 7 y 9 a 24 (20 actividades) y suma 42 "
         "semanas."},
        {"cual es la duracion del proyecto " + project, "La duracion minima del proyecto es de 42 semanas."},
        {"cuando es el evento sop",
         std::string("El inicio de produccion (actividad 24) cae al final de la semana 42, el ") +
             samples::kDeliveryDate + ", contando desde el 1 de enero de 2026."},
        {"que es cpm",
         "El metodo de la ruta critica modela el proyecto como una red de actividades, calcula tiempos tempranos y "
         "tardios y la holgura, y encuentra la ruta critica."},
        {"que es wbs",
         "La estructura de desglose del trabajo divide el proyecto en fases y actividades manejables."},
        {"que es holgura",
         "La holgura es LS - ES = LF - EF; las actividades criticas tienen holgura cero."},
        {"que es un diagrama de gantt",
         "Un diagrama de Gantt muestra una barra por actividad desde su inicio temprano, tan larga como su "
         "duracion."},
        {"que actividad no es critica al inicio",
         "La actividad 1 tiene una semana de holgura; la ruta critica entra por las actividades 2, 3 y 4."},
        {"cuantas fases tiene apqp",
         "La planeacion avanzada de la calidad tiene 5 fases, que el proyecto recorre de la fase 1 a la 5."},
    };
}

// Pairs of a phrase and the command id it stands for; several phrases may lead to one id, as
// "titulo" and "poner titulo principal" both do to style.h1. The list is built at the first call
// and kept, so the returned reference stays valid. seed_learn_store asks for "insertar tabla"
// afterwards, so that phrase has to stay in the list for the check to mean anything.
const std::vector<Pair>& taught_phrases() {
    static const std::vector<Pair> phrases = {
        {"titulo", "style.h1"},
        {"poner titulo principal", "style.h1"},
        {"subtitulo", "style.h2"},
        {"tabla de contenido", "ref.toc"},
        {"insertar indice", "ref.toc"},
        {"insertar tabla", "ins.table"},
        {"agregar una tabla de datos", "ins.table"},
        {"portada", "ins.cover"},
        {"formato APA", "deliverable.apa"},
        {"estilo APA 7", "deliverable.apa"},
        {"aplicar formato APA", "deliverable.apa"},
        {"documento en APA", "deliverable.apa"},
        {"informe profesional", "deliverable.apa"},
        {"reporte profesional", "deliverable.apa"},
        {"documento formal", "deliverable.apa"},
        {"trabajo academico", "deliverable.apa"},
        {"ensayo formateado", "deliverable.apa"},
        {"APA format", "deliverable.apa"},
        {"apply APA 7 formatting", "deliverable.apa"},
        {"professional report", "deliverable.apa"},
        {"formal document", "deliverable.apa"},
        {"academic paper", "deliverable.apa"},
        {"generate a formal document", "deliverable.apa"},
        {"write a professional paper", "deliverable.apa"},
    };
    return phrases;
}

// One question on formatting in Spanish and one in English, kept apart from the project's answers
// because they describe the word processor itself. The answers name build_apa_deliverable and
// deliverable.apa as plain text, so renaming either in the code does not change what is said here.
std::vector<Pair> format_answers() {
    return {
        {"que formato uso para un documento profesional",
         "Por defecto se aplica APA 7 (variante estudiante): Times New Roman 12, interlineado doble, margenes de 1 "
         "pulgada, portada, sangria de primera linea de 0.5\", titulos de nivel 1-5 y una pagina de Referencias con "
         "sangria francesa. Lo produce build_apa_deliverable / deliverable.apa."},
        {"what formatting for a formal document",
         "By default Kestova Writer applies APA-7 (student variant): Times New Roman 12pt, double spacing, 1-inch "
         "margins, a title page, 0.5\" first-line body indent, Level 1-5 headings, and a hanging-indent References "
         "page. Produced by build_apa_deliverable / the deliverable.apa command."},
    };
}

// The store file lies in the shared temporary folder: only a regular file of this user is read,
// never a link or a file someone else planted there. (Saving writes a sibling and renames it over
// the name, so a planted link is replaced, not written through.)
bool own_regular_file(const std::string& path) {
    struct stat st {};
    // lstat describes a link itself and not its target, so a link fails the S_ISREG test. A file
    // that does not exist yet fails at the first term, and the store then starts without loading.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Creates the handle for the path in any case and loads the file just when own_regular_file
// accepts it, so a refused or absent file still gives a store that can be taught and saved. A null
// handle is returned as it is. The caller owns the result and ends it with kstv_learn_destroy.
kstv_learn* open_store(const std::string& path) {
    kstv_learn* store = kstv_learn_create(path.c_str());
    if (store != nullptr && own_regular_file(path)) kstv_learn_load(store);
    return store;
}

}  // namespace

// Works with two handles on the same path, one after the other. The first loads, learns, saves and
// is destroyed; the second starts from what open_store reads back, so the recall and the
// prediction test the saved file and not the memory of the first handle.
void seed_learn_store(std::string& report) {
    const std::string path = temp_file_path("kestova_writer.learn");
    kstv_learn* store = open_store(path);
    // Counted after loading and before teaching, so this is what earlier runs left in the file; it
    // goes into the report beside the count taken after the teaching.
    const uint64_t before = kstv_learn_examples(store);
    for (const Pair& p : project_answers()) kstv_learn_remember_answer(store, p.first.c_str(), p.second.c_str());
    for (const Pair& p : taught_phrases()) kstv_learn_teach_command(store, p.first.c_str(), p.second.c_str());
    for (const Pair& p : format_answers()) kstv_learn_remember_answer(store, p.first.c_str(), p.second.c_str());
    // Has to come before the handle is destroyed and the store is reopened, since the file is the
    // one thing that passes from the first handle to the second.
    kstv_learn_save(store);
    const uint64_t after = kstv_learn_examples(store);
    kstv_learn_destroy(store);

    store = open_store(path);
    // Zeroed, so the text reads as an empty string until the call fills it. The size goes along
    // with the pointer as the limit of what may be written.
    char answer[1024] = {};
    double similarity = 0;
    // The question repeats a key of project_answers word for word, so the two must be changed
    // together. The library's result is reduced to 1 or 0 because the number is printed in the
    // report and the log.
    const int32_t recalled =
        kstv_learn_recall_answer(store, "cuando es el evento sop", answer, sizeof answer, &similarity) != 0 ? 1 : 0;
    char command[128] = {};
    double confidence = 0;
    // The same test for commands: "insertar tabla" was taught with the id ins.table, which is the
    // id to expect in the report when the store has come through the file intact.
    const int32_t predicted =
        kstv_learn_predict_command(store, "insertar tabla", command, sizeof command, &confidence) != 0 ? 1 : 0;
    kstv_learn_destroy(store);
    // Without a hit the score has no meaning, so the report shows 0 and not whatever value the
    // call may have left in the variable. The confidence below is treated alike.
    if (recalled == 0) similarity = 0;
    if (predicted == 0) confidence = 0;
    const std::string id = predicted != 0 ? command : "(none)";

    // Lines are added to the caller's text, never put in its place: run_deliverable appends the
    // result of the document build to the same string.
    report += "store=" + path + "\n";
    report += "examples_before=" + std::to_string(before) + "\n";
    report += "examples_after=" + std::to_string(after) + "\n";
    report += "recall_answer(\"cuando es el evento sop\") got=" + std::to_string(recalled) +
              " sim=" + double_to_text(similarity) + "\n";
    report += "  answer=" + std::string(recalled != 0 ? answer : "(none)") + "\n";
    report += "predict_command(\"insertar tabla\") got=" + std::to_string(predicted) +
              " conf=" + double_to_text(confidence) + " id=" + id + "\n";
    kstv_log_info("writer", ("deliverable-cpm LEARN: before=" + std::to_string(before) + " after=" +
                             std::to_string(after) + " recall=" + std::to_string(recalled) +
                             " predict=" + std::to_string(predicted) + " id=" + id)
                                .c_str());
}

}  // namespace kestova::writer
