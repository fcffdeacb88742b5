// Outside text (a line or a file name from a disc image, a path a user gave) made safe to
// show in a message: a terminal acts on control bytes (ESC[2J clears the screen, a lone \r
// writes over the line), so they are shown escaped; valid UTF-8 passes as it is. ASCII
// only and without a locale, as ascii_case.h.
#pragma once

#include <string>
#include <string_view>

namespace cda_platform {

// The length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no
// surrogates, at most U+10FFFF), or 0 where none starts there.
inline size_t utf8_length(std::string_view text, size_t i)
{
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return 1;
    size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; k++)
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length > 2) {
        auto second = static_cast<unsigned char>(text[i + 1]);
        valid = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second > 0x9F) &&
                !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second > 0x8F);
    }
    return valid ? length : 0;
}

// Whether all of `text` is well-formed UTF-8.
inline bool valid_utf8(std::string_view text)
{
    for (size_t i = 0, n; i < text.size(); i += n)
        if (!(n = utf8_length(text, i)))
            return false;
    return true;
}

// The text with each control byte (C0, DEL, and the C1 controls U+0080 to U+009F) and each
// byte that is not part of valid UTF-8 written as \r, \n, \t or \xHH.
inline std::string escape_controls(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char c) {
        if (c == '\r' || c == '\n' || c == '\t') {
            out += '\\';
            out += c == '\r' ? 'r' : c == '\n' ? 'n' : 't';
            return;
        }
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    };
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                escape(c);
            else
                out += static_cast<char>(c);
            i++;
            continue;
        }
        size_t length = utf8_length(text, i);
        bool valid = length > 0;
        // U+0080 to U+009F: the C1 controls, CSI among them.
        if (valid && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            valid = false;
        if (!valid) {
            escape(c);
            i++;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// 'text', escaped: how messages quote a name or a line.
inline std::string quoted_text(std::string_view text)
{
    return "'" + escape_controls(text) + "'";
}

}  // namespace cda_platform
