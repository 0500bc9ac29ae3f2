#pragma once

#include <atomic>
#include <string_view>

#include "platform/Internet.h"
#include "platform/Result.h"

namespace corvelle {

// Whether the address serves a Flash movie, by the first bytes of its answer (an archive capture is
// asked for raw). An error status is an answer that is no movie. Fails, saying why, when the address cannot
// be opened; Cancelled when the cancel flag stopped it.
Result<bool> servesMovie(std::string_view address, InternetLimits limits = {},
                         const std::atomic<bool>* cancel = nullptr);

}  // namespace corvelle
