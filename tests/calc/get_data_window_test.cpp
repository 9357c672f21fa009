// Get Data, External Data and Refresh through the real main window: the file dialog, the editor
// list, the step pickers and forms and the message boxes are answered through the toolkit's seam.
#include <fstream>

#include "calc_window.hpp"
#include "data_messages.hpp"
#include "query_source.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

// Records the text of each data message on top of the answered window. Scripts answer the dialogs
// in the order they open, so a message box needs its own entry, usually a bare Enter, between the
// steps around it.
class QueryWindow : public AnsweredWindow {
protected:
    void SetUp() override {
        AnsweredWindow::SetUp();
        // The list is static and shared by the tests of this fixture, so texts of an earlier test
        // have to go before the watcher is set.
        messages().clear();
        data_message_watcher() = [](const char*, const char* text) { messages().push_back(text); };
    }
    void TearDown() override {
        // The watcher is removed before the window is taken down, so that nothing is recorded on
        // behalf of a finished test.
        data_message_watcher() = nullptr;
        AnsweredWindow::TearDown();
    }
    static std::vector<std::string>& messages() {
        static std::vector<std::string> m;
        return m;
    }
    // Binary mode keeps the byte count exact, which the size limit test relies on. Writing a name
    // again replaces its content, and that is how the tests change a source between load and
    // refresh; the stream is closed on return, so the new bytes are there for the next command.
    std::string file(const char* name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        return path;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const SeenDialog& d : DialogPlayer::seen()) out.push_back(d.title);
        return out;
    }
    int32_t used_cells() const {
        int32_t c = 0, r = 0, n = 0;
        kstv_sheet_used_bounds(g->sheet, &c, &r, &n);
        return n;
    }
    static std::string down(int32_t n) { return DialogPlayer::down(n); }

    kstv::test::TempDir dir;
};

// The sales are deliberately out of order, so a sort shows in the result, and one note looks like
// a formula, so it shows whether loaded text gets evaluated.
const char* kSales = "Region,Sales,Note\nNorth,10,=1+1\nSouth,30,x\nEast,20,y\n";

// A file of exactly 64 MB loads; one byte more is refused with the message and nothing changes,
// also when the source grows past the limit before a refresh.
TEST_F(QueryWindow, TheSixtyFourMegabyteLimitItselfIsAccepted) {
    std::string bytes = "h";
    // The header letter, these blanks and the three bytes "\n1\n" add up to the limit: 1 + (limit
    // - 4) + 3.
    bytes.append(kQuerySourceLimit - 4, ' ');  // spaces the loader trims from the header
    bytes += "\n1\n";
    ASSERT_EQ(bytes.size(), kQuerySourceLimit);
    const std::string path = file("limit.csv", bytes);
    DialogPlayer::queue({path + "\n", down(4) + "\n"});
    g->dispatch("data.getdata");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Get Data (CSV/TSV)", "Get Data"}));
    EXPECT_EQ(in("A1"), "h");
    EXPECT_EQ(in("A2"), "1");
    EXPECT_EQ(g->status_text, "Query loaded: 1 rows × 1 columns");

    bytes += " ";
    const std::string over = file("over.csv", bytes);
    set("C1", "unchanged");
    const int32_t cells = used_cells();
    // The second answer is for the message box, which carries the title "Get Data" like the
    // editor; the editor itself does not open for a refused file.
    DialogPlayer::queue({over + "\n", "\n"});
    g->dispatch("data.getdata");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Could not read the file (or it exceeds 64 MB).\nFor very large files use Data > External "
                             "Data (streaming import).");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Get Data (CSV/TSV)", "Get Data"}));
    EXPECT_EQ(used_cells(), cells);

    // The failed load of over.csv left the first query in place, so the refresh still reads
    // limit.csv, which is now one byte over the limit.
    file("limit.csv", bytes);
    DialogPlayer::queue({"\n"});
    g->dispatch("data.refresh");
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1], "Could not re-read the query source:\n" + path);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Refresh Query"}));
    EXPECT_EQ(in("A2"), "1") << "the old data stays";
}

TEST_F(QueryWindow, StepsShapeTheLoadAndRefreshClearsWhatTheBlockNoLongerCovers) {
    const std::string path = file("sales.csv", kSales);
    set("D1", "keep");
    DialogPlayer::queue({
        path + "\n",
        down(1) + "\n",                    // Add step…
        down(1) + "\n",                    // Sort…
        down(1) + "\n",                    // 2: Sales
        "\x01" + down(1) + "\n" + "\n",    // Descending, OK
        down(1) + "\n",                    // Add step…
        down(3) + "\n",                    // Remove column…
        "\n",                              // 1: Region
        down(4) + "\n",                    // Load at A1
    });
    g->dispatch("data.getdata");
    // Nine answers for nine dialogs: none may be left over, because a skipped dialog would hand
    // its answer to the next one.
    EXPECT_EQ(DialogPlayer::left(), 0u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Get Data (CSV/TSV)", "Get Data", "Add Step", "Sort: column", "Sort",
                                                  "Get Data", "Add Step", "Remove column", "Get Data"}));
    EXPECT_EQ(g->status_text, "Query loaded: 3 rows × 2 columns");
    // Sorting comes before the removal of Region, and both steps show here: 30, 20, 10 in the
    // first column and no region names. The leading apostrophe is how the input of a text cell
    // that starts with = reads back.
    const char* expected[][2] = {{"Sales", "Note"}, {"30", "x"}, {"20", "y"}, {"10", "'=1+1"}};
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(g->cell_input(c, r), expected[r][c]) << r << "," << c;
    EXPECT_EQ(kstv_sheet_cell_kind(g->sheet, 1, 3), 2) << "=1+1 arrives as text";
    EXPECT_EQ(g->query_source, path);
    EXPECT_FALSE(g->query_spec.empty());
    EXPECT_EQ(g->repeat_command, "") << "data.getdata is not a command to repeat";

    file("sales.csv", "Region,Sales,Note\nWest,5,z\n");
    // An empty queue also clears the dialogs seen so far, so the check after the refresh speaks
    // for the refresh alone.
    DialogPlayer::queue({});
    g->dispatch("data.refresh");
    EXPECT_TRUE(DialogPlayer::seen().empty());
    EXPECT_EQ(g->status_text, "Query refreshed");
    // The stored steps are run again on the new file, so Region is removed once more and Sales
    // lands in column A.
    EXPECT_EQ(in("A1"), "Sales");
    EXPECT_EQ(in("A2"), "5");
    EXPECT_EQ(in("B2"), "z");
    // The earlier block had four rows and the new one has two, so rows 3 and 4 are emptied. D1
    // lies outside the block and must survive.
    for (const char* gone : {"A3", "B3", "A4", "B4"}) EXPECT_EQ(in(gone), "") << gone;
    EXPECT_EQ(in("D1"), "keep");
}

TEST_F(QueryWindow, ARefusedStepShowsTheEnginesReason) {
    const std::string path = file("sales.csv", kSales);
    DialogPlayer::queue({
        path + "\n",
        down(1) + "\n",               // Add step…
        down(8) + "\n",               // Computed column…
        "\t[Missing] +\n",            // the name stays "Computed"
        "\n",                         // the error box
        "\x1b",                       // leave the editor
    });
    g->dispatch("data.getdata");
    EXPECT_EQ(DialogPlayer::left(), 0u);
    ASSERT_EQ(messages().size(), 1u);
    const std::string prefix = "The step failed: ";
    EXPECT_EQ(messages()[0].compare(0, prefix.size(), prefix), 0) << messages()[0];
    EXPECT_GT(messages()[0].size(), prefix.size() + 14) << messages()[0];
    EXPECT_EQ(messages()[0].find("(no detail)"), std::string::npos);
    // Index 4 is the error box, after the file dialog, the editor, the step list and the form. The
    // editor then comes back, which is why the script needs Escape as a last answer.
    EXPECT_EQ(titles()[4], "Get Data");
    EXPECT_EQ(used_cells(), 0) << "cancelled: nothing loaded";
    EXPECT_TRUE(g->query_spec.empty());
}

TEST_F(QueryWindow, AnEditedStepTextTheEngineRefusesPutsThePreviousStepsBack) {
    const std::string path = file("sales.csv", kSales);
    DialogPlayer::queue({
        path + "\n",
        down(1) + "\n", down(1) + "\n", down(1) + "\n", "\x01" + down(1) + "\n\n",  // sort Sales descending
        down(3) + "\n",               // Edit as text…
        "\x06garbage\x07",            // replace the text and accept
        "\n",                         // the error box
        down(4) + "\n",               // Load at A1
    });
    g->dispatch("data.getdata");
    EXPECT_EQ(DialogPlayer::left(), 0u);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("The step failed: apply_spec", 0), 0u) << messages()[0];
    EXPECT_EQ(in("A1"), "Region");
    // South has the highest sales, 30, and North the lowest, 10. In file order North would stand
    // in A2, so the two checks tell the restored sort from a query without steps.
    EXPECT_EQ(in("A2"), "South") << "the sort is still in force";
    EXPECT_EQ(in("A4"), "North");
}

TEST_F(QueryWindow, ExternalDataPicksTheDelimiterByTheLastExtension) {
    const std::string tsv = file("DATA.TSV", "a\tb\n1\t2\n");
    DialogPlayer::queue({tsv + "\n"});
    g->dispatch("data.external");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Connect to External Data"}));
    EXPECT_EQ(in("B2"), "2");
    EXPECT_EQ(g->ext_data_path, tsv);
    EXPECT_EQ(g->ext_data_delimiter, '\t');
    EXPECT_TRUE(g->undo_stack.empty()) << "connecting takes no undo step";

    const std::string bak = file("data.tsv.bak", "x\ty,z\n");
    DialogPlayer::queue({bak + "\n"});
    g->dispatch("data.external");
    // The name contains .tsv but ends in .bak, so the comma is used and the tab stays inside the
    // first field. The upper-case .TSV above shows that case does not matter.
    EXPECT_EQ(in("A1"), "x\ty");
    EXPECT_EQ(in("B1"), "z");
    EXPECT_EQ(g->ext_data_delimiter, ',');

    // A connected file that is gone: the importer reports it and the connection stays.
    std::remove(bak.c_str());
    DialogPlayer::queue({});
    g->dispatch("data.refresh");
    EXPECT_TRUE(DialogPlayer::seen().empty());
    EXPECT_EQ(g->ext_data_path, bak);
    // A failed streaming refresh is reported in the status line and not in a box, and it neither
    // clears the cells nor drops the connection.
    EXPECT_EQ(g->status_text.rfind("CSV read error: ", 0), 0u) << g->status_text;
    EXPECT_EQ(in("B1"), "z");
}

// Both connections: the streamed file goes into the active sheet from A1, then the query is
// refreshed on its own sheet, which becomes the active one.
TEST_F(QueryWindow, RefreshRunsBothConnectionsEachOnItsSheet) {
    const std::string source = file("sales.csv", kSales);
    DialogPlayer::queue({source + "\n", down(4) + "\n"});
    g->dispatch("data.getdata");
    ASSERT_EQ(g->status_text, "Query loaded: 3 rows × 3 columns");
    g->add_sheet();
    const std::string stream = file("stream.csv", "s1,s2\n");
    DialogPlayer::queue({stream + "\n"});
    g->dispatch("data.external");
    ASSERT_EQ(g->active_sheet, 1);
    set("A2", "left alone");

    file("stream.csv", "t1\n");
    file("sales.csv", "Region,Sales,Note\nWest,5,z\n");
    DialogPlayer::queue({});
    g->dispatch("data.refresh");
    EXPECT_TRUE(DialogPlayer::seen().empty());
    EXPECT_EQ(g->active_sheet, 0);
    EXPECT_EQ(in("A2"), "West");
    EXPECT_EQ(in("A3"), "");
    // The refresh left the first sheet active, so the second is read through its own engine
    // handle. The indices are column, then row: 1, 0 is B1.
    kstv_sheet* second = g->sheets[1]->sheet;
    EXPECT_EQ(read_api_string(kstv_sheet_cell_input, second, 0, 0), "t1");
    EXPECT_EQ(read_api_string(kstv_sheet_cell_input, second, 1, 0), "s2") << "the streamed import leaves what it does not cover";
    EXPECT_EQ(read_api_string(kstv_sheet_cell_input, second, 0, 1), "left alone");
}

// A query whose sheet went with another workbook reports it once and drops the connection; the
// next refresh finds no connection at all.
TEST_F(QueryWindow, AQuerySheetGoneWithItsWorkbookIsReportedOnce) {
    CellGrid other;
    ASSERT_TRUE(other.init(false));
    kstv_sheet_set_cell(other.sheet, 0, 0, "other", nullptr);
    const std::string book = (dir / "other.xlsx").string();
    ASSERT_TRUE(other.export_pro_sheet(book));

    const std::string source = file("sales.csv", kSales);
    DialogPlayer::queue({source + "\n", down(4) + "\n"});
    g->dispatch("data.getdata");
    ASSERT_FALSE(g->query_spec.empty());
    // Opening the workbook replaces the sheets but not the query connection, so the refresh below
    // still has a query whose sheet no longer exists.
    ASSERT_TRUE(g->open_xlsx(book));
    ASSERT_EQ(in("A1"), "other");

    DialogPlayer::queue({"\n"});
    g->dispatch("data.refresh");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "The sheet the query was loaded on no longer exists.\nThe query connection has been dropped.");
    EXPECT_TRUE(g->query_spec.empty());
    EXPECT_EQ(in("A1"), "other");

    DialogPlayer::queue({"\n"});
    g->dispatch("data.refresh");
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1],
              "No external-data connection is configured.\nUse Data > External Data or Get Data to connect a file first.");
    // The first refresh cleared the query, so this one takes the path without any connection,
    // which shows a box and also sets the status text.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Refresh"}));
    EXPECT_EQ(g->status_text, "No external-data connection (use \"External Data\" or \"Get Data\" first)");
}

TEST_F(QueryWindow, AProtectedSheetTakesNoData) {
    g->sheet_protected = true;
    DialogPlayer::queue({});
    g->dispatch("data.getdata");
    g->dispatch("data.external");
    EXPECT_TRUE(DialogPlayer::seen().empty()) << "refused before any dialog";
    EXPECT_EQ(g->status_text, "The sheet is protected. Unprotect it to edit.");
    // The path is set directly because the refused command could not connect a file. Refresh has
    // to check the protection itself, or the streamed rows would reach the sheet by this way.
    g->ext_data_path = file("stream.csv", "a,b\n");
    g->dispatch("data.refresh");
    EXPECT_EQ(used_cells(), 0);
    EXPECT_TRUE(g->undo_stack.empty());
}

TEST_F(QueryWindow, TheEditorSpeaksSpanish) {
    g->spanish = true;
    const std::string path = file("ventas.csv", kSales);
    // Two steps down asks for the applied steps. With none there a message box opens, Enter closes
    // it and the editor returns, so the title appears three times after the file dialog.
    DialogPlayer::queue({path + "\n", down(2) + "\n", "\n", down(4) + "\n"});
    g->dispatch("data.getdata");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Obtener datos (CSV/TSV)", "Obtener datos", "Obtener datos",
                                                  "Obtener datos"}));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "No hay pasos aplicados todavía.");
    EXPECT_EQ(g->status_text, "Consulta cargada: 3 filas × 3 columnas");
}

}  // namespace
}  // namespace kestova::calc::test
