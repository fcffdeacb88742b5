// The drive letters: drives mounted from code, and those the environment names.
#include <array>
#include <cstdlib>
#include <mutex>

#include "device_layer.h"
#include "open_drive.h"

namespace cda_platform {

namespace {

struct drive_letters {
    std::mutex mutex;
    std::array<std::shared_ptr<cd_drive>, 26> code;  // mount() wins over the environment
    std::array<std::shared_ptr<cd_drive>, 26> environment;
};

drive_letters &letters()
{
    static drive_letters table;
    return table;
}

int letter_index(char letter)
{
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    return -1;
}

}  // namespace

void mount(char letter, std::shared_ptr<cd_drive> drive)
{
    int index = letter_index(letter);
    if (index < 0)
        return;
    drive_letters &table = letters();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.code[index] = std::move(drive);
}

void unmount(char letter)
{
    int index = letter_index(letter);
    if (index < 0)
        return;
    drive_letters &table = letters();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.code[index].reset();
    table.environment[index].reset();
}

void unmount_all()
{
    drive_letters &table = letters();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (int i = 0; i < 26; i++) {
        table.code[i].reset();
        table.environment[i].reset();
    }
}

// A source from the environment that fails to open is not remembered: the next use tries
// again, so a disc inserted later is found.
std::shared_ptr<cd_drive> mounted(char letter, std::string *error)
{
    if (error)
        error->clear();
    int index = letter_index(letter);
    if (index < 0)
        return nullptr;
    drive_letters &table = letters();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        if (table.code[index])
            return table.code[index];
        if (table.environment[index])
            return table.environment[index];
    }
    char name[] = "CDA_DRIVE_X";
    name[sizeof name - 2] = static_cast<char>('A' + index);
    const char *source = std::getenv(name);
    if (source == nullptr || *source == '\0')
        return nullptr;
    // Opened unlocked: a device may take its time, and other letters need not wait.
    std::shared_ptr<cd_drive> drive = open_drive(source, error);
    if (!drive)
        return nullptr;
    std::lock_guard<std::mutex> lock(table.mutex);
    if (table.code[index])
        return table.code[index];
    if (!table.environment[index])
        table.environment[index] = std::move(drive);
    return table.environment[index];
}

}  // namespace cda_platform
