/*
 * Reads a cdrdao table of contents into a drive. tokenize cuts the lines into tokens, and
 * toc_reader walks them once, front to back, with i_ as the position its methods share. Statements
 * add sound, silence or unreadable stretches to layout as they are met, so a track's place is the
 * number of frames that came before it. Lengths are kept in frames and become sectors when a track
 * is recorded. The reading methods return an empty string for success, else a reason, and
 * open_cdrdao_toc takes the layout out of the reader only after read() has succeeded.
 */
#include "cdrdao_drive.h"

#include <vector>

#include "image_drive.h"
#include "quoted_text.h"
#include "sheet_text.h"

namespace cda_platform {

namespace {

struct token {
    std::string text;
    size_t line;
    // Keeps a string such as "TRACK" or "{" from being taken for a keyword or a brace.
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
                // Only at the start of a token: a // inside a quoted string or in the middle of a
                // bare word is kept.
                break;
            } else if (c == '"') {
                token t{"", n + 1, true};
                for (i++; i < line.size() && line[i] != '"'; i++) {
                    // The backslash is dropped and the character after it taken as it is, so an
                    // escaped quote does not end the string. A string left open ends with its
                    // line.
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

// Tells an optional time from the next keyword by its first digit alone; parse_time still has to
// check the rest.
bool is_time(const token &t)
{
    return !t.quoted && !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9';
}

// mm:ss:ff in sectors, or a count of samples (bytes in a data track of `data_bytes`-byte
// sectors, 0 for audio), as frames. Cooked data counts in whole sectors.
bool parse_time(const token &t, uint32_t data_bytes, uint64_t &frames, std::string *why = nullptr)
{
    int64_t value;
    if (t.text.find(':') != std::string::npos) {
        if (!parse_msf(t.text, value, why))
            return false;
        frames = static_cast<uint64_t>(value) * SECTOR_FRAMES;
        return true;
    }
    // A malformed plain count leaves why as it was, so callers add it to their message only when
    // it is not empty.
    if (!parse_decimal(t.text, 12, value))
        return false;
    auto count = static_cast<uint64_t>(value);
    // A count of 4,096 is 4,096 frames in an audio track, 1,024 in a raw data track and, with
    // 2,048-byte sectors, 2 sectors or 1,176 frames. Dividing first drops a part sector.
    frames = data_bytes == 0              ? count
             : data_bytes == SECTOR_BYTES ? count / FRAME_BYTES
                                          : count / data_bytes * SECTOR_FRAMES;
    return true;
}

// The size decides how a track is handled: 0 is audio, SECTOR_BYTES is raw data taken from the
// file as it stands, and any other size is cooked data, whose sectors only hold their place on the
// disc.
struct track_mode {
    const char *name;
    uint32_t data_bytes;  // 0 for audio
};
constexpr track_mode TRACK_MODES[] = {
    {"AUDIO", 0},
    {"MODE1_RAW", SECTOR_BYTES},
    {"MODE2_RAW", SECTOR_BYTES},
    {"MODE1", 2048},
    {"MODE2_FORM1", 2048},
    {"MODE2_FORM2", 2324},
    {"MODE2_FORM_MIX", 2336},
    {"MODE2", 2336},
};

class toc_reader {
public:
    toc_reader(const std::string &path, std::vector<token> tokens, std::vector<std::string> *notes)
        : path_(path), tokens_(std::move(tokens)), notes_(notes), finder_(path), parts_(layout)
    {
    }

    // The reason the table cannot be served, or empty.
    std::string read()
    {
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
                return at_next(quoted_text(peek().text) + " (not a statement of a cdrdao table)");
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
    // At the end of the table peek() and next() give the last token again, and next() stays where
    // it is, so loops must test more(). Neither may be called on a table without tokens.
    const token &peek() const { return tokens_[i_ < tokens_.size() ? i_ : tokens_.size() - 1]; }
    const token &next() { return tokens_[i_ < tokens_.size() ? i_++ : tokens_.size() - 1]; }
    // The next token is this keyword: taken.
    bool word(const char *keyword)
    {
        // A miss takes nothing, so a chain of word() calls can try one keyword after another.
        // After a hit, the token taken is tokens_[i_ - 1].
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

    // A reason for the token not yet taken, on its own line.
    std::string at_next(const std::string &reason) const
    {
        return "line " + std::to_string(peek().line) + ": " + reason;
    }

    bool skip_block()
    {
        if (!more() || peek().text != "{" || peek().quoted)
            return false;
        // Braces nest: { LANGUAGE 0 { TITLE "x" } } goes 1, 2, 1, 0 and ends there. If the tokens
        // run out first, the block was never closed and the result is false.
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

    std::string read_track()
    {
        size_t track_line = tokens_[i_ - 1].line;
        size_t number = tracks_.size() + 1;
        if (number > 99)
            return at("more than 99 tracks");
        const track_mode *mode = nullptr;
        // Once mode is set, word() is no longer called; a later name could otherwise take a second
        // token.
        for (const track_mode &m : TRACK_MODES)
            if (!mode && word(m.name))
                mode = &m;
        if (!mode)
            return at("TRACK " + (more() ? quoted_text(peek().text) : std::string()) +
                      " (AUDIO, MODE1_RAW, MODE2_RAW and the data modes MODE1, MODE2, "
                      "MODE2_FORM1, MODE2_FORM2 and MODE2_FORM_MIX are read)");
        const uint32_t data_bytes = mode->data_bytes;
        const bool data = data_bytes != 0, cooked = data && data_bytes != SECTOR_BYTES;
        if (word("RW") || word("RW_RAW"))
            return at("sub-channel data " + tokens_[i_ - 1].text + " (not read)");
        uint64_t begin = layout.frames();
        int64_t pregap = -1;  // frames before START, once known
        bool has_data = false;
        // Runs to the next TRACK, which is left untaken for read().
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
                std::string why;
                if (!more() || !parse_time(next(), data_bytes, frames, &why))
                    return at("PREGAP needs mm:ss:ff" + (why.empty() ? "" : ": " + why));
                if (has_data || pregap >= 0)
                    return at("PREGAP after the track's data or START");
                // The silence counts towards the track's length, and setting pregap makes its end
                // the track's start, so a START after it is refused.
                layout.append_silence(frames);
                pregap = static_cast<int64_t>(frames);
            } else if (word("SILENCE") || word("ZERO")) {
                // Mode and sub-channel words before the length are taken and ignored; the track's
                // own mode decides how the length is counted.
                while (word("AUDIO") || word("MODE1") || word("MODE1_RAW") || word("MODE2") ||
                       word("MODE2_RAW") || word("RW") || word("RW_RAW")) {
                }
                uint64_t frames;
                std::string why;
                if (!more() || !parse_time(next(), data_bytes, frames, &why))
                    return at("SILENCE or ZERO needs a length" + (why.empty() ? "" : ": " + why));
                if (cooked)
                    layout.append_unreadable(frames);
                else
                    layout.append_silence(frames);
                has_data = true;
            } else if (word("FILE") || word("AUDIOFILE") || word("DATAFILE")) {
                std::string reason = read_file(tokens_[i_ - 1].text, data_bytes);
                if (!reason.empty())
                    return reason;
                has_data = true;
            } else if (word("FIFO")) {
                return at("FIFO (only files are read)");
            } else if (word("START")) {
                if (pregap >= 0)
                    return at("START after START or PREGAP");
                uint64_t frames = layout.frames() - begin;
                // A bare START means the place reached so far, rounded up to a sector: after 1,000
                // frames it becomes 1,176. A time given instead counts from the beginning of the
                // track, and a plain number is frames even in a data track, hence the 0.
                if (more() && is_time(peek())) {
                    std::string why;
                    if (!parse_time(next(), 0, frames, &why))
                        return at("START needs mm:ss:ff" + (why.empty() ? "" : ": " + why));
                } else {
                    frames = (frames + SECTOR_FRAMES - 1) / SECTOR_FRAMES * SECTOR_FRAMES;
                }
                pregap = static_cast<int64_t>(frames);
            } else if (word("INDEX")) {
                // Checked for form only: the value goes no further, as only track starts are
                // recorded.
                uint64_t frames;
                std::string why;
                if (!more() || !parse_time(next(), 0, frames, &why))
                    return at("INDEX needs mm:ss:ff" + (why.empty() ? "" : ": " + why));
            } else {
                return at_next(quoted_text(peek().text) + " (not a statement of a track)");
            }
        }
        // Taken before the padding below, so START must fall within what the table itself gave.
        uint64_t length = layout.frames() - begin;
        if (!has_data)
            return "TRACK " + std::to_string(number) + " (line " + std::to_string(track_line) +
                   ") has no data";
        uint64_t start = begin + (pregap > 0 ? static_cast<uint64_t>(pregap) : 0);
        // Also catches a track whose files turn out to be empty, since its start is then its end.
        if (start >= begin + length)
            return "TRACK " + std::to_string(number) + " (line " + std::to_string(track_line) +
                   "): START lies at or past the end of its data";
        // Lets the next track begin on a whole sector: a track of 1,000 frames is filled up to
        // 1,176.
        layout.pad_to_sector();
        // A START inside a sector is rounded down: frame 1,000 lies in sector 1.
        tracks_.push_back(track_layout{static_cast<uint32_t>(start / SECTOR_FRAMES), data});
        return "";
    }

    // FILE "name" [SWAP] [#offset] start [length], or DATAFILE "name" [#offset] [length].
    std::string read_file(const std::string &statement, uint32_t data_bytes)
    {
        bool datafile = same_word(statement, "DATAFILE");
        if (!more() || !peek().quoted)
            return at(statement + " needs a file name in quotes");
        std::string name = next().text;
        if (name.find('\0') != std::string::npos)
            return at("the file name " + quoted_text(name) + " holds a NUL byte");
        bool swap = word("SWAP");
        uint64_t offset = 0;
        if (more() && !peek().quoted && !peek().text.empty() && peek().text[0] == '#') {
            int64_t value;
            if (!parse_decimal(next().text.substr(1), 15, value))
                return at("#offset needs a number of bytes");
            offset = static_cast<uint64_t>(value);
        }
        // A length of 0 stands for none given, so an explicit 0 also takes the rest of the file.
        uint64_t start = 0, length = 0;
        std::string why;
        if (!datafile) {
            if (!more() || !is_time(peek()) || !parse_time(next(), data_bytes, start, &why))
                return at(statement + " needs a start (mm:ss:ff or samples)" +
                          (why.empty() ? "" : ": " + why));
        }
        if (more() && is_time(peek()) && !parse_time(next(), data_bytes, length, &why))
            return at(statement + ": a length is mm:ss:ff or samples" +
                      (why.empty() ? "" : ": " + why));

        // Messages name the file as the table does; path is where it was found, and a note tells
        // the user when the two differ in place.
        const file_finder::found &found = finder_.find(name);
        const std::string &path = found.path;
        if (found.elsewhere && notes_)
            notes_->push_back(at(statement + " " + quoted_text(name) + " read as " +
                                 quoted_text(path) + ", beside the table"));
        std::string reason;
        uint64_t frames, first = 0;
        bool cooked = data_bytes != 0 && data_bytes != SECTOR_BYTES;
        if (cooked) {
            // Its sectors take their place on the disc, never read as audio.
            uint64_t bytes;
            if (!image_file_size(path, bytes, &reason))
                return at(reason);
            layout.add_file(path);
            if (offset > bytes)
                return at(quoted_text(name) + " holds " + std::to_string(bytes) +
                          " bytes, fewer than the offset " + std::to_string(offset));
            frames = (bytes - offset) / data_bytes * SECTOR_FRAMES;
        } else {
            size_t index;
            if (!datafile && has_extension(name, ".wav")) {
                if (swap || offset)
                    return at("SWAP or #offset on a WAVE file (only raw files take them)");
                if (!parts_.sound(path, index, &reason))
                    return at(reason);
                frames = layout.source(index).frames();
            } else {
                // Data sectors are bytes as they are; raw audio is big-endian unless SWAP
                // says otherwise. One source for each byte of a frame the offset starts at.
                if (!parts_.raw(path, static_cast<uint32_t>(offset % FRAME_BYTES),
                                !data_bytes && !swap, index, &reason))
                    return at(reason);
                // The source already begins offset % FRAME_BYTES bytes into the file, so only
                // whole frames are left to skip: offset 10 gives a source from byte 2 and first =
                // 2, as 2 + 2 * 4 = 10.
                first = offset / FRAME_BYTES;
                uint64_t held = layout.source(index).frames();
                // Tested before the subtraction, which is unsigned and would wrap.
                if (first > held)
                    return at(quoted_text(name) + " holds fewer bytes than the offset " +
                              std::to_string(offset));
                frames = held - first;
                if (data_bytes && (frames * FRAME_BYTES) % SECTOR_BYTES && notes_)
                    notes_->push_back(at(quoted_text(path) + " ends " +
                                         std::to_string(frames * FRAME_BYTES % SECTOR_BYTES) +
                                         " bytes into a sector; the rest of it is silence"));
            }
            source_ = index;
        }
        // start is tested by itself too, so that frames - start below cannot wrap when no length
        // was given.
        if (start > frames || (length && start + length > frames))
            return at(quoted_text(name) + " holds " + std::to_string(frames) +
                      " samples, fewer than " + std::to_string(start + length) +
                      " (start and length)");
        uint64_t count = length ? length : frames - start;
        if (cooked)
            layout.append_unreadable(count);
        else
            layout.append(source_, first + start, count);
        return "";
    }

    const std::string path_;
    const std::vector<token> tokens_;
    std::vector<std::string> *const notes_;
    file_finder finder_;
    image_parts parts_;
    size_t source_ = 0;
    size_t i_ = 0;
};

}  // namespace

std::shared_ptr<cd_drive> open_cdrdao_toc(const std::string &toc_path, std::string *error)
{
    return open_cdrdao_toc(toc_path, error, nullptr);
}

std::shared_ptr<cd_drive> open_cdrdao_toc(const std::string &toc_path, std::string *error,
                                          std::vector<std::string> *notes)
{
    std::vector<std::string> lines;
    std::string reason;
    if (!read_sheet_lines(toc_path, lines, &reason))
        return image_failure(toc_path, reason, error);
    // Notes are gathered here and passed on only once read() has succeeded, so a refused table
    // adds none to the caller's list.
    std::vector<std::string> found;
    toc_reader reader(toc_path, tokenize(lines), &found);
    reason = reader.read();
    if (!reason.empty())
        return image_failure(toc_path, reason, error);
    // Tracks are numbered from 1 in the order of the table. The layout is moved out, so the reader
    // must not read any further after this.
    std::shared_ptr<cd_drive> drive =
        make_image_drive(toc_path, std::move(reader.layout), 1, reader.tracks_, error);
    add_notes(toc_path, drive, found, notes);
    return drive;
}

}  // namespace cda_platform
