// The store file: exact bytes written, odd and damaged files read, saves that fail midway.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "kstv_learn.h"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::test::read_text;
using kstv::test::TempDir;

namespace {

using Store = std::unique_ptr<kstv_learn, decltype(&kstv_learn_destroy)>;

// The deleter is part of the pointer type, so the store is destroyed on every way out of a test.
// Creating a store reads nothing from `path`; the tests call kstv_learn_load themselves when they
// want the file.
Store make_store(const std::string& path) { return Store(kstv_learn_create(path.c_str()), &kstv_learn_destroy); }

// Binary mode and a length-counted string put CR, NUL and 0x01 on disk unchanged. The stream
// closes on return, so the file is complete before a load opens it.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string predicted(const kstv_learn* store, const char* phrase) {
    char buffer[256];
    double confidence = 0;
    if (!kstv_learn_predict_command(store, phrase, buffer, sizeof buffer, &confidence)) return "<none>";
    return buffer;
}

std::string recalled(const kstv_learn* store, const char* question) {
    char buffer[512];
    if (!kstv_learn_recall_answer(store, question, buffer, sizeof buffer, nullptr)) return "<none>";
    return buffer;
}

// One file to load and what the store must hold afterwards. `what` names the case in failure
// messages.
struct LoadCase {
    const char* what;
    // A std::string, not a C string, since one case holds a NUL: its 17 bytes are 5 for "EX 1\n",
    // 7 for "a.b\tuno", the NUL, and 4 for "dos\n".
    std::string file;
    uint64_t examples;                           // after the load (1 when it is refused)
    std::function<void(const kstv_learn*)> check;  // may be empty
};

}  // namespace

TEST(LearnFile, SavedBytesAreExact) {
    TempDir dir;
    const std::string path = (dir / "store.learn").string();
    auto store = make_store(path);
    kstv_learn_teach_command(store.get(), "titulo", "style.h1");
    kstv_learn_save(store.get());
    EXPECT_EQ(read_text(path), "KSTVLEARN 1\nEX 1\nstyle.h1\ttitulo\nAN 0\n");

    kstv_learn_remember_answer(store.get(), "Dos\tl\xC3\xADneas", "uno\ndos\tcol");
    kstv_learn_save(store.get());
    // The question is written in normal form, while the answer keeps its text with line feed as
    // 0x01 and TAB as 0x02, as those two bytes already end a line and split its fields. The
    // literals are broken after each escape because "d" and "c" are hex digits and would be read
    // as part of it.
    EXPECT_EQ(read_text(path), "KSTVLEARN 1\nEX 1\nstyle.h1\ttitulo\nAN 1\ndos lineas\tuno\x01" "dos\x02" "col\n");
}

TEST(LearnFile, RoundTripKeepsLineFeedsAndTabs) {
    TempDir dir;
    const std::string path = (dir / "store.learn").string();
    {
        // This store is gone before the second one is made, so whatever `loaded` knows came
        // through the file.
        auto store = make_store(path);
        kstv_learn_teach_command(store.get(), "formato\tmoneda", "fmt.currency");
        kstv_learn_teach_command(store.get(), "valor \x01 raro", "fmt.odd");
        kstv_learn_remember_answer(store.get(), "como sumar", "Usa SUMA:\n\t=SUMA(A1:A3)\n");
        kstv_learn_save(store.get());
    }
    auto loaded = make_store(path);
    kstv_learn_load(loaded.get());
    EXPECT_EQ(kstv_learn_examples(loaded.get()), 2u);
    // The answer must come back byte for byte, its final line feed included.
    EXPECT_EQ(recalled(loaded.get(), "como sumar"), "Usa SUMA:\n\t=SUMA(A1:A3)\n");
    EXPECT_EQ(predicted(loaded.get(), "formato moneda"), "fmt.currency");
    EXPECT_EQ(predicted(loaded.get(), "valor raro"), "fmt.odd");  // the 0x01 came back as a line feed
}

// Every case starts from a store that knows one phrase, "negrita". An accepted file replaces it
// and a refused one leaves it, so a count of 1 can mean either; where that matters, `check` tells
// them apart.
TEST(LearnFile, LoadCases) {
    const std::string header = "KSTVLEARN 1\n";
    const std::vector<LoadCase> cases = {
        {"another version number loads", "KSTVLEARN 7\nEX 1\nstyle.h1\ttitulo\nAN 0\n", 1,
         [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "titulo"), "style.h1"); }},
        {"the magic alone empties the store", "KSTVLEARN", 0,
         [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "negrita"), "<none>"); }},
        {"a wrong magic is refused", "LEARN\nEX 1\nstyle.h1\ttitulo\n", 1,
         [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "negrita"), "font.bold"); }},
        {"a magic one byte short is refused", "KSTVLEAR\n", 1, nullptr},
        {"an empty file is refused", "", 1, nullptr},
        {"a count past the end takes the lines there are", header + "EX 3\na.b\tuno\nc.d\tdos\n", 2,
         [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "dos"), "c.d"); }},
        {"counts 0 and x read nothing", header + "EX 0\nx.y\tuno\nEX x\nz.w\tdos\n", 0, nullptr},
        {"a negative count reads nothing", header + "EX -5\nx.y\tuno\n", 0, nullptr},
        {"a signed count and leading blanks", header + "EX   +2\nx.y\tuno\nz.w\tdos\n", 2, nullptr},
        {"a count past the section swallows the answers", header + "EX 3\na.b\tuno\nAN 1\nquestion\tanswer text\n",
         2,
         [](const kstv_learn* s) {
             // EX 3 takes the next three lines whatever they are: "a.b\tuno", then "AN 1", which
             // has no TAB and gives nothing, then the answer line, read as command "question" with
             // phrase "answer text". That makes 2 examples and no answers.
             EXPECT_EQ(predicted(s, "answer text"), "question");
             EXPECT_EQ(recalled(s, "question"), "<none>");
         }},
        {"a count beyond int64 saturates", header + "EX 99999999999999999999999999\na.b\tuno\nc.d\tdos\n", 2,
         nullptr},
        {"EX 99999999999", header + "EX 99999999999\na.b\tuno\nc.d\tdos\n", 2, nullptr},
        {"lines without TAB and empty lines count but give nothing", header + "EX 3\nnotab\n\na.b\tuno\nc.d\tdos\n",
         1, [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "dos"), "<none>"); }},
        {"CR LF reads like LF", "KSTVLEARN 1\r\nEX 1\r\nstyle.h1\ttitulo\r\nAN 1\r\nhola\tmundo\r\n", 1,
         [](const kstv_learn* s) {
             EXPECT_EQ(predicted(s, "titulo"), "style.h1");
             // This is the line that shows the CR is dropped: in a phrase it would vanish as a
             // separator, but a recalled answer would still carry it.
             EXPECT_EQ(recalled(s, "hola"), "mundo");
         }},
        {"a lone 0xC3 at the end", header + "EX 1\nstyle.h1\ttitulo\xC3", 1,
         [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "titulo"), "style.h1"); }},
        {"sections repeat and add up", header + "EX 1\na.b\tuno\nAN 1\nq\tr\nEX 1\nc.d\tdos\nAN 0\n", 2,
         [](const kstv_learn* s) { EXPECT_EQ(recalled(s, "q"), "r"); }},
        {"only the first TAB splits", header + "EX 1\na.b\tuno\tdos\n", 1,
         [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "uno dos"), "a.b"); }},
        {"NUL bytes inside a line", header + std::string("EX 1\na.b\tuno\0dos\n", 17), 1,
         [](const kstv_learn* s) { EXPECT_EQ(predicted(s, "uno dos"), "a.b"); }},
        {"equally similar answers give the earlier", header + "EX 0\nAN 2\nxy\tprimero\nxy\tsegundo\n", 0,
         [](const kstv_learn* s) { EXPECT_EQ(recalled(s, "xy"), "primero"); }},
        {"other lines are ignored", header + "# comment\nEXTRA 1\nEX 1\na.b\tuno\n", 1, nullptr},
    };
    TempDir dir;
    const std::string path = (dir / "store.learn").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the stream truncates, so a short case keeps no bytes of the longer one before it
        // at the same path.
        write_bytes(path, c.file);
        auto store = make_store(path);
        kstv_learn_teach_command(store.get(), "negrita", "font.bold");
        kstv_learn_load(store.get());
        EXPECT_EQ(kstv_learn_examples(store.get()), c.examples);
        // Calling an empty std::function throws, and cases with nullptr have only their count to
        // check.
        if (c.check) c.check(store.get());
    }
}

TEST(LearnFile, MissingFileOrNoPathLeavesTheStore) {
    TempDir dir;
    // Three paths with no file to read: an absent name, a directory and an empty string.
    for (const std::string& path : {(dir / "absent.learn").string(), dir.str(), std::string()}) {
        auto store = make_store(path);
        kstv_learn_teach_command(store.get(), "negrita", "font.bold");
        kstv_learn_load(store.get());
        EXPECT_EQ(kstv_learn_examples(store.get()), 1u) << path;
    }
    auto no_path = Store(kstv_learn_create(nullptr), &kstv_learn_destroy);
    kstv_learn_teach_command(no_path.get(), "negrita", "font.bold");
    kstv_learn_save(no_path.get());  // nowhere to write: nothing happens
    EXPECT_EQ(kstv_learn_examples(no_path.get()), 1u);
}

TEST(LearnFile, LoadKeepsTheNewestWithinTheLimits) {
    TempDir dir;
    const std::string path = (dir / "big.learn").string();
    std::string file = "KSTVLEARN 1\nEX 2500\n";
    // Labels cycle through 50 commands, so phrase 2499 belongs to cmd.49 (2499 % 50).
    for (int i = 0; i < 2500; ++i) file += "cmd." + std::to_string(i % 50) + "\tfrase " + std::to_string(i) + "\n";
    file += "AN 600\n";
    for (int i = 0; i < 600; ++i) file += "pregunta " + std::to_string(i) + "\trespuesta " + std::to_string(i) + "\n";
    write_bytes(path, file);
    auto store = make_store(path);
    kstv_learn_load(store.get());
    EXPECT_EQ(kstv_learn_examples(store.get()), 2000u);
    EXPECT_EQ(predicted(store.get(), "frase 2499"), "cmd.49");
    EXPECT_EQ(recalled(store.get(), "pregunta 599"), "respuesta 599");
    // Question 0 was dropped, and sharing the word "pregunta" with those kept is not enough to
    // recall one of their answers.
    EXPECT_EQ(recalled(store.get(), "pregunta 0"), "<none>");
    kstv_learn_save(store.get());
    const std::string saved = read_text(path);
    // The oldest go first and file order stays: 2500 - 2000 = 500 is the first phrase kept, with
    // label 500 % 50 = 0, and 600 - 500 = 100 is the first question.
    EXPECT_NE(saved.find("EX 2000\ncmd.0\tfrase 500\n"), std::string::npos);
    EXPECT_NE(saved.find("AN 500\npregunta 100\trespuesta 100\n"), std::string::npos);
}

namespace {

// Saves `store` in a child process that may write at most `limit` bytes to any file. With
// `ignore_signal` the oversized write fails with EFBIG; without it SIGXFSZ ends the child midway.
void save_in_limited_child(const kstv_learn* store, rlim_t limit, bool ignore_signal) {
    // The child works on its own copy of the store, and the size limit binds it alone; the test
    // process can still write freely.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (ignore_signal) std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        kstv_learn_save(store);
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, so
        // test output is not printed twice.
        _exit(0);
    }
    int status = 0;
    // Waiting here means the caller looks at the directory only after the child has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (ignore_signal)
        EXPECT_TRUE(WIFEXITED(status));
    else
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
}

}  // namespace

TEST(LearnFile, SaveCutOffMidwayKeepsTheOldFile) {
    for (const bool ignore_signal : {true, false}) {
        TempDir dir;
        const std::string path = (dir / "store.learn").string();
        auto store = make_store(path);
        kstv_learn_teach_command(store.get(), "titulo", "style.h1");
        kstv_learn_save(store.get());
        const std::string old_bytes = read_text(path);
        // The 500 lines come to 18,890 bytes, well past the 4096 allowed, so the save is sure to
        // hit the limit.
        for (int i = 0; i < 500; ++i)
            kstv_learn_teach_command(store.get(), ("una frase bastante larga " + std::to_string(i)).c_str(),
                                     "cmd.long");
        save_in_limited_child(store.get(), 4096, ignore_signal);
        EXPECT_EQ(read_text(path), old_bytes);
        // A child killed by the signal gets no chance to clean up, so leftovers are counted only
        // when the write returned an error. The one entry expected is store.learn.
        if (ignore_signal) {  // the failed save removed its temporary file
            int entries = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
            EXPECT_EQ(entries, 1);
        }
    }
}

TEST(LearnFile, SaveThatCannotBeCreatedChangesNothing) {
    TempDir dir;
    fs::create_directories(dir / "taken");
    // Two targets that cannot become a file: one whose parent directory does not exist, and one
    // that is already a directory.
    for (const fs::path& target : {dir / "missing" / "store.learn", dir / "taken"}) {
        auto store = make_store(target.string());
        kstv_learn_teach_command(store.get(), "titulo", "style.h1");
        kstv_learn_save(store.get());
    }
    // A save does not create missing parent directories.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
}
