// The APA 7 student paper: title page, running head, five heading levels, citations, a numbered and
// a bulleted list, a block quotation, the assistant's discussion paragraph and hanging references.
#include "app_shell/default_log.hpp"
#include "main_window.hpp"
#include "paragraph_appender.hpp"
#include "sample_documents.hpp"

namespace kestova::writer {

namespace {

using samples::ParaSpec;

// Stands on the title page, above the body text and in properties[0], so one edit here changes the
// three places.
constexpr const char* kPaperTitle = "Applying the Critical Path Method to Automotive Product Quality Planning";
// The short form of the title in capitals, used as the header text. It is separate text, so a new
// title needs a new running head as well.
constexpr const char* kRunningHead = "CRITICAL PATH IN QUALITY PLANNING";
constexpr const char* kPaperStudent = "[Student Name]";
constexpr const char* kInstruction =
    "Write one concise, formal academic paragraph, in the third person and APA register, explaining why identifying "
    "the critical path lets a project manager protect an automotive SOP date and how slack on non-critical "
    "activities can be used to level resources without moving the delivery date.";

// This maker and the three below set just the fields they take as parameters; the other fields
// keep ParaSpec's own defaults.
ParaSpec centred(int32_t style = 0, bool page_break = false) {
    ParaSpec s;
    s.style = style;
    s.align = 1;
    s.page_break = page_break;
    return s;
}
// Running text takes the default 36. The references pass -36, which turns the first-line indent
// into a hanging one.
ParaSpec body(float first_line = 36) {
    ParaSpec s;
    s.first_line = first_line;
    return s;
}
// The style number goes straight through, so the caller picks the level by it: the paper uses 1,
// 2, 3, 14 and 15 as its five heading levels.
ParaSpec heading(int32_t style, int32_t align = 0, bool page_break = false) {
    ParaSpec s;
    s.style = style;
    s.align = align;
    s.page_break = page_break;
    return s;
}
ParaSpec listed(int32_t kind) {
    ParaSpec s;
    s.list_kind = kind;
    return s;
}

}  // namespace

// Writes the paper into the editor from top to bottom, sets the page and document setup, then
// exports to `path` and returns whether that succeeded. Paragraphs are appended in call order, so
// moving an add moves its text in the document. With no document it returns false at once and
// leaves `summary` as it was; after a failed export `summary` is still filled.
bool build_apa_deliverable(TextEditor& editor, const std::string& path, std::string& summary) {
    if (editor.doc == nullptr) return false;
    editor.new_document();
    auto add = [&](const std::string& text, const ParaSpec& spec) { samples::append_paragraph(editor, text, spec); };
    for (int i = 0; i < 3; ++i) add("", centred());
    add(kPaperTitle, centred(11));
    add("", centred());
    // The entries must share one type for the braced list to compile, so a std::string cannot be
    // mixed in with these const char* lines.
    for (const char* line : {kPaperStudent, "Department of Industrial Engineering, Northern Technical University",
                             "IE 410: Project Management", "[Instructor Name]", "October 22, 2026"})
        add(line, centred());
    // The title comes a second time to head the text. Its page break is what ends the title page;
    // without it the body would follow straight under the course lines.
    add(kPaperTitle, centred(11, true));
    add("Automotive suppliers must deliver new parts on a start-of-production date that the customer fixes long "
        "before the design is complete, and the planning process that governs that work has many dependent "
        "activities (Stamatis, 2018).",
        body());
    add("Method", heading(1, 1));
    add("The project was modelled as a network of 24 activities with finish-to-start dependencies, and early and "
        "late times were computed in a forward and a backward pass (Kerzner, 2022).",
        body());
    add("Planning Phases", heading(2));
    add("The quality planning process passes through the following phases:", body());
    for (const char* phase : {"Plan and define the program", "Product design and development",
                              "Process design and development", "Product and process validation"})
        add(phase, listed(2));
    add("Critical Activities", heading(2));
    add("Activities on the critical path share three characteristics (Project Management Institute, 2021):", body());
    for (const char* trait : {"They have zero total slack", "Any delay moves the delivery date",
                              "They deserve the closest monitoring"})
        add(trait, listed(1));
    add("Results", heading(1, 1));
    add("Network Analysis", heading(3));
    add("Duration of the Critical Path", heading(14));
    // The figures are typed in, not computed. They agree with cpm_activities(): the last activity
    // ends at week 42, 20 rows are critical, and the 4 others have slacks of 1, 1, 2 and 1. A
    // change to that table means editing these sentences too.
    add("The forward pass gives a minimum duration of 42 weeks, with twenty of the twenty-four activities on the "
        "critical path.",
        body());
    add("Slack of the Remaining Activities", heading(15));
    add("The four non-critical activities have between one and two weeks of total slack each.", body());
    // Not a heading: heading() serves here as a way to get a spec with style 5. The level is set
    // by hand because none of the makers takes one.
    ParaSpec quote = heading(5);
    quote.level = 2;
    add("\"The critical path is the longest path through the network and determines the shortest possible project "
        "duration\" (Project Management Institute, 2021, p. 210).",
        quote);
    add("Discussion", heading(1, 1));
    // Kept in a variable because both parts are needed: the text goes into the paper here, the
    // source into the summary at the end.
    const samples::AssistantParagraph discussion = samples::assistant_paragraph(
        kInstruction,
        "Knowing the critical path lets the project manager concentrate attention on the activities that decide the "
        "start of production, while the slack of the other activities can absorb resource conflicts without moving "
        "the delivery date (Kerzner, 2022).");
    add(discussion.text, body());
    add("Conclusion", heading(1, 1));
    add("The critical path method turns the quality planning calendar into a schedule whose risks can be seen and "
        "managed week by week.",
        body());
    add("References", heading(1, 1, true));
    // The entries are in alphabetical order and match the works cited in the text above, so a new
    // citation needs its entry here at the right place.
    for (const char* entry :
         {"Kerzner, H. (2022). Project management: A systems approach to planning, scheduling, and controlling "
          "(13th ed.). Wiley.",
          "Project Management Institute. (2021). A guide to the project management body of knowledge (7th ed.).",
          "Stamatis, D. H. (2018). Advanced product quality planning. CRC Press."})
        add(entry, body(-36));

    editor.orientation = 0;
    editor.page_size = 0;
    editor.margins = 0;
    editor.setup.header_footer = true;
    editor.setup.page_number_field = true;
    editor.setup.page_number_position = 5;
    editor.setup.header_text = kRunningHead;
    // Cleared so that the paper's footer holds no text, whatever the setup had before.
    editor.setup.footer_text.clear();
    editor.setup.properties[0] = kPaperTitle;
    editor.setup.properties[1] = kPaperStudent;
    editor.setup.properties[2] = "Critical path method in automotive quality planning";
    editor.setup.properties[3] = "CPM; APQP; APA 7";
    editor.setup.properties[4] = "Student paper";
    editor.setup.docx_style_pack = 1;

    const auto& save = document_services().export_docx;
    // An export_docx that is not set counts as a failed save: the test stops before the call, and
    // the summary and log line still follow.
    const bool saved = save && save(editor, path);
    // The paragraph count and the discussion source are read from this run. The rest is fixed text
    // and has to be edited by hand when the styles or lists above change.
    summary = "apa7=student paragraphs=" + std::to_string(editor.paragraph_count()) +
              " style_pack=1(TNR12+double) headings=L1-L5 title_page=on hanging_refs=on lists=bullet+number "
              "discussion_source=" +
              discussion.source;
    app::default_log().info("build_apa_deliverable: {} ({})", saved ? "saved" : "FAILED", summary);
    return saved;
}

}  // namespace kestova::writer
