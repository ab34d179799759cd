// Which redirects a transfer follows and what goes along with each hop. The
// caller's own header lines (keys, tokens) and its body belong to the origin
// (scheme, host and port) of the first URL: the lines are dropped once a
// redirect leaves it, a body is never sent elsewhere, and https never falls
// back to http.
#pragma once

#include <string>

struct HttpHop {
  std::string url;
  std::string method;
  bool with_body = false;    // the caller's body goes with this hop
  bool with_headers = true;  // the caller's header lines go with this hop
};

// 301, 302, 303, 307 and 308.
bool HttpRedirect_IsRedirect(long status);
// The hop after `current`, whose answer was `status` with its Location
// resolved to `target`; first_url is the URL the transfer began with. False,
// with the reason, when the redirect is refused: https to http, a body that
// would go to another origin, or a target that is no http or https URL.
// 303 (and 301 or 302 after a POST) go on as a GET without the body; the
// others keep the method and the body.
bool HttpRedirect_Next(const HttpHop& current, const char* first_url, long status,
                       const char* target, HttpHop* next, std::string* reason);
