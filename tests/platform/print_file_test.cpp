// Printing a file through CUPS: what is answered before any job exists. (Real jobs need a print
// server; the programs test their printing through a stand-in queue behind their own seam.)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <vector>

#include "kstv_platform/print.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::platform::print_file;

namespace {

// Points CUPS at a socket in a fresh folder that no server listens on, for one test.
class NoPrintServer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"CUPS_SERVER", "HOME"}) {
            const char* old = getenv(name);
            saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("CUPS_SERVER", (dir / "cups.sock").c_str(), 1);
        setenv("HOME", dir.str().c_str(), 1);  // no lpoptions of the user's
        unsetenv("PRINTER");
        unsetenv("LPDEST");
        std::ofstream(pdf) << "%PDF-1.7\n%%EOF\n";
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    kstv::test::TempDir dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::string pdf = (dir / "kestova-print.pdf").string();
};

TEST_F(NoPrintServer, AMissingFileIsNamedInTheError) {
    const std::string missing = (dir / "gone.pdf").string();
    std::string error;
    EXPECT_EQ(print_file(missing, "", "Report", &error), -1);
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_EQ(print_file(missing, "office", "Report", nullptr), -1);
}

TEST_F(NoPrintServer, AFifoOrFolderIsNotPrintedAndNothingBlocks) {
    const std::string fifo = (dir / "pipe.pdf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto result = std::async(std::launch::async, [&] {
        std::string error;
        return std::make_pair(print_file(fifo, "", "Report", &error), error);
    });
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::ofstream release(fifo);
        FAIL() << "print_file blocked on a FIFO";
    }
    const auto [job, error] = result.get();
    EXPECT_EQ(job, -1);
    EXPECT_EQ(error, "cannot read " + fifo + ": not a regular file");
    EXPECT_EQ(print_file(dir.str(), "", "Report", nullptr), -1);
}

TEST_F(NoPrintServer, NoDestinationAnswersZeroAtOnce) {
    for (const char* destination : {"", "office-laser"}) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(print_file(pdf, destination, "Report", &error), 0) << destination << ": " << error;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(3)) << destination;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(fs::exists(pdf));  // the file is the caller's
}

}  // namespace
