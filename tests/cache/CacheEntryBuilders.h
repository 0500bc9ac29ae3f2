#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvelle::test {

// Entry files written the way the browsers write them, for cases the real fixtures do not show.

// The response head's lines as a simple cache entry keeps them: a zero byte after each, and one at the end.
std::string simpleCacheHead(const std::vector<std::string>& lines);

// A simple cache "_0" file; head as simpleCacheHead gives it.
struct SimpleCacheParts {
    std::string key = "1/0/_dk_http://example.com http://example.com http://example.com/games/movie.swf";
    std::string body;
    std::string head = simpleCacheHead({"HTTP/1.1 200 OK", "Content-Type: application/x-shockwave-flash"});
    uint32_t responseFlags = 3;  // the pickle's flags: version 3, nothing more
    uint32_t extraFlags = 4;     // written when responseFlags has bit 31; 4: a third time follows
    bool bodyCrc = true;
    bool keySha256 = true;
};
std::string simpleCacheEntry(const SimpleCacheParts& parts);

// A cache2 entry file. head is the response head as Firefox keeps it ("HTTP/1.1 200 OK\r\n...").
struct Cache2Parts {
    std::string key = "O^partitionKey=%28https%2Cexample.com%29,a,:https://example.com/games/movie.swf";
    std::string body;
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n";
    std::vector<std::pair<std::string, std::string>> moreElements;
    uint32_t version = 4;  // from 4 on the trailer holds the version before the offset
};
std::string cache2Entry(const Cache2Parts& parts);

// Content codings, made with zlib and brotli.
std::string gzipped(const std::string& data);
std::string zlibDeflated(const std::string& data);
std::string rawDeflated(const std::string& data);
std::string brotliCompressed(const std::string& data);
// prefix and then zeroCount zero bytes, gzipped without holding them all.
std::string gzippedZeros(const std::string& prefix, uint64_t zeroCount);

// An uncompressed movie of size bytes (at least 8) whose header declares that size.
std::string fwsMovie(size_t size, uint8_t version = 10);

}  // namespace corvelle::test
