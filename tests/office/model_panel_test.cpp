// The model panel in the launcher's AI Models tab: its rows, loading and unloading by checkbox,
// and downloads from a stand-in model hub on 127.0.0.1 with progress, verification and
// replacement of a running download.
#include <unistd.h>

#include "chat_support.hpp"
#include "hub_names.hpp"
#include "models/hub_fixture.hpp"
#include "test_trust.hpp"
#include "url_parts.hpp"

namespace kestova::shell::test {
namespace {

// Drives the model panel with simulated mouse presses and pumped frames, then compares its rows,
// status line, log and files on disk. PanelTest opens the panel's tab and waits for the rows to
// settle. PanelWithModels writes model files in fixtures(), and PanelDownload uses the same hook
// to put a local HTTPS server in the hub's place. Downloads run while the test goes on, so every
// wait keeps calling frame() and reads the panel's state between frames. A download test publishes
// its routes first, then presses the button, then waits for a status prefix.
class PanelTest : public ChatTest {
protected:
    std::string start_view() const override { return "home"; }
    void SetUp() override {
        ChatTest::SetUp();
        show_panel();
    }
    void show_panel() {
        // Index 3 is the fourth tab; two pixels past its left edge and halfway down the strip is
        // inside it.
        click(launcher->home.tab_left[3] + 2, (launcher->home.tabs_top + launcher->home.tabs_bottom) / 2);
        ASSERT_EQ(launcher->home_tab, 3);
        // Rows alone are not enough: a refresh still running could change the list under a test
        // that already holds a row.
        ASSERT_TRUE(poll_until(
            [&] {
                frame();
                return !panel().rows.empty() && panel().refresh_task == nullptr;
            },
            std::chrono::milliseconds(10000)));
        redraw();
    }
    ModelPanel& panel() { return *launcher->model_panel; }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& r : panel().rows) out.push_back(r.label);
        return out;
    }
    // nth counts from zero among rows of this kind only, because the decrement runs after the kind
    // has matched. With nth 2 the first match sees 2, the second 1, and the third sees 0 and is
    // returned. Gives null when there are too few. The pointer leads into panel().rows, so
    // rebuilding that list can leave it dangling.
    const ModelPanel::Row* row_of_kind(int32_t kind, std::size_t nth = 0) {
        for (const auto& r : panel().rows)
            if (r.kind == kind && nth-- == 0) return &r;
        return nullptr;
    }
};

TEST_F(PanelTest, NothingInstalledListsTheCatalogue) {
    // The whole list is compared, so order counts too. The download tests pick the third catalogue
    // entry by position, so a reordered catalogue breaks them as well as this list.
    const std::vector<std::string> expected = {"Installed",
                                               "  (none yet)",
                                               "Recommended (download)",
                                               "Qwen2.5-3B-Instruct  q4_k_m  [recommended]",
                                               "Llama-3.2-3B-Instruct  q4_k_m  [recommended]",
                                               "Qwen2.5-0.5B-Instruct  q8_0  [weak]",
                                               "gemma-3-1B-it  q8_0  [experimental]"};
    EXPECT_EQ(labels(), expected);
    // A press on a label is taken and does nothing; outside the list it is not taken.
    const auto* r = row_of_kind(2);
    ASSERT_NE(r, nullptr);
    // The height is that of a download button, but x is only four pixels into the list, so the
    // press lands on the row beside its button. The empty status below shows that no download
    // began.
    EXPECT_TRUE(panel().on_mouse(0, static_cast<int32_t>(panel().list_rect.left + 4), static_cast<int32_t>(mid_y(r->button))));
    EXPECT_FALSE(panel().on_mouse(0, 0, 0));
    EXPECT_TRUE(panel().status.empty());
}

class PanelWithModels : public PanelTest {
protected:
    // The second file is written as gpt2, which the panel lists but marks unsupported, giving one
    // row of each sort.
    void fixtures() override {
        write_model(models_dir() + "/tiny.gguf");
        write_model(models_dir() + "/odd.gguf", "gpt2");
    }
};

TEST_F(PanelWithModels, CheckboxLoadsAndUnloadsAndLogs) {
    LogCapture log;
    const auto* odd = row_of_kind(1, 0);
    const auto* tiny = row_of_kind(1, 1);
    // Checking the second row covers both: a second match cannot exist without a first. Which file
    // comes first is not assumed, hence the swap below.
    ASSERT_NE(tiny, nullptr);
    if (odd->path.find("tiny") != std::string::npos) std::swap(odd, tiny);
    EXPECT_NE(odd->label.find("  gpt2  (unsupported)"), std::string::npos) << odd->label;
    EXPECT_FALSE(odd->supported);
    EXPECT_NE(tiny->label.find("kstv tiny model  "), std::string::npos) << tiny->label;
    const std::string path = tiny->path;
    click(mid_x(tiny->button), mid_y(tiny->button));
    EXPECT_EQ(kstv_local_active_count(), 1);
    // Nothing waits here, so the load must be finished when click() returns, and the row must have
    // been updated in place, since tiny still points at it.
    EXPECT_TRUE(tiny->active);
    EXPECT_NE(log.text().find("model panel: activated " + path), std::string::npos) << log.text();
    // The title line counts it.
    redraw();
    {
        // The 4 x 4 render draws nothing and only supplies a canvas to measure with. v[0] and v[1]
        // take the metrics of the 13 point font and v[2] the width of the text at 11 points; 96/72
        // turns points into pixels.
        float v[3] = {0, 0, 0};
        auto probe = [](kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
            auto* m = static_cast<float*>(user);
            kstv_canvas_font_metrics(c, 13 * 96.0f / 72.0f, &m[0], &m[1]);
            m[2] = kstv_canvas_measure_text(c, "1 active", -1, 11 * 96.0f / 72.0f);
        };
        std::vector<uint32_t> scratch(16);
        kstv_ui_render_to_pixels(probe, 4, 4, 1, v, scratch.data());
        const Frame f = capture(launcher->window);
        const HitRect& r = launcher->model_panel_rect;
        // The count shares the title's baseline, 18 pixels of margin plus the larger font's first
        // metric below the top, and ends 18 pixels before the right edge. A text 50 wide in a
        // panel ending at 600 starts at 532.
        const float base = r.top + 18 + v[0], left = r.right - 18 - v[2];
        const Frame ref = render_probe({"1 active", left, base, 11 * 96.0f / 72.0f, 0xffb8c2d4, 0xff26262b}, f.width, f.height);
        EXPECT_LE(region_difference(f, ref, left - 2, base - 12, r.right - 4, base + 3), 8);
    }
    char chosen[1024] = "";
    kstv_local_active_model(chosen, sizeof chosen);
    EXPECT_EQ(chosen, path);
    // Unloading leaves the chat's own choice alone.
    chat().selected_model = "/elsewhere.gguf";
    redraw();
    click(mid_x(tiny->button), mid_y(tiny->button));
    EXPECT_EQ(kstv_local_active_count(), 0);
    EXPECT_FALSE(tiny->active);
    EXPECT_NE(log.text().find("model panel: deactivated " + path), std::string::npos);
    EXPECT_EQ(chat().selected_model, "/elsewhere.gguf");
}

TEST_F(PanelWithModels, ResidentPathDifferingInCaseShowsChecked) {
    // The link lets a second spelling of the folder open the same files, so the model is loaded
    // under another path than the one its row holds.
    const std::string upper = home->at("MODELS");
    ASSERT_EQ(::symlink(models_dir().c_str(), upper.c_str()), 0);
    char err[256] = "";
    ASSERT_EQ(kstv_local_activate((upper + "/tiny.gguf").c_str(), err, sizeof err), 0) << err;
    // The load went round the panel, so its rows must be rebuilt to notice it, and the row
    // pointers may be taken only afterwards.
    panel().rebuild_rows();
    const auto* a = row_of_kind(1, 0);
    const auto* b = row_of_kind(1, 1);
    EXPECT_TRUE((a->path.find("tiny") != std::string::npos ? a : b)->active);
    EXPECT_FALSE((a->path.find("tiny") != std::string::npos ? b : a)->active);
}

TEST(PanelText, SizesAndTiers) {
    struct Size {
        uint64_t bytes;
        const char* text;
    };
    // Each unit is 1024 of the one before, shown with one decimal: 1536 / 1024 gives 1.5 KB. GB is
    // the largest unit, so 2^40 bytes stay 1024.0 GB.
    for (const Size& s : std::vector<Size>{{0, "0.0 B"},
                                           {512, "512.0 B"},
                                           {1536, "1.5 KB"},
                                           {3u << 20, "3.0 MB"},
                                           {1ull << 40, "1024.0 GB"}})
        EXPECT_EQ(format_size(s.bytes), s.text) << s.bytes;
    // The flag selects Spanish. An empty tier falls back to experimental.
    EXPECT_EQ(tier_label("viable", false), "recommended");
    EXPECT_EQ(tier_label("viable", true), "recomendado");
    EXPECT_EQ(tier_label("weak", true), "debil");
    EXPECT_EQ(tier_label("", false), "experimental");
}

// The stand-in hub under the hub's own host name, trusted through the downloader's test seam.
class PanelDownload : public PanelTest {
protected:
    void fixtures() override {
        kestova::net::UrlParts base;
        // The host comes from the downloader's own base address, so the certificate and the
        // redirection below follow it if it changes.
        kestova::net::split_url(kestova::models::hub_base(), base);
        certificate = std::make_unique<kstv::test::TestCertificate>(std::vector<std::string>{base.host}, certs.str());
        hub = std::make_unique<kstv::test::HttpFileServer>(certificate.get());
        kestova::net::TestTrust trust;
        trust.ca_file = certificate->ca_file();
        // Connections meant for the hub's port 443 go to the local server's port, while requests
        // still carry the hub's host name, which the certificate is made for.
        trust.connect_to = {base.host + ":443:127.0.0.1:" + std::to_string(hub->port())};
        kestova::net::set_test_trust(trust);
        // A runnable model of 3 MiB (zeros after its data), so that half of it ends a batch.
        const std::string scratch = home->at("scratch.gguf");
        write_model(scratch);
        ASSERT_EQ(::truncate(scratch.c_str(), 3 << 20), 0);
        model = read_text(scratch);
        fs::remove(scratch);
        kstv_model_recommended row{};
        // Index 2 must stay the same entry that press_download() presses; otherwise the routes
        // would be published for another file.
        ASSERT_EQ(kstv_models_recommended_at(2, &row), 1);
        repo = row.repo;
        file = row.file;
    }
    // The launcher goes first, while the server and the trust settings its downloads use are still
    // there. The settings are not tied to this object, so they must be cleared for later tests.
    void TearDown() override {
        PanelTest::TearDown();
        kestova::net::clear_test_trust();
        hub.reset();
    }
    // The first route serves the file itself, the second a pointer with the digest and size it is
    // checked against. The pointer describes model whatever route is passed in.
    void publish(kstv::test::Route route) {
        hub->set_route("/" + repo + "/resolve/main/" + file, std::move(route));
        hub->set_route("/" + repo + "/raw/main/" + file,
                       kstv::test::Route::file(kstv::test::pointer_text(kstv::test::sha256_hex(model), model.size())));
    }
    // Stops after 1,572,864 of 3,145,728 bytes, so that the 50% status stays up long enough for a
    // poll to see it.
    kstv::test::Route paused(int pause_ms) {
        kstv::test::Route r = kstv::test::Route::file(model);
        r.pause_at = static_cast<int64_t>(model.size() / 2);
        r.pause_ms = pause_ms;
        return r;
    }
    void press_download() {
        const auto* r = row_of_kind(2, 2);
        ASSERT_NE(r, nullptr);
        click(mid_x(r->button), mid_y(r->button));
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. Returns false
    // when the time runs out.
    bool wait_status(const std::string& prefix, int ms = 20000) {
        return poll_until(
            [&] {
                frame();
                return panel().status.rfind(prefix, 0) == 0;
            },
            std::chrono::milliseconds(ms));
    }
    // Names of unfinished downloads and pointer files. A missing models folder also gives an empty
    // list.
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (const auto& n : names_in(models_dir()))
            if (n.find(".part") != std::string::npos || n.find(".hfptr") != std::string::npos) out.push_back(n);
        return out;
    }

    // Declaration order matters: members go in reverse, so the server ends before the certificate
    // it points to, and the certificate before its folder.
    kstv::test::TempDir certs;
    std::unique_ptr<kstv::test::TestCertificate> certificate;
    std::unique_ptr<kstv::test::HttpFileServer> hub;
    std::string model, repo, file;
};

TEST_F(PanelDownload, ProgressThenVerifiedAndMadeTheDefault) {
    publish(paused(1500));
    press_download();
    ASSERT_TRUE(wait_status("Downloading Qwen2.5-0.5B-Instruct  50%")) << panel().status;
    EXPECT_EQ(panel().status, "Downloading Qwen2.5-0.5B-Instruct  50%  (1.5 MB / 3.0 MB)");
    EXPECT_GT(panel().progress, 0.45f);
    EXPECT_LT(panel().progress, 0.55f);
    shot("model-panel-downloading");
    ASSERT_TRUE(wait_status("Downloaded: ")) << panel().status;
    EXPECT_EQ(panel().status, "Downloaded: Qwen2.5-0.5B-Instruct");
    // The status changes before the new file is listed, so wait for the refresh to end and an
    // installed row to appear.
    ASSERT_TRUE(poll_until(
        [&] {
            frame();
            return panel().refresh_task == nullptr && row_of_kind(1) != nullptr;
        },
        std::chrono::milliseconds(10000)));
    const std::string path = models_dir() + "/" + file;
    EXPECT_EQ(read_text(path), model);
    // No checkbox was pressed: the finished download itself loads the model and makes it the
    // chosen one.
    EXPECT_TRUE(row_of_kind(1)->active);
    char chosen[1024] = "";
    kstv_local_active_model(chosen, sizeof chosen);
    EXPECT_EQ(chosen, path);
    EXPECT_TRUE(leftovers().empty());
    redraw();
    shot("model-panel-downloaded");
}

TEST_F(PanelDownload, WithoutALengthNoBarIsDrawn) {
    kstv::test::Route r = paused(800);
    // The pointer still states the size, yet without a length in the reply the status shows only
    // the bytes received and progress stays 0.
    r.send_length = false;
    publish(r);
    press_download();
    ASSERT_TRUE(wait_status("Downloading Qwen2.5-0.5B-Instruct  1.5 MB")) << panel().status;
    EXPECT_EQ(panel().progress, 0);
    ASSERT_TRUE(wait_status("Downloaded: ")) << panel().status;
}

TEST_F(PanelDownload, SecondDownloadStopsTheFirst) {
    publish(paused(1500));
    press_download();
    ASSERT_TRUE(wait_status("Downloading Qwen2.5-0.5B-Instruct  50%")) << panel().status;
    // This copy keeps the first job alive for inspection after the panel has moved on to the
    // second.
    const std::shared_ptr<ModelPanel::DlJob> first = panel().download_job;
    ASSERT_NE(first, nullptr);
    // Replaced before the second press, so that the new request gets the shorter pause.
    publish(paused(200));
    const auto started = std::chrono::steady_clock::now();
    press_download();  // waits for the first to end at its next batch
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    {
        // The job's fields are shared with the download's thread, so they are read under its
        // mutex; the block releases it before the next wait.
        std::lock_guard lock(first->mutex);
        EXPECT_TRUE(first->done);
        EXPECT_FALSE(first->ok);
        EXPECT_NE(first->error.find("cancelled"), std::string::npos) << first->error;
        EXPECT_LT(first->received, model.size());
    }
    ASSERT_TRUE(wait_status("Downloaded: ")) << panel().status;
    EXPECT_EQ(read_text(models_dir() + "/" + file), model);
    // front() on an empty list would be undefined, but the message is evaluated only when the
    // check fails.
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    EXPECT_EQ(hub->requested_paths().size(), 4u);  // pointer and file, twice
}

TEST_F(PanelDownload, StalledDownloadRefusesASecondOfTheSameFile) {
    publish(paused(12000));  // longer than the 10 s the second Download waits
    press_download();
    ASSERT_TRUE(wait_status("Downloading Qwen2.5-0.5B-Instruct  50%")) << panel().status;
    // The first download is still paused when the wait gives up, so it keeps its hold on the file
    // and the second one ends in an error.
    press_download();
    ASSERT_TRUE(wait_status("Error: ")) << panel().status;
    EXPECT_EQ(panel().status, "Error: kstv_models: download of this file already in progress");
}

TEST_F(PanelDownload, FailureShowsTheCatalogueMessage) {
    // The size is right and only the digest differs from the model's, so the transfer completes
    // and the digest check is what fails.
    hub->set_route("/" + repo + "/raw/main/" + file,
                   kstv::test::Route::file(kstv::test::pointer_text(std::string(64, '0'), model.size())));
    hub->set_route("/" + repo + "/resolve/main/" + file, kstv::test::Route::file(model));
    press_download();
    ASSERT_TRUE(wait_status("Error: ")) << panel().status;
    EXPECT_NE(panel().status.find("sha256 mismatch"), std::string::npos) << panel().status;
    EXPECT_EQ(panel().progress, 0);
    // Bytes that fail the check must never appear under the model's final name.
    EXPECT_FALSE(fs::exists(models_dir() + "/" + file));
}

}  // namespace
}  // namespace kestova::shell::test
