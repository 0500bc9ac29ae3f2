#include <string>
#include <vector>

#include "movie/ByteReader.h"
#include "movie/LoadedFileName.h"
#include "movie/ScriptNames.h"

namespace corvelle {
namespace {

namespace action {
constexpr uint8_t GET_URL = 0x83;
constexpr uint8_t CONSTANT_POOL = 0x88;
constexpr uint8_t PUSH = 0x96;
constexpr uint8_t GET_URL2 = 0x9A;
}  // namespace action

// GetURL2's flags: the target is a clip (loadMovie), and the answer is variables (loadVariables).
constexpr uint8_t LOAD_TARGET = 0x40;
constexpr uint8_t LOAD_VARIABLES = 0x80;

std::string_view getUrl2How(uint8_t flags) {
    if ((flags & LOAD_VARIABLES) != 0) {
        return "GetURL2 loadVariables";
    }
    return (flags & LOAD_TARGET) != 0 ? "GetURL2 loadMovie" : "GetURL2 getURL";
}

class ActionReader {
public:
    explicit ActionReader(NameCollector& names) : m_names(names) {}

    void record(uint8_t code, std::string_view body) {
        ByteReader reader(body);
        switch (code) {
            case action::CONSTANT_POOL: {
                m_pool.clear();
                const uint16_t count = reader.u16();
                for (uint16_t i = 0; i < count && !reader.atEnd(); ++i) {
                    m_pool.push_back(reader.string());
                    offer(m_pool.back(), "ConstantPool");
                }
                break;
            }
            case action::PUSH:
                push(reader);
                break;
            case action::GET_URL: {
                const std::string_view url = reader.string();
                const std::string_view target = reader.string();
                if (looksLikeLoadedFile(url)) {
                    m_names.add(url, target.empty() ? std::string("GetURL") : "GetURL " + std::string(target),
                                true);
                }
                break;
            }
            case action::GET_URL2:
                // The URL was pushed before the target; the last file-like string pushed is taken for it.
                if (!m_pendingUrl.empty()) {
                    m_names.add(m_pendingUrl, getUrl2How(reader.u8()), true);
                    m_pendingUrl = {};
                }
                break;
            default:
                break;
        }
    }

private:
    void push(ByteReader& reader) {
        while (!reader.atEnd()) {
            switch (reader.u8()) {
                case 0:  // string
                    offer(reader.string(), "Push");
                    break;
                case 1:  // float
                case 7:  // integer
                    reader.skip(4);
                    break;
                case 2:  // null
                case 3:  // undefined
                    break;
                case 4:  // register
                case 5:  // boolean
                    reader.skip(1);
                    break;
                case 6:  // double
                    reader.skip(8);
                    break;
                case 8:  // constant, 8-bit index
                    pushConstant(reader.u8());
                    break;
                case 9:  // constant, 16-bit index
                    pushConstant(reader.u16());
                    break;
                default:
                    return;
            }
        }
    }

    void pushConstant(size_t index) {
        if (index < m_pool.size() && looksLikeLoadedFile(m_pool[index])) {
            m_pendingUrl = m_pool[index];
        }
    }

    void offer(std::string_view text, std::string_view how) {
        if (looksLikeLoadedFile(text)) {
            m_names.add(text, how, false);
            m_pendingUrl = text;
        }
    }

    NameCollector& m_names;
    std::vector<std::string_view> m_pool;
    std::string_view m_pendingUrl;
};

}  // namespace

void collectActionNames(std::string_view actions, NameCollector& names) {
    ActionReader reader(names);
    ByteReader records(actions);
    while (!records.atEnd()) {
        const uint8_t code = records.u8();
        // Codes below 0x80 have no body; ActionEnd (0) is one of them. What follows an ActionEnd is still
        // read: code that jumps over it is not rare in protected movies.
        if (code < 0x80) {
            continue;
        }
        const uint16_t length = records.u16();
        reader.record(code, records.bytes(length));
    }
}

}  // namespace corvelle
