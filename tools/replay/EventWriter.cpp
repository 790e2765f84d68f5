/*
 * Turns text and headless audio events into JSON. ToJson uses the event's kind to pick a row of a
 * fixed table, starts with that row's opening text, adds the fields the kind carries and closes
 * the object; text from the event goes through JsonString. The result has no time and no line end.
 * Nothing is kept between calls.
 */
#include "EventWriter.h"

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // The byte must be unsigned: as a signed char, a UTF-8 byte such as 0xE3 would be negative,
    // pass the test for control characters and be escaped.
    for (const unsigned char c : text) {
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
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += char(c);
                }
        }
    }
    return out + '"';
}

std::string ToJson(const THeadlessAudioEvent& event) {
    struct TShape {
        const char* Head;  // the fixed start of the object
        bool HasFile, HasLoop;
    };
    // In the order of THeadlessAudioEvent::TKind.
    static const TShape kShapes[] = {
        {"{\"ev\":\"midi\",\"op\":\"load\"", true, false},
        {"{\"ev\":\"midi\",\"op\":\"play\"", true, true},
        {"{\"ev\":\"midi\",\"op\":\"stop\"", false, false},
        {"{\"ev\":\"midi\",\"op\":\"free\"", false, false},
        {"{\"ev\":\"wave\",\"op\":\"play\"", true, true},
        {"{\"ev\":\"wave\",\"op\":\"stop\"", false, false},
        {"{\"ev\":\"beep\"", false, false},
        {"{\"ev\":\"volume\"", false, false},
        {"{\"ev\":\"voice\",\"op\":\"speak\"", false, false},
        {"{\"ev\":\"voice\",\"op\":\"stop\"", false, false},
    };
    // The kind is used directly as an index, so a new kind needs its row at the same place in the
    // table.
    const TShape& shape = kShapes[static_cast<size_t>(event.Kind)];
    std::string out = shape.Head;
    if (shape.HasFile) {
        out += ",\"file\":" + JsonString(event.File);
    }
    if (shape.HasLoop) out += event.Loop ? ",\"loop\":true" : ",\"loop\":false";
    // A Speak event carries its words in File, which is why its row has HasFile off.
    if (event.Kind == THeadlessAudioEvent::TKind::Speak) out += ",\"text\":" + JsonString(event.File);
    if (event.Kind == THeadlessAudioEvent::TKind::Volume) {
        char gain[32];
        // Four decimals: a gain of 0.5 is written as 0.5000.
        std::snprintf(gain, sizeof gain, ",\"gain\":%.4f", double(event.Gain));
        out += gain;
    }
    return out + '}';
}
