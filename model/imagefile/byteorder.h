#pragma once
// Numbers stored in files, read byte by byte in the file's own order, so
// that no read depends on the host's order or on alignment.

#include <cstdint>

inline uint16_t Be16(const unsigned char *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint32_t Be32(const unsigned char *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline uint64_t Be64(const unsigned char *p) { return (static_cast<uint64_t>(Be32(p)) << 32) | Be32(p + 4); }

inline uint16_t Le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t Le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t Le64(const unsigned char *p)
{
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}
