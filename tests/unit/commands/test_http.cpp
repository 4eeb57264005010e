// The pieces of http: taking the URL apart, the request bytes, the answer reader fed in every
// possible split, and which words are secrets. The command against real servers is
// tests/http/http_client.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/http.h"
#include "lib/strings.h"
#include "tests/unit/param_names.h"

namespace {

// ---- URL ---------------------------------------------------------------------------------------

struct UrlCase {
    const char* url;
    const char* host;
    const char* port;
    const char* path;
};

class HttpUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(HttpUrl, SplitsIntoHostPortAndPath) {
    const UrlCase& c = GetParam();
    moxelHttpTarget t;
    moxelHttpSplitUrl(c.url, &t);
    EXPECT_EQ(c.host, t.host);
    EXPECT_EQ(c.port, t.port);
    EXPECT_EQ(c.path, t.path);
}

INSTANTIATE_TEST_SUITE_P(Http, HttpUrl,
                         ::testing::Values(UrlCase{"server", "server", "80", "/"},
                                           UrlCase{"http://host:8080/a/b?x=1", "host", "8080", "/a/b?x=1"},
                                           UrlCase{"HTTP://host/a:b", "host", "80", "/a:b"},
                                           UrlCase{"hTtP://host:0/x", "host", "80", "/x"},
                                           UrlCase{"host:abc", "host", "80", "/"},
                                           UrlCase{"host:81abc/p", "host", "81", "/p"},
                                           UrlCase{"host:-5", "host", "80", "/"},
                                           UrlCase{"host:99999999999", "host", "2147483647", "/"},
                                           UrlCase{"http://", "", "80", "/"},
                                           UrlCase{"/only/path", "", "80", "/only/path"},
                                           UrlCase{"h/p#frag", "h", "80", "/p#frag"}),
                         [](const ::testing::TestParamInfo<UrlCase>& info) {
                             return moxel_test::param_name(info.index, {moxel_test::spelled(info.param.url)});
                         });

// ---- Request -----------------------------------------------------------------------------------

const std::string kAgent =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1.22) Gecko/20090605 SeaMonkey/2.0.12\r\n";

TEST(HttpRequest, ExactBytes) {
    moxelHttpTarget t;
    t.host = "example.org";
    t.port = "8080";
    t.path = "/a b?c";
    EXPECT_EQ("GET /a b?c HTTP/1.1\r\nHost: example.org\r\n" + kAgent + "\r\n", moxelHttpRequest(t, false, false, "", ""));
    EXPECT_EQ("HEAD /a b?c HTTP/1.1\r\nHost: example.org\r\n" + kAgent + "\r\n", moxelHttpRequest(t, true, false, "", ""));
    // The bare form: the request line and the empty line, nothing else (no credentials either).
    EXPECT_EQ("GET /a b?c HTTP/1.0\r\n\r\n", moxelHttpRequest(t, false, true, "u", "p"));
    EXPECT_EQ("HEAD /a b?c HTTP/1.0\r\n\r\n", moxelHttpRequest(t, true, true, "", ""));
}

TEST(HttpRequest, BasicAuthorisation) {
    moxelHttpTarget t;
    t.host = "h";
    std::string head = "GET / HTTP/1.1\r\nHost: h\r\n" + kAgent;
    // base64 of "Aladdin:open sesame", of "user" alone (no colon), and nothing without a user.
    EXPECT_EQ(head + "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n",
              moxelHttpRequest(t, false, false, "Aladdin", "open sesame"));
    EXPECT_EQ(head + "Authorization: Basic dXNlcg==\r\n\r\n", moxelHttpRequest(t, false, false, "user", ""));
    EXPECT_EQ(head + "\r\n", moxelHttpRequest(t, false, false, "", "secret"));
}

// ---- The answer --------------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    bool head;
    bool old_form;
    std::string wire;      // what the server sends
    bool closes;           // then it closes the connection
    int status;            // what the reader ends with
    std::string text;      // and the answer's text when DONE
};

const std::string kChunkHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::string kLengthHead = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";

std::vector<AnswerCase> answer_cases() {
    using A = moxelHttpAnswer;
    std::string nul_body("a\0b\0c", 5);
    return {
        {"length", false, false, kLengthHead + "hello", false, A::DONE, kLengthHead + "hello"},
        {"length with bytes after it", false, false, kLengthHead + "helloEXTRA", false, A::DONE, kLengthHead + "hello"},
        {"length counts bytes with NULs", false, false, kLengthHead + nul_body, false, A::DONE, kLengthHead + nul_body},
        {"length cut short", false, false, kLengthHead + "hel", true, A::INCOMPLETE, ""},
        {"length zero", false, false, "HTTP/1.1 200 OK\r\ncontent-length:   0\r\n\r\n", false, A::DONE,
         "HTTP/1.1 200 OK\r\ncontent-length:   0\r\n\r\n"},
        {"length negative counts as zero", false, false, "HTTP/1.1 200 OK\r\nContent-Length: -7\r\n\r\n", false, A::DONE,
         "HTTP/1.1 200 OK\r\nContent-Length: -7\r\n\r\n"},
        {"chunked", false, false, kChunkHead + "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n", false, A::DONE,
         kChunkHead + "hello, world"},
        {"chunked hex sizes and trailers", false, false,
         kChunkHead + "A\r\n0123456789\r\n1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-Sum: 1\r\n\r\n", false, A::DONE,
         kChunkHead + "0123456789abcdefghijklmnopqrstuvwxyz"},
        {"chunked data holding CR LF and NUL", false, false,
         kChunkHead + "6\r\n" + std::string("\r\n0\r\n\0", 6) + "\r\n0\r\n\r\n", false, A::DONE,
         kChunkHead + std::string("\r\n0\r\n\0", 6)},
        {"chunked last chunk then close", false, false, kChunkHead + "2\r\nhi\r\n0\r\n", true, A::DONE, kChunkHead + "hi"},
        {"chunked cut in data", false, false, kChunkHead + "5\r\nhel", true, A::INCOMPLETE, ""},
        {"chunked cut in size line", false, false, kChunkHead + "5\r\nhello\r\n1", true, A::INCOMPLETE, ""},
        {"chunk size not hex", false, false, kChunkHead + "zz\r\nhello\r\n", false, A::BAD_CHUNK, ""},
        {"chunk without its CR LF", false, false, kChunkHead + "2\r\nhiXY0\r\n\r\n", false, A::BAD_CHUNK, ""},
        {"header names in any case", false, false,
         "HTTP/1.1 200 OK\r\ntransfer-ENCODING: gzip, Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false, A::DONE,
         "HTTP/1.1 200 OK\r\ntransfer-ENCODING: gzip, Chunked\r\n\r\nabc"},
        {"chunked wins over a length", false, false,
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false, A::DONE,
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nok"},
        {"until close", false, false, "HTTP/1.1 200 OK\r\n\r\nbody until the end", true, A::DONE,
         "HTTP/1.1 200 OK\r\n\r\nbody until the end"},
        {"head ends with the header block", true, false, kLengthHead, false, A::DONE, kLengthHead},
        {"no content", false, false, "HTTP/1.1 204 No Content\r\n\r\n", false, A::DONE, "HTTP/1.1 204 No Content\r\n\r\n"},
        {"not modified", false, false, "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", false, A::DONE,
         "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n"},
        {"interim answer kept", false, false, "HTTP/1.1 100 Continue\r\n\r\n" + kLengthHead + "hello", false, A::DONE,
         "HTTP/1.1 100 Continue\r\n\r\n" + kLengthHead + "hello"},
        {"error status is an answer", false, false, "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", false, A::DONE,
         "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno"},
        {"no header block", false, false, "just some text", true, A::DONE, "just some text"},
        // Not an HTTP answer: an empty line in it is data, no header block.
        {"not HTTP", false, false, "HTTX\r\nContent-Length: 1\r\n\r\nabc", true, A::DONE,
         "HTTX\r\nContent-Length: 1\r\n\r\nabc"},
        {"interim answers up to the cap", false, false,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"
         "HTTP/1.1 100 Continue\r\n\r\n" + kLengthHead + "hello",
         false, A::DONE,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"
         "HTTP/1.1 100 Continue\r\n\r\n" + kLengthHead + "hello"},
        {"one interim answer past the cap", false, false,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n" + kLengthHead + "hello",
         false, A::TOO_MANY_INTERIM, ""},
        {"nothing", false, false, "", true, A::EMPTY, ""},
        // The bare form keeps the bytes as they come; a length still ends it.
        {"old form raw chunks", false, true, kChunkHead + "2\r\nhi\r\n0\r\n\r\n", true, A::DONE,
         kChunkHead + "2\r\nhi\r\n0\r\n\r\n"},
        {"old form length", false, true, kLengthHead + "hello", false, A::DONE, kLengthHead + "hello"},
    };
}

class HttpAnswer : public ::testing::TestWithParam<AnswerCase> {
protected:
    // Feeds the wire in pieces of the given sizes (cycled), then the close when the server closes.
    int feed(const AnswerCase& c, const std::vector<size_t>& pieces, std::string* text) {
        moxelHttpAnswer a(c.head, c.old_form);
        int status = moxelHttpAnswer::MORE;
        size_t at = 0, k = 0;
        while (status == moxelHttpAnswer::MORE && at < c.wire.size()) {
            size_t n = std::min(pieces[k++ % pieces.size()], c.wire.size() - at);
            status = a.take(c.wire.data() + at, n);
            at += n;
        }
        if (status == moxelHttpAnswer::MORE && c.closes) status = a.closed();
        *text = a.text();
        return status;
    }
};

TEST_P(HttpAnswer, EveryWayThePacketsSplit) {
    const AnswerCase& c = GetParam();
    std::string text;
    // Whole, byte by byte, and cut in two at every place.
    std::vector<std::vector<size_t>> splits = {{c.wire.size() + 1}, {1}, {2, 3}};
    for (size_t cut = 1; cut < c.wire.size(); ++cut) splits.push_back({cut, c.wire.size()});
    for (const auto& pieces : splits) {
        int status = feed(c, pieces, &text);
        ASSERT_EQ(c.status, status) << "pieces of " << pieces[0];
        if (status == moxelHttpAnswer::DONE) {
            ASSERT_EQ(c.text, text) << "pieces of " << pieces[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Http, HttpAnswer, ::testing::ValuesIn(answer_cases()),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             return moxel_test::param_name(info.index, {info.param.name});
                         });

TEST(HttpAnswerLimit, AnswersPastTheValueLimitStop) {
    g_moxel_value_limit = 100;
    {
        moxelHttpAnswer a(false, false);  // announced past the limit: refused at once
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n";
        EXPECT_EQ(moxelHttpAnswer::TOO_LONG, a.take(head.data(), head.size()));
        EXPECT_EQ(head.size() + 5000, a.too_long_size());
    }
    {
        moxelHttpAnswer a(false, false);  // a chunk past the limit
        std::string wire = kChunkHead + "FFFF\r\n";
        EXPECT_EQ(moxelHttpAnswer::TOO_LONG, a.take(wire.data(), wire.size()));
    }
    {
        moxelHttpAnswer a(false, false);  // a chunk size no number can hold
        std::string wire = kChunkHead + "FFFFFFFFFFFFFFFFFF\r\n";
        EXPECT_EQ(moxelHttpAnswer::TOO_LONG, a.take(wire.data(), wire.size()));
    }
    {
        moxelHttpAnswer a(false, false);  // read until the close, growing past it
        std::string wire = "HTTP/1.1 200 OK\r\n\r\n" + std::string(200, 'x');
        EXPECT_EQ(moxelHttpAnswer::TOO_LONG, a.take(wire.data(), wire.size()));
    }
    {
        moxelHttpAnswer a(false, false);  // a header block without end
        std::string wire(300, 'h');
        EXPECT_EQ(moxelHttpAnswer::TOO_LONG, a.take(wire.data(), wire.size()));
    }
    g_moxel_value_limit = MOXEL_MAX_VALUE;
    {
        moxelHttpAnswer a(false, false);  // endless chunk-size and trailer lines end too
        std::string wire = kChunkHead + std::string(5000, '1');
        EXPECT_EQ(moxelHttpAnswer::BAD_CHUNK, a.take(wire.data(), wire.size()));
        moxelHttpAnswer b(false, false);
        std::string trailers = kChunkHead + "0\r\n";
        for (int i = 0; i < 5000; ++i) trailers += "X-Filler: 0123456789\r\n";
        EXPECT_EQ(moxelHttpAnswer::BAD_CHUNK, b.take(trailers.data(), trailers.size()));
    }
}

TEST(HttpAnswerLimit, HeaderBlocksHaveACapOfTheirOwn) {
    using A = moxelHttpAnswer;
    // A block of exactly the cap is an answer; one byte more, in one packet or many, is refused.
    std::string status = "HTTP/1.1 200 OK\r\nX-Fill: ";
    std::string fits = status + std::string(A::kMaxHeaderBlock - status.size() - 4, 'f') + "\r\n\r\n";
    ASSERT_EQ(A::kMaxHeaderBlock, fits.size());
    {
        A a(false, false);
        EXPECT_EQ(A::MORE, a.take(fits.data(), fits.size()));
        EXPECT_EQ(A::DONE, a.closed());
    }
    std::string over = status + std::string(A::kMaxHeaderBlock, 'f');
    for (size_t piece : {over.size(), size_t{100}}) {
        A a(false, false);
        int got = A::MORE;
        for (size_t at = 0; got == A::MORE && at < over.size(); at += piece)
            got = a.take(over.data() + at, std::min(piece, over.size() - at));
        EXPECT_EQ(A::HEADER_TOO_LONG, got) << piece;
        EXPECT_LE(a.text().size(), A::kMaxHeaderBlock);
    }
}

TEST(HttpAnswerLimit, GrowthStopsAtTheValueLimit) {
    // A body just under the limit, in many chunks: the text never reserves past the limit.
    g_moxel_value_limit = 300000;
    moxelHttpAnswer a(false, false);
    std::string wire = kChunkHead;
    ASSERT_EQ(moxelHttpAnswer::MORE, a.take(wire.data(), wire.size()));
    std::string piece = "1000\r\n" + std::string(0x1000, 'd') + "\r\n";
    int status = moxelHttpAnswer::MORE;
    while (a.text().size() + 0x1000 <= g_moxel_value_limit && status == moxelHttpAnswer::MORE)
        status = a.take(piece.data(), piece.size());
    EXPECT_EQ(moxelHttpAnswer::MORE, status);
    EXPECT_LE(a.text().capacity(), g_moxel_value_limit);
    // The next chunk does not fit: refused before anything is kept.
    EXPECT_EQ(moxelHttpAnswer::TOO_LONG, a.take(piece.data(), piece.size()));
    EXPECT_LE(a.text().capacity(), g_moxel_value_limit);
    g_moxel_value_limit = MOXEL_MAX_VALUE;
}

// ---- Secrets -----------------------------------------------------------------------------------

TEST(HttpSecrets, TheWordsAfterUserAndPasswordOptions) {
    struct Case {
        std::vector<std::string> words;
        std::vector<int> secret;
    } cases[] = {
        {{"http", "h", "-", "-", "-u", "me", "-p", "pw"}, {5, 7}},
        {{"http", "h", "-p", "pw"}, {3}},             // the fourth word names a variable too
        {{"http", "h", "-", "-", "-p"}, {}},          // no word follows: no password
        {{"http", "h", "-", "-", "-t", "-p"}, {}},    // "-p" is the time-out here
        {{"http", "h", "-", "-", "-p", "-u", "x"}, {5}},  // the password "-u" is no option
        {{"http", "h", "-", "-", "-P", "pw"}, {}},    // options are exact
        {{"other", "h", "-", "-", "-p", "pw"}, {}},
    };
    for (auto& c : cases) {
        std::vector<char*> argv;
        for (auto& w : c.words) argv.push_back(w.data());
        std::vector<int> got;
        for (int i = 0; i < static_cast<int>(argv.size()); ++i)
            if (moxelHttpSecretArg(static_cast<int>(argv.size()), argv.data(), i)) got.push_back(i);
        EXPECT_EQ(c.secret, got) << c.words.size();
    }
}

}  // namespace
