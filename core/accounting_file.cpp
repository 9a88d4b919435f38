// Saves the accounting window's text.
#include "accounting_file.h"

#include <cstdio>
#include <cstring>

#include "safe_file.h"

int file_save_accounting(const char* path, const char* text, int* error)
{
    UserFile file;
    bool ok = file.open(path, NewFileMode::Umask);
    // A null text is saved as an empty file: its length counts as 0 and an empty string is passed
    // to fwrite instead.
    const size_t len = text != nullptr ? std::strlen(text) : 0;
    if (ok && std::fwrite(text != nullptr ? text : "", 1, len, file.stream()) != len)
        file.fail();
    // Short-circuiting reaches commit only when the open succeeded and no error is recorded.
    ok = ok && file.error() == 0 && file.commit();
    if (error != nullptr)
        *error = ok ? 0 : file.error();
    return ok ? 1 : 0;
}
