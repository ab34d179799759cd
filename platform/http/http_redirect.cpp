// The redirect rules of a transfer, over curl's URL parser: origins are
// compared as scheme, host, IPv6 zone and port, the default port filled
// in.
#include "platform/http/http_redirect.h"

#include <curl/curl.h>

#include <cctype>
#include <string>

namespace {

// The zone of a link-local IPv6 host names the interface it is reached
// through ("[fe80::1%25eth0]", or "%eth0" as curl also reads it): the same
// address on another interface is another machine. Kept as curl gives it,
// its case included, as interface names are case-sensitive.
struct Origin {
  std::string scheme, host, zone, port;
  bool operator==(const Origin& other) const {
    return scheme == other.scheme && host == other.host && zone == other.zone &&
           port == other.port;
  }
};

std::string Lower(const char* text) {
  std::string out = text != nullptr ? text : "";
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// False for a text that is no absolute http or https URL.
bool OriginOf(const char* url, Origin* origin) {
  if (url == nullptr) return false;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  bool ok = curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK;
  char* parts[4] = {nullptr, nullptr, nullptr, nullptr};
  ok = ok && curl_url_get(parsed, CURLUPART_SCHEME, &parts[0], 0) == CURLUE_OK &&
       curl_url_get(parsed, CURLUPART_HOST, &parts[1], 0) == CURLUE_OK &&
       curl_url_get(parsed, CURLUPART_PORT, &parts[2], CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    const CURLUcode zone = curl_url_get(parsed, CURLUPART_ZONEID, &parts[3], 0);
    ok = zone == CURLUE_OK || zone == CURLUE_NO_ZONEID;
  }
  if (ok) {
    *origin = Origin{Lower(parts[0]), Lower(parts[1]), parts[3] != nullptr ? parts[3] : "",
                     Lower(parts[2])};
  }
  for (char* part : parts) curl_free(part);
  curl_url_cleanup(parsed);
  return ok && (origin->scheme == "http" || origin->scheme == "https");
}

}  // namespace

bool HttpRedirect_IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool HttpRedirect_Next(const HttpHop& current, const char* first_url, long status,
                       const char* target, HttpHop* next, std::string* reason) {
  Origin from, to, first;
  if (!OriginOf(target, &to) || !OriginOf(current.url.c_str(), &from)) {
    *reason = "redirect to a location that is no http or https URL refused";
    return false;
  }
  if (from.scheme == "https" && to.scheme == "http") {
    *reason = "redirect from https to http refused";
    return false;
  }
  const bool same_origin = OriginOf(first_url, &first) && to == first;
  *next = current;
  next->url = target;
  next->with_headers = current.with_headers && same_origin;
  const bool to_get = (status == 303 && current.method != "HEAD") ||
                      ((status == 301 || status == 302) && current.method == "POST");
  if (to_get) {
    next->method = "GET";
    next->with_body = false;
  }
  if (next->with_body && !same_origin) {
    *reason = "redirect to another origin would send the request body there; refused";
    return false;
  }
  return true;
}
