/*
 * Compares what each output name leads to now with every file the drive's disc is read from, and
 * fails at the first match. It has to run before the outputs are opened, since a file with other
 * hard links is emptied on opening.
 */
#include "outputs_apart.h"

#include "ascii_case.h"
#include "device_layer.h"
#include "failure.h"
#include "files.h"
#include "output_file.h"
#include "quoted_text.h"

namespace cda_play {

using cda_platform::ascii_upper;

bool outputs_apart(char letter, const std::vector<std::string> &outputs, std::string *error)
{
    std::shared_ptr<cda_platform::cd_drive> drive = cda_platform::mounted(ascii_upper(letter));
    // With nothing mounted at the letter there is no source to protect.
    if (!drive)
        return true;
    for (const std::string &file : drive->files()) {
        file_identity read = identify_file(file);
        for (const std::string &output : outputs) {
            file_identity written = identify_file(output);
            // An output that does not exist yet cannot be a source, and the identity of an absent
            // file is not compared.
            if (!read.exists || !written.exists || read.device != written.device ||
                read.inode != written.inode)
                continue;
            return cda_platform::fail(
                error, "cannot write " + std::string(output == "-" ? "to " : "") +
                           output_name(output) + ": it is " + cda_platform::quoted_text(file) +
                           ", which the disc in " + ascii_upper(letter) + ": is read from");
        }
    }
    return true;
}

}  // namespace cda_play
