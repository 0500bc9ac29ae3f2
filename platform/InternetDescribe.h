#pragma once

#include <string>

#include <curl/curl.h>

#include "platform/Internet.h"
#include "platform/InternetError.h"

namespace corvelle {

// Turns a failed libcurl transfer into an InternetError whose text names the server and the reason in
// plain words. errorText is libcurl's own detail; location the last redirect target the server sent.
InternetError describeFailure(CURL* easy, CURLcode code, const char* errorText, const std::string& location,
                              const InternetLimits& limits);

// The error for a connected server that sent nothing for the stall time-out.
InternetError describeStall(CURL* easy, const InternetLimits& limits);

// The errors for a compressed body that cannot be decoded (detail says why) and for one that ends early.
InternetError describeUndecodableBody(CURL* easy, const std::string& detail);
InternetError describeShortBody(CURL* easy, const std::string& detail);

}  // namespace corvelle
