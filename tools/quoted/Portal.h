#pragma once
// The portal's web pages: small plain HTML pages in Chinese (UTF-8, no script) about the
// current security or the synthetic market at the session clock. The portal host is an ASP
// site, so its paths are matched without regard to case.
#include "Market.h"

#include <map>
#include <string>
#include <string_view>

namespace sorvik::quoted {

struct PortalPage {
    int status = 200;
    std::string html;
};

// True when the path belongs to the portal's pages (the home page "/" and the folders
// "/forsoftware/" and "/fsweb/forsoftware/").
bool IsPortalPath(std::string_view path);

// The page for a portal path and its query; 404 with a short page for an address or a code
// the portal does not know.
PortalPage PortalPageFor(const Market& market, const Frame& frame, std::string_view path,
                         const std::multimap<std::string, std::string>& query);

} // namespace sorvik::quoted
