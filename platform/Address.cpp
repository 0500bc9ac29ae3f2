#include "platform/Address.h"

namespace corvelle {

std::u16string NormalizeAddress(std::u16string_view address) {
    if (address.substr(0, 4) == u"http") {
        return std::u16string(address);
    }
    return u"http://" + std::u16string(address);
}

}  // namespace corvelle
