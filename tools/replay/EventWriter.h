// The replay tool's output: one JSON object a line, written to standard output as soon as
// it is complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One JSON object a line: {"t":..., "ev":"...", more fields}.
class TEventWriter {
public:
    // Starts a line afresh, dropping one that was not ended. Calls go Begin, then any fields, then
    // End; Begin(40, "page") leaves the object open after "ev":"page", and each field adds its own
    // leading comma.
    TEventWriter& Begin(uint32_t time, const char* event) {
        FLine = "{\"t\":" + std::to_string(time) + ",\"ev\":\"" + event + "\"";
        return *this;
    }
    // Only the value is escaped; the name is written as it stands and must need no escaping.
    TEventWriter& Field(const char* name, const std::string& utf8) {
        FLine += std::string(",\"") + name + "\":" + Quote(utf8);
        return *this;
    }
    TEventWriter& Field(const char* name, long long number) {
        FLine += std::string(",\"") + name + "\":" + std::to_string(number);
        return *this;
    }
    TEventWriter& Flag(const char* name, bool value) {
        FLine += std::string(",\"") + name + "\":" + (value ? "true" : "false");
        return *this;
    }
    TEventWriter& List(const char* name, const std::vector<std::string>& utf8) {
        FLine += std::string(",\"") + name + "\":[";
        // The comma goes before every item but the first, so an empty list gives [].
        for (size_t i = 0; i < utf8.size(); ++i) FLine += (i ? "," : "") + Quote(utf8[i]);
        FLine += "]";
        return *this;
    }
    void End() {
        FLine += "}\n";
        std::fputs(FLine.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    static std::string Quote(const std::string& utf8) {
        std::string out = "\"";
        // Unsigned, so that the bytes of UTF-8 characters count as 0x80 and up and are copied
        // unchanged.
        for (unsigned char c : utf8) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out += buf;
                    } else {
                        out += char(c);
                    }
            }
        }
        return out + "\"";
    }
    // The object being built, without its closing brace until End; it keeps its text until the
    // next Begin.
    std::string FLine;
};
