#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostGuard.h"

namespace {

using namespace frontend::share;
using testing::ElementsAre;

const HostGuard& guard() {
  static const HostGuard instance({"myhost", "myhost.local", "MyHost.example.org.", "scanner"});
  return instance;
}

// 200 if the request is allowed.
unsigned codeFor(const RequestSource& source) {
  const auto refusal = guard().refusalOf(source);
  return refusal ? refusal->code : 200;
}

RequestSource requestTo(std::string_view host) {
  RequestSource source;
  source.method = "POST";
  source.host = host;
  return source;
}

struct HostRow {
  std::string_view host;
  unsigned code;
};

const HostRow hosts[] = {
    // Addresses.
    {"127.0.0.1", 200},
    {"127.0.0.1:8750", 200},
    {"192.168.1.7:1", 200},
    {"8.8.8.8", 200},
    {"[::1]", 200},
    {"[::1]:8750", 200},
    {"[FE80::1]:65535", 200},
    {"[::ffff:127.0.0.1]", 200},
    {"[fe80::1%25eth0]:80", 200},
    {"[fe80::1%eth0]", 200},
    {"127.0.0.1:", 200},  // an empty port is the default one
    // Names.
    {"localhost", 200},
    {"localhost:8750", 200},
    {"localhost.", 200},
    {"LocalHost.:8750", 200},
    {"myhost", 200},
    {"MYHOST:8750", 200},
    {"myhost.local", 200},
    {"myhost.local.", 200},
    {"myhost.example.org", 200},
    {"MyHost.Example.Org.:443", 200},
    {"scanner", 200},
    // Names of others.
    {"evil.example", 421},
    {"evil.example:8750", 421},
    {"localhost.evil.example", 421},
    {"myhost.local.evil.example", 421},
    {"evil.localhost", 421},
    {"localhost..", 421},
    {"myhost.loca", 421},
    {"myhos", 421},
    {".", 421},
    {"127.0.0.1.evil.example", 421},
    {"127.0.0.1.", 421},
    {"2130706433", 421},  // 127.0.0.1 in other spellings
    {"0x7f.0.0.1", 421},
    {"127.1", 421},
    {"0177.0.0.1", 421},
    {"127.0.0.256", 421},
    // Malformed.
    {"", 400},
    {" ", 400},
    {":8750", 400},
    {"::1", 400},
    {"::1:8750", 400},
    {"[::1", 400},
    {"::1]", 400},
    {"[]", 400},
    {"[::1]8750", 400},
    {"[::1].", 400},
    {"[::1]:x", 400},
    {"[127.0.0.1]", 400},
    {"[localhost]", 400},
    {"[fe80::1%]", 400},
    {"[fe80::1%e/0]", 400},
    {"localhost:65536", 400},
    {"localhost:-1", 400},
    {"localhost:+1", 400},
    {"localhost:80:80", 400},
    {"localhost/", 400},
    {"user@localhost", 400},
    {"localhost, evil.example", 400},
    {"local host", 400},
    {" localhost", 400},
    {"http://localhost", 400},
    {"b\xC3\xBCro", 400},
    {std::string_view("localhost\0", 10), 400},
    {std::string_view("[::1\0]", 6), 400},
};

TEST(HostGuard, JudgesHostsAsInTheTable) {
  for (const HostRow& row : hosts) {
    EXPECT_EQ(codeFor(requestTo(row.host)), row.code) << row.host;
    RequestSource old = requestTo(row.host);
    old.isHttp10 = true;
    EXPECT_EQ(codeFor(old), row.code) << row.host;
  }
}

TEST(HostGuard, RequiresAHostOfHttp11) {
  RequestSource source;
  source.method = "GET";
  EXPECT_EQ(codeFor(source), 400U);
  source.isHttp10 = true;
  EXPECT_EQ(codeFor(source), 200U);
}

TEST(HostGuard, NamesTheSettingThatAllowsAName) {
  EXPECT_EQ(guard().refusalOf(requestTo("Scan.Example.org:80"))->sentence,
            "\"scan.example.org\" is not a name of this server. Use its address, or add the name to "
            "server_names in /etc/quenvar/share.conf.");
  EXPECT_EQ(guard().refusalOf(requestTo("\x1B[2J"))->sentence, "The Host header \"?[2J\" is malformed.");
  EXPECT_LE(guard().refusalOf(requestTo(std::string(8000, 'a')))->sentence.size(), 250U);
}

constexpr const char* absent = nullptr;

struct OriginRow {
  const char* host;
  const char* origin;
  unsigned code;
  unsigned codeOfTls;
};

const OriginRow origins[] = {
    {"localhost:8750", absent, 200, 200},
    {"localhost:8750", "http://localhost:8750", 200, 403},
    {"localhost:8750", "https://localhost:8750", 403, 200},
    {"LOCALHOST:8750", "http://localhost:8750", 200, 403},
    {"localhost:8750", "HTTP://LocalHost:8750", 200, 403},
    {"localhost", "http://localhost", 200, 403},
    {"localhost:80", "http://localhost", 200, 403},
    {"localhost", "https://localhost:443", 403, 200},
    {"localhost:443", "https://localhost", 403, 200},
    {"localhost:8750", "http://localhost", 403, 403},
    {"localhost:8750", "http://localhost:8751", 403, 403},
    {"localhost:8750", "http://127.0.0.1:8750", 403, 403},
    {"127.0.0.1:8750", "http://127.0.0.1:8750", 200, 403},
    {"127.0.0.1:8750", "http://localhost:8750", 403, 403},
    {"[::1]:8750", "http://[::1]:8750", 200, 403},
    {"[::1]:8750", "http://[::1]", 403, 403},
    {"[::1]:8750", "http://::1:8750", 403, 403},
    {"[::1]:8750", "http://127.0.0.1:8750", 403, 403},
    {"myhost.local", "http://myhost.local", 200, 403},
    {"myhost.local", "http://evil.example", 403, 403},
    {"myhost.local", "https://evil.example", 403, 403},
    {"evil.example", "http://evil.example", 421, 421},
    {"evil.example", absent, 421, 421},
    {"localhost:8750", "null", 403, 403},
    {"localhost:8750", "", 403, 403},
    {"localhost:8750", "http://", 403, 403},
    {"localhost:8750", "localhost:8750", 403, 403},
    {"localhost:8750", "http://localhost:8750/", 403, 403},
    {"localhost:8750", "http://localhost:8750.evil.example", 403, 403},
    {"localhost:8750", "http://localhost:8750@evil.example", 403, 403},
    {"localhost:8750", "http://localhost:8750 http://evil.example", 403, 403},
    {"localhost:8750", "file://", 403, 403},
    {"localhost:8750", "chrome-extension://localhost:8750", 403, 403},
};

TEST(HostGuard, JudgesOriginsAsInTheTable) {
  for (const OriginRow& row : origins) {
    RequestSource source = requestTo(row.host);
    if (row.origin != absent) source.origin = row.origin;
    EXPECT_EQ(codeFor(source), row.code) << row.host << " " << (row.origin == absent ? "" : row.origin);
    source.isTls = true;
    EXPECT_EQ(codeFor(source), row.codeOfTls) << row.host << " " << (row.origin == absent ? "" : row.origin);
  }
}

TEST(HostGuard, RefusesAnOriginWithoutAHost) {
  RequestSource source;
  source.isHttp10 = true;
  source.origin = "http://localhost";
  EXPECT_EQ(codeFor(source), 403U);
}

struct FetchRow {
  const char* method;
  bool isPage;
  const char* mode;
  const char* dest;
  // The codes for each value of Sec-Fetch-Site: absent, none, same-origin, same-site, cross-site, another
  // one.
  std::array<unsigned, 6> codes;
};

constexpr std::array<const char*, 6> sites = {absent,      "none",       "same-origin",
                                              "same-site", "cross-site", "Same-Origin"};
constexpr std::array<unsigned, 6> onlyOwn = {200, 200, 200, 403, 403, 403};
constexpr std::array<unsigned, 6> any = {200, 200, 200, 200, 200, 200};

const FetchRow fetches[] = {
    {"GET", true, "navigate", "document", any},  // a link to the page
    {"HEAD", true, "navigate", "document", any},
    {"POST", true, "navigate", "document", onlyOwn},
    {"GET", true, "navigate", "iframe", onlyOwn},  // the page in a frame
    {"GET", true, "no-cors", "image", onlyOwn},
    {"GET", true, "cors", "empty", onlyOwn},
    {"GET", true, absent, absent, onlyOwn},
    {"GET", true, "navigate", absent, onlyOwn},
    {"GET", false, "navigate", "document", onlyOwn},  // a link to a document of the protocol
    {"GET", false, "no-cors", "image", onlyOwn},
    {"POST", false, "navigate", "document", onlyOwn},  // a form
    {"POST", false, "no-cors", "empty", onlyOwn},      // fetch() without asking
    {"POST", false, "cors", "empty", onlyOwn},
    {"DELETE", false, "cors", "empty", onlyOwn},
    {"GET", false, "websocket", "websocket", onlyOwn},
};

TEST(HostGuard, JudgesFetchMetadataAsInTheTable) {
  for (const FetchRow& row : fetches) {
    for (std::size_t i = 0; i < sites.size(); ++i) {
      RequestSource source = requestTo("localhost:8750");
      source.method = row.method;
      source.isPage = row.isPage;
      if (row.mode != absent) source.fetchMode = row.mode;
      if (row.dest != absent) source.fetchDest = row.dest;
      if (sites.at(i) != absent) source.fetchSite = sites.at(i);
      EXPECT_EQ(codeFor(source), row.codes.at(i)) << row.method << " " << row.isPage << " " << i;
      source.host = "evil.example";  // rebound: of the same origin for the browser
      EXPECT_EQ(codeFor(source), 421U);
      source.host = "localhost:8750";
      source.origin = "http://evil.example";
      EXPECT_EQ(codeFor(source), 403U);
    }
  }
}

TEST(NamesOfMachine, AreThoseThatClientsUse) {
  EXPECT_THAT(namesOfMachine("myhost"), ElementsAre("myhost", "myhost.local"));
  EXPECT_THAT(namesOfMachine("myhost.example.org"),
              ElementsAre("myhost.example.org", "myhost", "myhost.local"));
  EXPECT_THAT(namesOfMachine("myhost.local"), ElementsAre("myhost.local", "myhost"));
  EXPECT_THAT(namesOfMachine(""), ElementsAre());
}

}  // namespace
