// The redirect rules: what each hop carries, and which redirects are
// refused (https to http, a body bound for another origin, a target that
// is no web URL).
#include "platform/http/http_redirect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HttpRedirectTest, HopsCarryHeadersAndBodyOnlyWithinTheFirstOrigin) {
  const char* first = "https://api.example:443/v1/score";
  struct Row {
    const char* current;
    const char* method;
    bool body;
    bool headers;
    long status;
    const char* target;
    // The next hop, or the start of the refusal.
    const char* method_after;
    bool body_after;
    bool headers_after;
    const char* refused;
  };
  const Row rows[] = {
      // Same origin, the default port written or not, host case aside.
      {first, "GET", false, true, 302, "https://API.example/v2", "GET", false, true, nullptr},
      {first, "PUT", true, true, 307, "https://api.example/v2", "PUT", true, true, nullptr},
      {first, "POST", true, true, 308, "https://api.example:443/v2", "POST", true, true, nullptr},
      // Another host, port or scheme is another origin: the lines stay behind.
      {first, "GET", false, true, 301, "https://cdn.example/v1", "GET", false, false, nullptr},
      {first, "GET", false, true, 302, "https://api.example:8443/v1", "GET", false, false,
       nullptr},
      // Once left, the origin is not regained by coming back.
      {"https://cdn.example/v1", "GET", false, false, 302, first, "GET", false, false, nullptr},
      // A POST redirected by 301, 302 or 303 goes on as a GET without its body.
      {first, "POST", true, true, 302, "https://cdn.example/x", "GET", false, false, nullptr},
      {first, "PUT", true, true, 303, "https://cdn.example/x", "GET", false, false, nullptr},
      {first, "PUT", true, true, 303, "https://api.example/x", "GET", false, true, nullptr},
      // The body never goes to another origin.
      {first, "POST", true, true, 307, "https://cdn.example/x", nullptr, false, false,
       "redirect to another origin would send the request body"},
      {first, "PUT", true, true, 301, "https://cdn.example/x", nullptr, false, false,
       "redirect to another origin would send the request body"},
      // https never falls back to http, not even on its own host.
      {first, "GET", false, true, 302, "http://api.example/v1", nullptr, false, false,
       "redirect from https to http refused"},
      {"https://cdn.example/v1", "GET", false, false, 301, "http://cdn.example/v1", nullptr, false,
       false, "redirect from https to http refused"},
      {first, "GET", false, true, 302, "ftp://api.example/v1", nullptr, false, false,
       "redirect to a location that is no http or https URL"},
      {first, "GET", false, true, 302, nullptr, nullptr, false, false,
       "redirect to a location that is no http or https URL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.current) + " -> " + (row.target ? row.target : "(none)"));
    const HttpHop current{row.current, row.method, row.body, row.headers};
    HttpHop next;
    std::string reason;
    const bool followed = HttpRedirect_Next(current, first, row.status, row.target, &next, &reason);
    if (row.refused != nullptr) {
      EXPECT_FALSE(followed);
      EXPECT_EQ(reason.rfind(row.refused, 0), 0u) << reason;
      continue;
    }
    ASSERT_TRUE(followed) << reason;
    EXPECT_EQ(next.url, row.target);
    EXPECT_EQ(next.method, row.method_after);
    EXPECT_EQ(next.with_body, row.body_after);
    EXPECT_EQ(next.with_headers, row.headers_after);
  }
  // The scheme is part of the origin too: http to https leaves it.
  HttpHop next;
  std::string reason;
  ASSERT_TRUE(HttpRedirect_Next(HttpHop{"http://api.example/v1", "GET", false, true},
                                "http://api.example/v1", 302, "https://api.example/v1", &next,
                                &reason));
  EXPECT_FALSE(next.with_headers);
}

// A link-local IPv6 host's zone is part of its origin, in the URL's "%25"
// form or the bare "%" that curl also reads; the address's spelling and
// case are not, the zone's case is.
TEST(HttpRedirectTest, AnIpv6ZoneIsPartOfTheOrigin) {
  const char* first = "http://[fe80::1%25eth0]/v1";
  const struct {
    const char* target;
    bool same_origin;
  } rows[] = {
      {"http://[fe80::1%25eth0]/v2", true},
      {"http://[fe80::1%eth0]/v2", true},
      {"http://[FE80::0:1%25eth0]:80/v2", true},
      {"http://[fe80::1%25eth1]/v2", false},
      {"http://[fe80::1%eth1]/v2", false},
      {"http://[fe80::1]/v2", false},
      {"http://[fe80::1%25ETH0]/v2", false},
      {"http://[fe80::1%25eth0]:8080/v2", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    HttpHop next;
    std::string reason;
    // The caller's lines go on only within the origin.
    ASSERT_TRUE(HttpRedirect_Next(HttpHop{first, "GET", false, true}, first, 302, row.target,
                                  &next, &reason))
        << reason;
    EXPECT_EQ(next.with_headers, row.same_origin);
    // A body follows a 307 only within it.
    EXPECT_EQ(HttpRedirect_Next(HttpHop{first, "PUT", true, true}, first, 307, row.target, &next,
                                &reason),
              row.same_origin)
        << reason;
  }
  // Without a zone on either side, the hosts alone decide.
  HttpHop next;
  std::string reason;
  ASSERT_TRUE(HttpRedirect_Next(HttpHop{"http://[fe80::1]/v1", "GET", false, true},
                                "http://[fe80::1]/v1", 302, "http://[fe80::1]:80/v2", &next,
                                &reason));
  EXPECT_TRUE(next.with_headers);
}

TEST(HttpRedirectTest, OnlyTheFiveRedirectStatusesRedirect) {
  for (long status : {301L, 302L, 303L, 307L, 308L}) EXPECT_TRUE(HttpRedirect_IsRedirect(status));
  for (long status : {200L, 300L, 304L, 305L, 306L, 400L}) {
    EXPECT_FALSE(HttpRedirect_IsRedirect(status)) << status;
  }
}

}  // namespace
