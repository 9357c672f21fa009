// The folder store: the root and its permanent folder, the user's order, names, listings.
#include "folder_store.hpp"
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

// Gives the names in the order the store holds them, so comparing the result with a literal list
// checks the order as well as the content.
std::vector<std::string> record_names(const FolderStore& store) {
    std::vector<std::string> names;
    for (const auto& r : store.records) names.push_back(r.name);
    return names;
}

TEST(FolderStoreTest, FirstStartMakesTheRootAndThePermanentFolder) {
    OfficeHome home;
    EXPECT_EQ(documents_root(), home.root());
    for (const bool spanish : {false, true}) {
        FolderStore store;
        // Each language gets a root of its own (the Spanish one ends in "-es"). With a shared
        // root, the second start would find the first one's folder and keep its name on disk.
        store.init(home.root() + (spanish ? "-es" : ""), spanish);
        ASSERT_EQ(store.records.size(), 1u);
        EXPECT_EQ(store.records[0].name, spanish ? "Documentos" : "Documents");
        EXPECT_TRUE(store.records[0].permanent);
        EXPECT_EQ(store.permanent_index(), 0);
        // A start alone writes no state file. It is there once a rename has something to record,
        // as CreateRenameDelete shows.
        EXPECT_FALSE(fs::exists(store.root + "/" + kFolderStateFile));
    }
}

// A start in one language, then in the other: one permanent folder, shown under each language's
// name; a folder the user named (or pinned in the state file) keeps its own name in both.
TEST(FolderStoreTest, EachLanguageShowsItsOwnNameForThePermanentFolder) {
    for (const bool first_spanish : {false, true}) {
        OfficeHome home;
        FolderStore first;
        first.init(home.root(), first_spanish);
        FolderStore second;
        second.init(home.root(), !first_spanish);
        ASSERT_EQ(second.records.size(), 1u) << first_spanish;
        // The record keeps the name the folder has on disk, which the first start chose. Only
        // shown_name turns it into the current language, so paths stay valid when the language
        // changes.
        EXPECT_EQ(second.records[0].name, first_spanish ? "Documentos" : "Documents");
        EXPECT_TRUE(second.records[0].permanent);
        EXPECT_EQ(second.shown_name(second.records[0]), first_spanish ? "Documents" : "Documentos");
        EXPECT_EQ(first.shown_name(first.records[0]), first_spanish ? "Documentos" : "Documents");
        // The second start must take over the existing folder. Making one under its own language's
        // name would leave the user with two permanent folders.
        EXPECT_FALSE(fs::exists(home.root() + "/" + (first_spanish ? "Documents" : "Documentos")));
    }
    OfficeHome home;
    fs::create_directories(home.root() + "/Documentos");
    // The state file names Work, which is not on disk yet, while Documentos is there as an
    // ordinary folder. The start adds Work to the list, and Documentos loses the translation that
    // belongs to the permanent folder alone.
    write_file(home.root() + "/" + kFolderStateFile, "permanent=Work\n");
    FolderStore store;
    store.init(home.root(), false);
    EXPECT_EQ(record_names(store), (std::vector<std::string>{"Documentos", "Work"}));
    EXPECT_EQ(store.shown_name(store.records[0]), "Documentos");  // not the permanent one: its own name
    EXPECT_EQ(store.shown_name(store.records[1]), "Work");
}

TEST(FolderStoreTest, StateFileOrdersFoldersAndNamesThePermanentOne) {
    // Both line endings are tried, because a carriage return left on the value would make the last
    // name of each line match no folder.
    for (const char* eol : {"\n", "\r\n"}) {
        OfficeHome home;
        for (const char* f : {"Alpha", "Work", "Zeta", "beta", ".git"}) fs::create_directories(home.root() + "/" + f);
        write_file(home.root() + "/" + kFolderStateFile,
                   std::string("permanent=Work") + eol + "order=Zeta|Work|Gone||Alpha" + eol + "junk" + eol);
        write_file(home.root() + "/not-a-folder", "x");
        FolderStore store;
        store.init(home.root(), false);
        // The order line "Zeta|Work|Gone||Alpha" gives Zeta, Work, Alpha: Gone is no folder and
        // the empty entry is skipped. Then beta follows, which the line does not mention. The
        // hidden .git, the plain file and the junk line add nothing.
        EXPECT_EQ(record_names(store), (std::vector<std::string>{"Zeta", "Work", "Alpha", "beta"})) << eol;
        // The permanent folder is not forced to the front; it takes the place the order line gives
        // it.
        EXPECT_EQ(store.permanent_index(), 1);
        EXPECT_FALSE(fs::exists(home.root() + "/Documents"));
    }
}

TEST(FolderStoreTest, PermanentLineThatIsNoPlainNameIsIgnored) {
    // These values would lead out of the root, name a nested or hidden folder, or name nothing.
    // The start falls back to the default name of its language, here the English one.
    for (const char* value : {"../x", "a/b", "..", ".hidden", ""}) {
        OfficeHome home;
        write_file(home.root() + "/" + kFolderStateFile, std::string("permanent=") + value + "\n");
        FolderStore store;
        store.init(home.root(), false);
        EXPECT_EQ(store.permanent_name, "Documents") << value;
    }
}

TEST(FolderStoreTest, SanitizedNames) {
    // Separators, the colon, the bar and control characters are dropped, and outer blanks are
    // trimmed. A result that starts with a dot becomes empty. " .git" shows that trimming comes
    // before the dot check, and "Año" that letters beyond ASCII pass. The bar has to go because it
    // separates names in the order line.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a/b:c", "abc"},    {"  Reports  ", "Reports"}, {".x", ""},     {"..", ""},
                 {" .git", ""},       {"a|b", "ab"},              {"\t\x01ok", "ok"}, {"Año", "Año"}};
    for (const auto& c : cases) EXPECT_EQ(sanitize_folder_name(c.in), c.out) << c.in;
}

TEST(FolderStoreTest, CreateRenameDelete) {
    OfficeHome home;
    FolderStore store;
    store.init(home.root(), false);
    // A blank name is no error when creating: the folder gets the default name, with a number if
    // that is taken. So "" gives "New folder" and "   " gives "New folder 2".
    const int first = store.create_folder("");
    const int second = store.create_folder("   ");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(store.records[static_cast<std::size_t>(second)].name, "New folder 2");
    // Sanitizing turns ".x" into nothing too, yet it is refused and not given the default name.
    // Callers must check for -1 before using the result as an index.
    EXPECT_EQ(store.create_folder(".x"), -1);
    EXPECT_FALSE(fs::exists(home.root() + "/.x"));
    const int work = store.create_folder("Work");
    // The nested file shows later that refused renames leave the content alone and that deleting
    // takes the whole tree.
    write_file(store.records[static_cast<std::size_t>(work)].path + "/deep/er/f.txt", "x");
    // Renaming tells its refusals apart. A blank name, or one like "/:*" that sanitizes to
    // nothing, is empty, while a hidden name or a path upwards is invalid. The folder's own name
    // is same, and another folder's is taken.
    const struct {
        const char* name;
        RenameOutcome outcome;
    } refused[] = {{".x", RenameOutcome::invalid},      {"../../x", RenameOutcome::invalid},
                   {"New folder", RenameOutcome::taken}, {"Work", RenameOutcome::same},
                   {"   ", RenameOutcome::empty},       {"/:*", RenameOutcome::empty}};
    for (const auto& r : refused) EXPECT_EQ(store.rename_folder(work, r.name), r.outcome) << r.name;
    // A folder made meanwhile by another program is not replaced.
    fs::create_directories(home.root() + "/Taken/keep");
    // The store listed its folders before Taken was made, so its records cannot reveal the clash;
    // the rename has to look at the disk.
    EXPECT_EQ(store.rename_folder(work, "Taken"), RenameOutcome::taken);
    EXPECT_TRUE(fs::exists(home.root() + "/Taken/keep"));
    EXPECT_TRUE(fs::exists(home.root() + "/Work/deep/er/f.txt"));

    const int perm = store.permanent_index();
    // Renaming the permanent folder must also update permanent_name and the state file. Otherwise
    // the next start would look for the old name and make a new folder.
    ASSERT_EQ(store.rename_folder(perm, "Main"), RenameOutcome::ok);
    EXPECT_EQ(store.permanent_name, "Main");
    EXPECT_NE(read_text(home.root() + "/" + kFolderStateFile).find("permanent=Main\n"), std::string::npos);
    // The permanent folder stays undeletable under its new name. Its index is asked for again, as
    // a rename may move records.
    EXPECT_FALSE(store.delete_folder(store.permanent_index()));
    // Work is looked up by name for the same reason: the index kept in work dates from before the
    // rename. The -1 covers a missing folder.
    const int w = [&] {
        for (std::size_t i = 0; i < store.records.size(); ++i)
            if (store.records[i].name == "Work") return static_cast<int>(i);
        return -1;
    }();
    ASSERT_TRUE(store.delete_folder(w));
    EXPECT_FALSE(fs::exists(home.root() + "/Work"));
    // Deleting also takes the name out of the state file, so its order line does not keep a folder
    // that is gone.
    EXPECT_EQ(read_text(home.root() + "/" + kFolderStateFile).find("Work"), std::string::npos);
}

TEST(FolderStoreTest, ListingShowsDocumentsNewestFirst) {
    OfficeHome home;
    FolderStore store;
    store.init(home.root(), false);
    const std::string f = store.records[0].path;
    write_file(f + "/b.docx", "b");
    write_file(f + "/a.txt.kstenc", "a");
    write_file(f + "/REPORT.DOCX.KSTENC", "r");
    write_file(f + "/c.png", "c");
    write_file(f + "/.kestova-locked", "1");
    fs::create_directories(f + "/sub.docx");
    fs::create_directory_symlink(f + "/sub.docx", f + "/linked-folder");  // never listed: it leads elsewhere
    fs::create_symlink(f + "/b.docx", f + "/link.xlsx");
    fs::create_symlink(f + "/none", f + "/dangling.docx");
    // All times are set from one clock reading, because files written moments apart could share a
    // timestamp. One, two and three hours back give b.docx, a.txt, REPORT.DOCX.
    const auto t = fs::file_time_type::clock::now();
    fs::last_write_time(f + "/a.txt.kstenc", t - std::chrono::hours(2));
    fs::last_write_time(f + "/b.docx", t - std::chrono::hours(1));
    fs::last_write_time(f + "/REPORT.DOCX.KSTENC", t - std::chrono::hours(3));
    const auto items = store.list_files(0);
    // Five of the entries count: the subfolder, three documents and the link to a document. The
    // picture, the dot file, the linked folder and the dangling link are left out.
    ASSERT_EQ(items.size(), 5u);
    // Subfolders come first (a folder named like a document is still a folder).
    EXPECT_EQ(items[0].name, "sub.docx");
    EXPECT_TRUE(items[0].folder);
    // link.xlsx follows its target's time, the same as b.docx
    EXPECT_TRUE((items[1].name == "b.docx" && items[2].name == "link.xlsx") ||
                (items[1].name == "link.xlsx" && items[2].name == "b.docx"));
    // The shown name drops the .kstenc ending while the path keeps it, so opening still reaches
    // the real file. The ending is recognised in capitals too, as REPORT.DOCX shows.
    EXPECT_EQ(items[3].name, "a.txt");
    EXPECT_TRUE(items[3].encrypted);
    EXPECT_EQ(items[3].kind, 0);
    EXPECT_EQ(items[3].path, f + "/a.txt.kstenc");
    EXPECT_EQ(items[4].name, "REPORT.DOCX");
    EXPECT_TRUE(items[4].encrypted);
    EXPECT_GT(items[1].modified, 0);
    // An index past the last record gives an empty list and not a read beyond the records.
    EXPECT_TRUE(store.list_files(7).empty());
}

}  // namespace
}  // namespace kestova::shell::test
