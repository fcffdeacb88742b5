/*
 * Turns a cdrdao table into a drive that serves the disc it describes. The lines become a flat
 * list of tokens, and toc_reader walks it once from front to back, a track at a time, adding
 * silence and stretches of files to one image_layout and noting where each track starts. Positions
 * are counted in frames, SECTOR_FRAMES to a sector. The first thing it cannot serve ends the
 * reading with a reason; an empty reason means success, and then the layout and the tracks go to
 * make_image_drive.
 */
#include "toc_drive.h"

#include <vector>

#include "image_drive.h"
#include "sheet_text.h"

namespace cda_platform {

namespace {

struct token {
    std::string text;
    size_t line;
    // Tells a string from a bare word, so that a title "TRACK" or "{" is not taken for a keyword
    // or a brace.
    bool quoted = false;
};

// Words, quoted strings (with backslash escapes) and braces; // starts a comment.
std::vector<token> tokenize(const std::vector<std::string> &lines)
{
    std::vector<token> tokens;
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string &line = lines[n];
        for (size_t i = 0; i < line.size();) {
            char c = line[i];
            if (c == ' ' || c == '\t') {
                i++;
            } else if (line.compare(i, 2, "//") == 0) {
                break;
            } else if (c == '"') {
                token t{"", n + 1, true};
                // A backslash stands for the character after it, so \" does not end the string. A
                // string left open ends with its line.
                for (i++; i < line.size() && line[i] != '"'; i++) {
                    if (line[i] == '\\' && i + 1 < line.size())
                        i++;
                    t.text += line[i];
                }
                i++;
                tokens.push_back(t);
            } else if (c == '{' || c == '}' || c == ',') {
                tokens.push_back(token{std::string(1, c), n + 1});
                i++;
            } else {
                // A "//" inside a word does not end it: a//b is one word, and a comment starts
                // only where a word could.
                size_t end = line.find_first_of(" \t\"{},", i);
                if (end == std::string::npos)
                    end = line.size();
                tokens.push_back(token{line.substr(i, end - i), n + 1});
                i = end;
            }
        }
    }
    return tokens;
}

// Decides whether an optional time is there at all; parse_time then checks its form.
bool is_time(const token &t)
{
    return !t.quoted && !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9';
}

// mm:ss:ff in sectors, or a count of samples (bytes in a data track), as frames.
bool parse_time(const token &t, bool data, uint64_t &frames)
{
    int64_t value;
    if (t.text.find(':') != std::string::npos) {
        if (!parse_msf(t.text, value))
            return false;
        frames = static_cast<uint64_t>(value) * SECTOR_FRAMES;
        return true;
    }
    if (!parse_decimal(t.text, 12, value))
        return false;
    // The count in a data track is in bytes: 2352 of them make 588 frames, one sector.
    frames = data ? static_cast<uint64_t>(value) / FRAME_BYTES : static_cast<uint64_t>(value);
    return true;
}

// i_ moves only forward. word() takes a token when it matches and otherwise leaves it, so a chain
// of word() tests tries the keywords in turn on the same token. Right after a match the keyword is
// tokens_[i_ - 1]. read() is for one call, as layout and tracks_ fill up while it runs.
class toc_reader {
public:
    toc_reader(const std::string &path, std::vector<token> tokens)
        : path_(path), tokens_(std::move(tokens))
    {
    }

    // The reason the table cannot be served, or empty.
    std::string read()
    {
        // The disc types CD_DA, CD_ROM and CD_ROM_XA are taken by the last test itself and change
        // nothing.
        while (more()) {
            if (word("TRACK")) {
                std::string reason = read_track();
                if (!reason.empty())
                    return reason;
            } else if (word("CD_TEXT")) {
                if (!skip_block())
                    return at("CD_TEXT without its { }");
            } else if (word("CATALOG")) {
                next();
            } else if (!word("CD_DA") && !word("CD_ROM") && !word("CD_ROM_XA")) {
                return at("'" + peek().text + "' (not a statement of a cdrdao table)");
            }
        }
        if (tracks_.empty())
            return "no TRACK";
        return "";
    }

    image_layout layout;
    std::vector<track_layout> tracks_;

private:
    bool more() const { return i_ < tokens_.size(); }
    // Past the end these two repeat the last token. With no tokens at all there is none to repeat,
    // so more() or a matched word() must come first.
    const token &peek() const { return tokens_[i_ < tokens_.size() ? i_ : tokens_.size() - 1]; }
    const token &next() { return tokens_[i_ < tokens_.size() ? i_++ : tokens_.size() - 1]; }
    // The next token is this keyword: taken.
    bool word(const char *keyword)
    {
        if (!more() || peek().quoted || !same_word(peek().text, keyword))
            return false;
        i_++;
        return true;
    }
    std::string at(const std::string &reason) const
    {
        return "line " +
               std::to_string(tokens_.empty() ? 0 : (i_ > 0 ? tokens_[i_ - 1] : tokens_[0]).line) +
               ": " + reason;
    }

    // Called with the opening brace next. Blocks nest, as each language in CD_TEXT has its own:
    // for { LANGUAGE 0 { } } the depth goes 1, 2, 1, 0, and the closing brace is taken too. False
    // where the tokens run out first.
    bool skip_block()
    {
        if (!more() || peek().text != "{" || peek().quoted)
            return false;
        int depth = 0;
        while (more()) {
            const token &t = next();
            if (!t.quoted && t.text == "{")
                depth++;
            else if (!t.quoted && t.text == "}" && --depth == 0)
                return true;
        }
        return false;
    }

    // Reads from after TRACK up to the next TRACK, which is left for read() to take.
    std::string read_track()
    {
        size_t track_line = tokens_[i_ - 1].line;
        size_t number = tracks_.size() + 1;
        if (number > 99)
            return at("more than 99 tracks");
        bool data;
        if (word("AUDIO"))
            data = false;
        else if (word("MODE1_RAW") || word("MODE2_RAW"))
            data = true;
        else
            return at("TRACK " + (more() ? peek().text : std::string()) +
                      " (only AUDIO, MODE1_RAW and MODE2_RAW, 2,352-byte sectors, are read)");
        if (word("RW") || word("RW_RAW"))
            return at("sub-channel data " + tokens_[i_ - 1].text + " (not read)");
        uint64_t begin = layout.frames();
        // Unknown is -1 and not 0, because START 00:00:00 is a valid mark and must still bar a
        // second one.
        int64_t pregap = -1;  // frames before START, once known
        bool has_data = false;
        while (more() && !(peek().quoted == false && same_word(peek().text, "TRACK"))) {
            if (word("NO") || word("COPY") || word("PRE_EMPHASIS") || word("TWO_CHANNEL_AUDIO")) {
                continue;
            } else if (word("FOUR_CHANNEL_AUDIO")) {
                return at("FOUR_CHANNEL_AUDIO (only two-channel audio is read)");
            } else if (word("ISRC")) {
                next();
            } else if (word("CD_TEXT")) {
                if (!skip_block())
                    return at("CD_TEXT without its { }");
            } else if (word("PREGAP")) {
                uint64_t frames;
                if (!more() || !parse_time(next(), data, frames))
                    return at("PREGAP needs mm:ss:ff");
                if (has_data || pregap >= 0)
                    return at("PREGAP after the track's data or START");
                // The pregap is in no file, so it is laid down as silence, and its end is the
                // track's START. It does not count as data.
                layout.append_silence(frames);
                pregap = static_cast<int64_t>(frames);
            } else if (word("SILENCE") || word("ZERO")) {
                // The mode and sub-channel words before the length are passed over; the track's
                // own mode counts.
                while (word("AUDIO") || word("MODE1") || word("MODE1_RAW") || word("MODE2") ||
                       word("MODE2_RAW") || word("RW") || word("RW_RAW")) {
                }
                uint64_t frames;
                if (!more() || !parse_time(next(), data, frames))
                    return at("SILENCE or ZERO needs a length");
                layout.append_silence(frames);
                has_data = true;
            } else if (word("FILE") || word("AUDIOFILE") || word("DATAFILE")) {
                std::string reason = read_file(tokens_[i_ - 1].text, data);
                if (!reason.empty())
                    return reason;
                has_data = true;
            } else if (word("FIFO")) {
                return at("FIFO (only files are read)");
            } else if (word("START")) {
                if (pregap >= 0)
                    return at("START after START or PREGAP");
                // Without a time, START stands where the data so far ends, moved up to a whole
                // sector: 600 frames become 1176.
                uint64_t frames = layout.frames() - begin;
                if (more() && is_time(peek())) {
                    // A bare number here counts samples even in a data track, hence the false.
                    if (!parse_time(next(), false, frames))
                        return at("START needs mm:ss:ff");
                } else {
                    frames = (frames + SECTOR_FRAMES - 1) / SECTOR_FRAMES * SECTOR_FRAMES;
                }
                pregap = static_cast<int64_t>(frames);
            } else if (word("INDEX")) {
                uint64_t frames;
                if (!more() || !parse_time(next(), false, frames))
                    return at("INDEX needs mm:ss:ff");
            } else {
                return at("'" + peek().text + "' (not a statement of a track)");
            }
        }
        // Taken before the padding, so that START cannot fall into silence added only to fill the
        // last sector.
        uint64_t length = layout.frames() - begin;
        if (!has_data)
            return "TRACK " + std::to_string(number) + " (line " + std::to_string(track_line) +
                   ") has no data";
        uint64_t start = begin + (pregap > 0 ? static_cast<uint64_t>(pregap) : 0);
        if (start >= begin + length)
            return "TRACK " + std::to_string(number) + " (line " + std::to_string(track_line) +
                   "): START lies at or past the end of its data";
        // The next track then begins on a whole sector, which suits the division below: a first
        // track with START 00:02:00 has start 88200 and is entered at sector 150.
        layout.pad_to_sector();
        tracks_.push_back(track_layout{static_cast<uint32_t>(start / SECTOR_FRAMES), data});
        return "";
    }

    // FILE "name" [SWAP] [#offset] start [length], or DATAFILE "name" [#offset] [length].
    std::string read_file(const std::string &statement, bool data)
    {
        bool datafile = same_word(statement, "DATAFILE");
        if (!more() || !peek().quoted)
            return at(statement + " needs a file name in quotes");
        std::string name = next().text;
        bool swap = word("SWAP");
        uint64_t offset = 0;
        if (more() && !peek().quoted && !peek().text.empty() && peek().text[0] == '#') {
            int64_t value;
            if (!parse_decimal(next().text.substr(1), 15, value))
                return at("#offset needs a number of bytes");
            offset = static_cast<uint64_t>(value);
        }
        uint64_t start = 0, length = 0;
        // DATAFILE has no start: a time after its name is the length, and start stays 0.
        if (!datafile) {
            if (!more() || !is_time(peek()) || !parse_time(next(), data, start))
                return at(statement + " needs a start (mm:ss:ff or samples)");
        }
        if (more() && is_time(peek()) && !parse_time(next(), data, length))
            return at(statement + ": a length is mm:ss:ff or samples");

        std::string path = file_beside(path_, name), reason;
        std::unique_ptr<image_source> source;
        if (!datafile && has_extension(name, ".wav")) {
            if (swap || offset)
                return at("SWAP or #offset on a WAVE file (only raw files take them)");
            source = open_sound_file(path, &reason);
        } else {
            // Data sectors are bytes as they are; raw audio is big-endian unless SWAP says
            // otherwise.
            source = open_raw_source(path, offset, !data && !swap, &reason);
        }
        if (!source)
            return at(reason);
        // start is tested alone first, so that frames - start below cannot wrap. A length of 0, or
        // none at all, means the rest of the file.
        uint64_t frames = source->frames();
        if (start > frames || (length && start + length > frames))
            return at("'" + name + "' holds " + std::to_string(frames) + " samples, fewer than " +
                      std::to_string(start + length) + " (start and length)");
        size_t index = layout.add_source(std::move(source));
        layout.append(index, start, length ? length : frames - start);
        return "";
    }

    const std::string path_;
    const std::vector<token> tokens_;
    size_t i_ = 0;
};

}  // namespace

std::shared_ptr<cd_drive> open_cdrdao_toc(const std::string &toc_path, std::string *error)
{
    std::vector<std::string> lines;
    std::string reason;
    if (!read_sheet_lines(toc_path, lines, &reason))
        return image_failure(toc_path, reason, error);
    toc_reader reader(toc_path, tokenize(lines));
    reason = reader.read();
    if (!reason.empty())
        return image_failure(toc_path, reason, error);
    return make_image_drive(toc_path, std::move(reader.layout), 1, reader.tracks_, error);
}

}  // namespace cda_platform
