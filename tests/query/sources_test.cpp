// URL loading through host fetch callbacks (in-memory bodies and file:// fixtures written by the
// test, never the network) and the folder loader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "query_fixture.hpp"
#include "support/temp_dir.hpp"

namespace kestova::query::testing {
namespace {

// What a host might register: serves one body, or fails with or without a text.
struct Served {
    // Only the body is set at construction. The other fields start out describing a successful
    // fetch, and tests change them between loads on the same handle.
    explicit Served(std::string b) : body(std::move(b)) {}
    std::string body;
    bool ok = true;
    // Left null while ok is false, this is a failure without a text, which the loader reports as
    // "load_url: host fetch failed".
    const char* error = nullptr;
    // Reports success yet hands back a null body, a combination that ok and error cannot express.
    bool null_body = false;
    // Lets a test prove that a load was refused before the callback was reached.
    int calls = 0;
    std::string last_url;
};

// Returns 1 with the body set, or 0 with an optional error text. The user pointer is the Served
// given at registration, so it must outlive every load made through that handle.
int32_t serve(const char* url, void* user, const char** body, const char** error) {
    auto* s = static_cast<Served*>(user);
    ++s->calls;
    s->last_url = url;
    // Both out parameters have to arrive as null: a callback may fail without writing an error,
    // and a stale pointer would then pass for its text.
    EXPECT_EQ(*body, nullptr);
    EXPECT_EQ(*error, nullptr);
    if (!s->ok) {
        *error = s->error;
        return 0;
    }
    // The body lives in a buffer the host overwrites after the call: the library must copy it.
    static std::string transient;
    transient = s->body;
    *body = s->null_body ? nullptr : transient.c_str();
    return 1;
}

// Ignores the user pointer, so it can be registered with null. The static string keeps the
// returned pointer valid after the return, until the next call replaces the content.
int32_t serve_file(const char* url, void*, const char** body, const char** error) {
    static std::string content;
    const std::string u = url;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (u.rfind("file://", 0) != 0) {
        *error = "not a file address";
        return 0;
    }
    std::ifstream in(u.substr(7), std::ios::binary);
    // Fails without a text, unlike the wrong scheme above, so the two failures produce different
    // messages.
    if (!in) return 0;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *body = content.c_str();
    return 1;
}

// An empty or null address is reported even when no callback is set, so the address check comes
// before the callback check.
TEST(UrlSource, WithoutACallback) {
    Query q("x\n1\n");
    EXPECT_EQ(kstv_query_load_url(q, "https://example.invalid/a.csv", nullptr, 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: no fetch callback set (host must register one)");
    EXPECT_EQ(q.table(), "x|1");
    // Registering a null function counts as having none.
    kstv_query_set_url_fetcher(q, nullptr, nullptr);
    EXPECT_EQ(kstv_query_load_url(q, "u", "csv", 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: no fetch callback set (host must register one)");
    EXPECT_EQ(kstv_query_load_url(q, "", "csv", 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: empty url");
    EXPECT_EQ(kstv_query_load_url(q, nullptr, "csv", 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: empty url");
}

TEST(UrlSource, FormatsAndBodies) {
    const struct {
        const char* format;
        const char* body;
        // Zero means that none was chosen: auto and text then detect it, while csv falls back to
        // the comma and keeps "a;b" as one column. The tsv row passes ';' and still splits at tabs
        // only.
        int32_t delimiter;
        const char* table;
    } cases[] = {
        {"JSON", "[{\"a\":1}]", 0, "a|1"},
        {nullptr, " \r\n [{\"a\":2}]", 0, "a|2"},
        {"auto", "\n{\"a\":1}", 0, ""},  // JSON, but not an array: fails below
        {"auto", "a;b\n1;2\n", 0, "a,b|1,2"},
        {"csv", "a;b\n1;2\n", ';', "a,b|1,2"},
        {"csv", "a;b\n1;2\n", 0, "a;b|1;2"},
        {"tsv", "a\tb;c\n1\t2;3\n", ';', "a,b;c|1,2;3"},
        {"text", "a|b\n1|2\n", 0, "a,b|1,2"},
        {"Delimited", "a|b\n1|2\n", '|', "a,b|1,2"},
    };
    for (const auto& c : cases) {
        // A new handle for each case, so the failing one shows an empty table and not the result
        // of the case before.
        Query q;
        Served served{c.body};
        kstv_query_set_url_fetcher(q, serve, &served);
        const int32_t ok = kstv_query_load_url(q, "mem://x", c.format, c.delimiter, 1);
        EXPECT_EQ(q.table(), c.table) << c.body;
        // An empty expected table marks the case that must fail, which is the JSON object.
        EXPECT_EQ(ok, *c.table ? 1 : 0) << q.error();
        EXPECT_EQ(served.calls, 1);
        // The body, not the address, is remembered; a refresh parses it again.
        EXPECT_STREQ(kstv_query_source_text(q), c.body);
    }
}

TEST(UrlSource, FailuresLeaveTheTable) {
    Query q("x\n1\n");
    Served served{"a\n1\n"};
    kstv_query_set_url_fetcher(q, serve, &served);
    EXPECT_EQ(kstv_query_load_url(q, "mem://x", "xml", 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: unknown format 'xml' (use auto/csv/tsv/json/delimited)");
    EXPECT_EQ(kstv_query_load_url(q, "mem://x", "XmL", 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: unknown format 'XmL' (use auto/csv/tsv/json/delimited)");
    // Neither unknown format reached the host: the name is checked before anything is fetched, and
    // the message repeats it in the caller's spelling.
    EXPECT_EQ(served.calls, 0);
    served.ok = false;
    EXPECT_EQ(kstv_query_load_url(q, "mem://x", "csv", 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: host fetch failed");
    // The host's own text replaces the general wording but keeps the load_url prefix.
    served.error = "timed out";
    EXPECT_EQ(kstv_query_load_url(q, "mem://x", "csv", 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: timed out");
    EXPECT_EQ(q.table(), "x|1");
    EXPECT_STREQ(kstv_query_source_text(q), "x\n1\n");
    served.ok = true;
    // The fetch now succeeds, so the failure comes from loading the text and its message has no
    // load_url prefix.
    served.null_body = true;
    EXPECT_EQ(kstv_query_load_url(q, "mem://x", "csv", 0, 1), 0);
    EXPECT_EQ(q.error(), "no rows");  // a null body is the empty text
}

TEST(UrlSource, ARegistrationBelongsToItsHandle) {
    Query a, b;
    Served first{"v\n1\n"}, second{"v\n2\n"}, other{"v\n3\n"};
    // The second registration on the same handle replaces the first, which is why first is never
    // called, and the one on b leaves a alone.
    kstv_query_set_url_fetcher(a, serve, &first);
    kstv_query_set_url_fetcher(a, serve, &second);
    kstv_query_set_url_fetcher(b, serve, &other);
    ASSERT_EQ(kstv_query_load_url(a, "mem://a", "csv", 0, 1), 1);
    EXPECT_EQ(a.table(), "v|2");
    EXPECT_EQ(first.calls, 0);
    ASSERT_EQ(kstv_query_load_url(b, "mem://b", "csv", 0, 1), 1);
    EXPECT_EQ(b.table(), "v|3");
    EXPECT_EQ(other.last_url, "mem://b");
}

// Handles are often created at the address of one just destroyed: the registration goes with it.
TEST(UrlSource, NewHandlesNeverInheritACallback) {
    Served served{"v\n1\n"};
    for (int i = 0; i < 200; ++i) {
        kstv_query* q = kstv_query_create();
        // Has to come before the registration in each round: a callback left over from a destroyed
        // handle would make this load succeed.
        EXPECT_EQ(kstv_query_load_url(q, "mem://x", "csv", 0, 1), 0);
        EXPECT_STREQ(kstv_query_error(q), "load_url: no fetch callback set (host must register one)");
        kstv_query_set_url_fetcher(q, serve, &served);
        EXPECT_EQ(kstv_query_load_url(q, "mem://x", "csv", 0, 1), 1);
        kstv_query_destroy(q);
    }
    // One call per round, from the load after the registration.
    EXPECT_EQ(served.calls, 200);
}

TEST(UrlSource, FileFixtures) {
    kstv::test::TempDir dir;
    const std::string path = dir.str() + "/data.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(path) << "[{\"city\":\"Lyon\",\"n\":3}]";
    Query q;
    kstv_query_set_url_fetcher(q, serve_file, nullptr);
    ASSERT_EQ(kstv_query_load_url(q, ("file://" + path).c_str(), nullptr, 0, 1), 1) << q.error();
    EXPECT_EQ(q.table(), "city,n|Lyon,3");
    EXPECT_EQ(kstv_query_load_url(q, "https://example.invalid/", nullptr, 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: not a file address");
    EXPECT_EQ(kstv_query_load_url(q, ("file://" + dir.str() + "/missing").c_str(), nullptr, 0, 1), 0);
    EXPECT_EQ(q.error(), "load_url: host fetch failed");
    EXPECT_EQ(q.table(), "city,n|Lyon,3");
}

TEST(FolderSource, StacksSourcesByColumnName) {
    const struct {
        // Names and texts run in parallel, one pair per source. With a null column every column is
        // kept behind Source.Name, and cells a source lacks stay empty; naming column "a" keeps
        // that column alone.
        std::vector<const char*> names;
        std::vector<const char*> texts;
        const char* column;
        // With 0 the columns are called Column1, Column2 and so on, and the first line counts as
        // data. That case also splits "1;2" and "3|4|5" each by its own delimiter.
        int32_t header;
        const char* table;
    } cases[] = {
        {{"one", "two"}, {"a,b\n1,2\n", "b,c\n3,4\n"}, nullptr, 1, "Source.Name,a,b,c|one,1,2,|two,,3,4"},
        {{"s1", "s2"}, {"a\nx\n", "a\ny\n"}, "a", 1, "a|x|y"},
        {{"empty"}, {""}, "", 1, "Source.Name"},
        {{"h", "d"}, {"p,q\n", "p\n7\n"}, nullptr, 1, "Source.Name,p,q|d,7,"},
        {{"2024", "x"}, {"1;2\n", "3|4|5\n"}, nullptr, 0, "Source.Name,Column1,Column2,Column3|2024,1,2,|x,3,4,5"},
        {{"dup"}, {"k,k\n1,2\n"}, nullptr, 1, "Source.Name,k|dup,2"},
    };
    for (const auto& c : cases) {
        Query q;
        ASSERT_EQ(kstv_query_load_folder(q, c.names.data(), c.texts.data(), static_cast<int32_t>(c.names.size()), 0,
                                         c.header, c.column),
                  1)
            << q.error();
        EXPECT_EQ(q.table(), c.table);
    }
    Query q;
    const char* names[] = {"2024"};
    const char* texts[] = {"v\n1\n"};
    ASSERT_EQ(kstv_query_load_folder(q, names, texts, 1, 0, 1, nullptr), 1);
    // A source name made of digits is typed as a number, like a loaded value.
    EXPECT_TRUE(q.number(0, 0));
    // The combined table is the remembered source: a refresh reloads the snapshot.
    EXPECT_STREQ(kstv_query_source_text(q), "Source.Name,v\n2024,1\n");
    // A null text means refreshing from the remembered source.
    ASSERT_EQ(kstv_query_refresh(q, nullptr), 1);
    EXPECT_EQ(q.table(), "Source.Name,v|2024,1");
}

TEST(FolderSource, Failures) {
    Query q("x\n1\n");
    // Gives the handle a step, so the checks at the end can tell that a refused load keeps the
    // steps as well as the table.
    kstv_query_add_computed(q, "y", "1");
    // The null name is reached only when the count is 2.
    const char* names[] = {"a", nullptr};
    const char* texts[] = {"v\n1\n", "v\n2\n"};
    EXPECT_EQ(kstv_query_load_folder(q, nullptr, texts, 1, 0, 1, nullptr), 0);
    EXPECT_EQ(q.error(), "load_folder: no sources");
    EXPECT_EQ(kstv_query_load_folder(q, names, texts, 0, 0, 1, nullptr), 0);
    EXPECT_EQ(q.error(), "load_folder: no sources");
    EXPECT_EQ(kstv_query_load_folder(q, names, texts, 2, 0, 1, nullptr), 0);
    EXPECT_EQ(q.error(), "load_folder: null source");
    EXPECT_EQ(q.table(), "x,y|1,1");
    EXPECT_EQ(q.steps(), 1);
}

}  // namespace
}  // namespace kestova::query::testing
