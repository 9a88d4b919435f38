/*
 * Prepares the file selection dialog and words its results. file_dialog_names builds the
 * directory, filter pattern and preset selection from QORVEL_PATH or the working directory. The
 * message functions map the configuration reader's codes, errno values and the safe-file check to
 * error-box texts. Reader codes 1 to 16 go through one table indexed from the first code, and any
 * other non-zero code reads as a file that cannot be read.
 */
#include "file_messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "config_file.h"
#include "message_tables.h"
#include "safe_file.h"

namespace {

// The reader's fault codes 1 to 16, each with its message, in code order.
constexpr MessageIndex READER_FAULT_MESSAGES[] = {
    MSG_FILE_TOO_MANY_ENTRIES,    MSG_FILE_BAD_ADDRESS,     MSG_FILE_BAD_PHONE,
    MSG_FILE_BAD_PROTOCOL,        MSG_FILE_BAD_TIMEOUT,     MSG_FILE_BAD_MANUAL,
    MSG_FILE_BAD_BUNDLING,        MSG_FILE_BAD_COMPRESSION, MSG_FILE_BAD_PASSWORD,
    MSG_FILE_SYNTAX_ERROR,        MSG_FILE_BAD_MASK,        MSG_FILE_BAD_MATCH,
    MSG_FILE_MASK_MATCH_MISMATCH, MSG_FILE_BAD_GATEWAY,     MSG_FILE_BAD_SERVICE,
    MSG_FILE_BAD_ACTION,
};
// Ties the table to the reader's code range, so a code added to the reader without a message stops
// the build.
static_assert(std::size(READER_FAULT_MESSAGES) == CFG_BAD_ACTION - CFG_TOO_MANY_ENTRIES + 1,
              "one message for every fault code of the reader");

bool reader_fault(int code)
{
    return code >= CFG_TOO_MANY_ENTRIES && code <= CFG_BAD_ACTION;
}

MessageIndex reader_fault_message(int code)
{
    // Only called after reader_fault: the first reader code gives index 0, the first message.
    return READER_FAULT_MESSAGES[code - CFG_TOO_MANY_ENTRIES];
}

std::string working_directory()
{
    // Starts at 256 bytes and doubles on ERANGE, so the sizes tried are 256, 512 and so on up to
    // 65536; any other error, or a longer path, gives an empty text.
    std::vector<char> buffer(256);
    while (buffer.size() <= 65536) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        if (errno != ERANGE)
            break;
        buffer.resize(buffer.size() * 2);
    }
    return std::string();
}

}  // namespace

const char* file_dialog_extension(int mode)
{
    return mode == FILE_SAVE_ACCOUNTING ? "acc" : "cfg";
}

std::string file_dialog_directory()
{
    // An empty value names no directory (it would make "/*.cfg" of the
    // pattern): it counts as unset, as for the data files.
    const char* path = std::getenv("QORVEL_PATH");
    if (path != nullptr && *path != '\0')
        return path;
    return working_directory();
}

FileDialogNames file_dialog_names(const char* name, const char* extension)
{
    FileDialogNames names;
    // A null extension is taken as empty, which leaves a pattern ending in "*.".
    const std::string ext = extension != nullptr ? extension : "";
    names.directory = file_dialog_directory();
    names.pattern = names.directory + "/*." + ext;
    names.has_selection = name != nullptr;
    if (names.has_selection)
        names.selection = names.directory + "/" + name + "." + ext;
    return names;
}

std::string callback_create_message(int code, int line, int column)
{
    // Outside 1 to 16 the reason is empty, and message 35 carries only the position.
    const char* reason = reader_fault(code) ? message_text(reader_fault_message(code)) : "";
    return message_format(MSG_FILE_ERROR_AT, reason, line, column);
}

int file_load_message_index(int code)
{
    if (code == CFG_OK)
        return -1;
    return reader_fault(code) ? reader_fault_message(code) : MSG_CANNOT_READ_FILE;
}

std::string file_load_message(int code, int line, int column)
{
    if (code == CFG_OK)
        return std::string();
    if (reader_fault(code))
        return callback_create_message(code, line, column);
    return message_text(MSG_CANNOT_READ_FILE);
}

std::string file_refusal_text(int error)
{
    if (error == SAFE_OTHER_USERS_FILE)
        return added_text(AddedText::OtherUsersFile);
    return std::strerror(error);
}

std::string file_write_failure_text(int error)
{
    std::string text = message_text(MSG_CANNOT_WRITE_FILE);
    if (error != 0)
        text += std::string("\n") + file_refusal_text(error);
    return text;
}

std::string file_read_failure_text(int code, int line, int column, int refusal)
{
    std::string text = file_load_message(code, line, column);
    // The owner reason is added only for a file that could not be opened; any other result or
    // refusal leaves the reader's message alone.
    if (code == CFG_CANNOT_OPEN && refusal == SAFE_OTHER_USERS_FILE)
        text += std::string("\n") + file_refusal_text(refusal);
    return text;
}

std::string data_file_refusal_text(const std::string& path)
{
    // Any refusal other than another user's file, including none, gives an empty text, so callers
    // add nothing.
    if (safe_file_read_refusal(path.c_str()) != SAFE_OTHER_USERS_FILE)
        return std::string();
    return added_format(AddedText::FileNotRead, path.c_str(),
                        file_refusal_text(SAFE_OTHER_USERS_FILE).c_str());
}
