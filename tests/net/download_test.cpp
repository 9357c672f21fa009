// Downloads against the local HTTPS server: whole bodies, redirects, refusals, cut and stalled
// bodies, cancels, and what is left on disk after each.
#include <gtest/gtest.h>
#include <unistd.h>

#include "net_fixture.hpp"

using kstv::test::NetTest;
using kstv::test::pattern_bytes;
using kstv::test::Progress;
using kstv::test::read_text;
using kstv::test::Route;

namespace {

// Sets up routes on the local servers, runs the downloader and then checks the return code, the
// exact message and the disk together. The fixture's download() resets the message first, so text
// left by an earlier call can't pass a check. The rule behind most tests is that 0 means the whole
// body is at the destination, while 1 leaves an older file there as it was. The body is collected
// in a ".part" file beside the destination, which is gone after a transfer ends either way.
// Arguments refused up front leave even that file alone.
constexpr uint64_t kTenMiB = 10485760;

TEST_F(NetTest, TenMebibytesArriveWhole) {
    https->set_route("/m.gguf", Route::generated(kTenMiB));
    const std::string dest = file("m.gguf");
    Progress progress;
    ASSERT_EQ(download(secure("/m.gguf"), dest, &progress), 0) << message;
    EXPECT_STREQ(message, "untouched");  // success leaves the buffer alone
    EXPECT_EQ(read_text(dest), pattern_bytes(0, kTenMiB));
    EXPECT_FALSE(exists(dest + ".part"));
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), std::make_pair(kTenMiB, kTenMiB));
    for (size_t i = 1; i < progress.calls.size(); ++i) {
        // Strictly rising counts rule out repeated reports, and a step is at most 64 KiB. At full
        // steps, 10485760 bytes make 160 calls.
        EXPECT_GT(progress.calls[i].first, progress.calls[i - 1].first);
        EXPECT_LE(progress.calls[i].first - progress.calls[i - 1].first, 65536u);
        EXPECT_EQ(progress.calls[i].second, kTenMiB);
    }
}

TEST_F(NetTest, RefusalsTable) {
    https->set_route("/file", Route::file("new"));
    https->set_route("/to-http", Route::redirect(302, plain("/file")));
    // other.test is in the server's certificate but not among the trusted hosts, so the refusal
    // comes from the policy and not from TLS.
    https->set_route("/to-other", Route::redirect(301, secure("/file", "other.test")));
    https->set_route("/to-ftp", Route::redirect(302, "ftp://hub.test/file"));
    https->set_route("/missing", Route::error(404));
    // A redirect status without a Location header, so there is nothing to follow and the 302
    // itself is the result.
    https->set_route("/no-location", Route::error(302));
    https->set_route("/loop", Route::redirect(302, "/loop"));
    // The plain server has the file too, so a downgrade that was followed would find a body there
    // instead of a missing route.
    http->set_route("/file", Route::file("new"));
    struct Case {
        const char* what;
        std::string url;
        kstv_download_policy policy;
        const char* message;
    };
    // A redirect to a scheme that is not followed ends as its own status, "HTTP 302". A redirect
    // to another https host is followed first and then judged by its final host. wrong.test
    // reaches the server, but the certificate doesn't name it.
    const std::vector<Case> cases = {
        {"plain http", plain("/file"), KSTV_DOWNLOAD_ANY_HTTPS, "kstv_net: refusing non-https final URL"},
        {"https to http is not followed", secure("/to-http"), KSTV_DOWNLOAD_ANY_HTTPS, "kstv_net: HTTP 302"},
        {"untrusted final host", secure("/to-other"), KSTV_DOWNLOAD_TRUSTED_HOSTS, "kstv_net: refusing untrusted final host"},
        {"untrusted first host", secure("/file", "other.test"), KSTV_DOWNLOAD_TRUSTED_HOSTS,
         "kstv_net: refusing untrusted final host"},
        {"another scheme is not followed", secure("/to-ftp"), KSTV_DOWNLOAD_ANY_HTTPS, "kstv_net: HTTP 302"},
        {"not found", secure("/missing"), KSTV_DOWNLOAD_TRUSTED_HOSTS, "kstv_net: HTTP 404"},
        {"redirect without a target", secure("/no-location"), KSTV_DOWNLOAD_TRUSTED_HOSTS, "kstv_net: HTTP 302"},
        {"endless redirects", secure("/loop"), KSTV_DOWNLOAD_TRUSTED_HOSTS, "kstv_net: request failed (too many redirects)"},
        {"certificate for another name", secure("/file", "wrong.test"), KSTV_DOWNLOAD_ANY_HTTPS,
         "kstv_net: request failed (certificate not trusted)"},
    };
    for (const Case& c : cases) {
        const std::string dest = file("dest.bin");
        // Both files are written anew for each row, so a row can't pass on what the one before it
        // left.
        write(dest, "old");
        write(dest + ".part", "stale");
        EXPECT_EQ(download(c.url, dest, nullptr, c.policy), 1) << c.what;
        EXPECT_STREQ(message, c.message) << c.what;
        EXPECT_EQ(read_text(dest), "old") << c.what;
        EXPECT_FALSE(exists(dest + ".part")) << c.what;  // a stale part goes too
    }
    // The plain http row does reach its server: the scheme is judged on the final URL, which is
    // also why a redirect from http up to https can succeed.
    EXPECT_TRUE(http->requested_paths().size() == 1u);  // only the plain request; no https-to-http hop
}

TEST_F(NetTest, RedirectsThatAreFollowed) {
    https->set_route("/file", Route::file("body"));
    https->set_route("/same", Route::redirect(307, "/file"));
    https->set_route("/other", Route::redirect(308, secure("/file", "other.test")));
    http->set_route("/up", Route::redirect(301, secure("/same")));
    // The longest chain: /hop to /up on the plain server, then /same and /file over https, three
    // redirects in total.
    http->set_route("/hop", Route::redirect(302, plain("/up")));
    const std::vector<std::pair<std::string, kstv_download_policy>> cases = {
        {secure("/same"), KSTV_DOWNLOAD_TRUSTED_HOSTS},
        {plain("/up"), KSTV_DOWNLOAD_TRUSTED_HOSTS},   // http to https passes the scheme test
        {plain("/hop"), KSTV_DOWNLOAD_TRUSTED_HOSTS},  // http to http, then to https
        {secure("/other"), KSTV_DOWNLOAD_ANY_HTTPS},   // any https host under policy 1
    };
    for (const auto& [url, policy] : cases) {
        const std::string dest = file("r.bin");
        // ASSERT, since the message and the file mean nothing for the later checks if the download
        // failed.
        ASSERT_EQ(download(url, dest, nullptr, policy), 0) << url << ": " << message;
        EXPECT_EQ(read_text(dest), "body") << url;
        ::unlink(dest.c_str());
    }
}

// A body cut off at half its length, with a length or chunked: a failure, and the old file stays.
TEST_F(NetTest, CutOffBodiesKeepTheOldFile) {
    Route with_length = Route::generated(1 << 20);
    with_length.cut_at = 1 << 19;
    // Copied after cut_at is set, so both routes stop at byte 524288 of 1048576. One falls short
    // of its announced length, the other lacks its closing chunk, and both must give the same
    // error.
    Route chunked = with_length;
    chunked.chunked = true;
    https->set_route("/length", with_length);
    https->set_route("/chunked", chunked);
    for (const char* path : {"/length", "/chunked"}) {
        const std::string dest = file("model.gguf");
        write(dest, "the old model");
        Progress progress;
        EXPECT_EQ(download(secure(path), dest, &progress), 1) << path;
        EXPECT_STREQ(message, "kstv_net: read failed") << path;
        EXPECT_EQ(read_text(dest), "the old model") << path;
        EXPECT_FALSE(exists(dest + ".part")) << path;
    }
}

TEST_F(NetTest, BodiesWithoutLength) {
    Route unsized = Route::generated(300000);
    unsized.send_length = false;  // the body ends with the connection
    Route chunked = Route::generated(300000);
    chunked.chunked = true;
    Route empty = Route::file("");
    https->set_route("/unsized", unsized);
    https->set_route("/chunked", chunked);
    https->set_route("/empty", empty);
    for (const char* path : {"/unsized", "/chunked"}) {
        Progress progress;
        const std::string dest = file("u.bin");
        ASSERT_EQ(download(secure(path), dest, &progress), 0) << path << ": " << message;
        EXPECT_EQ(read_text(dest), pattern_bytes(0, 300000)) << path;
        ASSERT_FALSE(progress.calls.empty());
        // Without a length the total is reported as 0, meaning unknown, while the received count
        // still ends at the full 300000.
        for (const auto& call : progress.calls) EXPECT_EQ(call.second, 0u) << path;
        EXPECT_EQ(progress.calls.back().first, 300000u);
    }
    Progress progress;
    const std::string dest = file("empty.bin");
    write(dest, "old");
    ASSERT_EQ(download(secure("/empty"), dest, &progress), 0) << message;
    EXPECT_EQ(read_text(dest), "");
    // An empty body is a success that replaces the old file, but with no bytes received there is
    // no progress call. Callers can't rely on a call to learn that a download is done.
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(NetTest, CancelAtTheFirstProgressCall) {
    https->set_route("/big", Route::generated(4 << 20));
    const std::string dest = file("big.bin");
    write(dest, "old");
    Progress progress;
    // Progress::take answers 0 when the index of the call equals cancel_at, here the first one.
    // The single recorded call then shows that the download asks no further once it has been told
    // to stop.
    progress.cancel_at = 0;
    EXPECT_EQ(download(secure("/big"), dest, &progress), 1);
    EXPECT_STREQ(message, "kstv_net: cancelled");
    EXPECT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(read_text(dest), "old");
    EXPECT_FALSE(exists(dest + ".part"));
}

TEST_F(NetTest, StalledBody) {
    // Replaces the trust from SetUp to add a stall limit of 1 second, well below the pauses of
    // 4000 ms used here.
    trust(certificate->ca_file(), 1);
    Route slow = Route::generated(200000);
    slow.pause_at = 100000;
    slow.pause_ms = 4000;
    https->set_route("/slow", slow);
    const std::string dest = file("slow.bin");
    EXPECT_EQ(download(secure("/slow"), dest), 1);
    EXPECT_STREQ(message, "kstv_net: read stalled");
    EXPECT_FALSE(exists(dest));
    EXPECT_FALSE(exists(dest + ".part"));

    // The same limit covers the wait for the reply, but the message differs: "read stalled" needs
    // a body that has begun, and silence before that counts as a failed request.
    Route silent = Route::file("late");
    silent.delay_ms = 4000;  // no reply at all within the limit
    https->set_route("/silent", silent);
    EXPECT_EQ(download(secure("/silent"), dest), 1);
    EXPECT_STREQ(message, "kstv_net: request failed (no network?)");
    EXPECT_FALSE(exists(dest));
}

// Nothing is touched, no connection made, for arguments refused up front.
TEST_F(NetTest, RefusedBeforeAnyConnection) {
    https->set_route("/file", Route::file("x"));
    const std::string dest = file("d.bin");
    // The stale part must survive here, unlike in RefusalsTable, which shows that the call
    // returned before it touched the disk.
    write(dest + ".part", "stale");
    struct Case {
        const char* url;
        const char* dest;
        kstv_download_policy policy;
        const char* message;
    };
    const std::string url = secure("/file");
    // The rows borrow pointers from url and dest, so both strings must outlive the table. An empty
    // string is refused with the same message as a null pointer.
    const std::vector<Case> cases = {
        {url.c_str(), dest.c_str(), 2, "kstv_net: unknown download policy"},
        {url.c_str(), dest.c_str(), -1, "kstv_net: unknown download policy"},
        {nullptr, dest.c_str(), 0, "kstv_net: null url/dest"},
        {url.c_str(), nullptr, 0, "kstv_net: null url/dest"},
        {"", dest.c_str(), 0, "kstv_net: null url/dest"},
        {url.c_str(), "", 0, "kstv_net: null url/dest"},
        {"not a url", dest.c_str(), 0, "kstv_net: bad URL"},
        {"ftp://hub.test/file", dest.c_str(), 0, "kstv_net: bad URL"},
    };
    for (const Case& c : cases) {
        char err[256] = "";
        // Called directly, because the fixture's download() takes std::string and can't pass a
        // null pointer.
        EXPECT_EQ(kstv_net_download_ex(c.url, c.dest, nullptr, nullptr, err, sizeof(err), c.policy), 1);
        EXPECT_STREQ(err, c.message);
    }
    EXPECT_EQ(https->connections(), 0);
    EXPECT_EQ(read_text(dest + ".part"), "stale");
    EXPECT_FALSE(exists(dest));
}

TEST_F(NetTest, UntrustedAuthorityFailsVerification) {
    kstv::test::TempDir other;
    // Made for the same host name as the server's certificate, so the name matches and the signing
    // authority is the one thing that fails.
    kstv::test::TestCertificate stranger({"hub.test"}, other.str());
    trust(stranger.ca_file());  // the server's certificate is not signed by this one
    https->set_route("/file", Route::file("x"));
    EXPECT_EQ(download(secure("/file"), file("v.bin")), 1);
    EXPECT_STREQ(message, "kstv_net: request failed (certificate not trusted)");
    EXPECT_FALSE(exists(file("v.bin")));
}

TEST_F(NetTest, PartFileIsNeverWrittenThroughALink) {
    https->set_route("/file", Route::file("downloaded"));
    const std::string victim = file("victim.gguf"), dest = file("d.gguf");
    write(victim, "precious");
    // Opening the part name for writing would follow the link and overwrite the victim. The
    // download must still succeed, so the link has to be replaced by a new file.
    ASSERT_EQ(::symlink(victim.c_str(), (dest + ".part").c_str()), 0);
    ASSERT_EQ(download(secure("/file"), dest), 0) << message;
    EXPECT_EQ(read_text(dest), "downloaded");
    EXPECT_EQ(read_text(victim), "precious");
    const std::string hard = file("h.gguf");
    // A hard link is an ordinary file to open(), so refusing symbolic links is not enough: the old
    // name must be removed before the part is created.
    ASSERT_EQ(::link(victim.c_str(), (hard + ".part").c_str()), 0);
    ASSERT_EQ(download(secure("/file"), hard), 0) << message;
    EXPECT_EQ(read_text(victim), "precious");
}

TEST_F(NetTest, DestinationFolderMissing) {
    https->set_route("/file", Route::file("x"));
    // Missing parent folders are an error; the downloader doesn't create them.
    EXPECT_EQ(download(secure("/file"), file("no/such/folder/f.bin")), 1);
    EXPECT_STREQ(message, "kstv_net: cannot create dest file");
}

TEST_F(NetTest, MessagesAreCut) {
    char err[10];
    // Ten bytes hold nine characters and the closing zero, and "kstv_net:" is exactly nine. Policy
    // 5 is refused up front, so no server is needed.
    EXPECT_EQ(kstv_net_download_ex("x", "y", nullptr, nullptr, err, sizeof(err), 5), 1);
    EXPECT_STREQ(err, "kstv_net:");
    // A null buffer of size 0 is accepted: the caller still gets the return code, just no text.
    EXPECT_EQ(kstv_net_download_ex("x", "y", nullptr, nullptr, nullptr, 0, 5), 1);
    EXPECT_EQ(kstv_net_available(), 1);
}

}  // namespace
