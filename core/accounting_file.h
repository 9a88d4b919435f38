// The saved text of the accounting window.
#pragma once

// Writes `text` unchanged into a new file beside `path` and puts it at
// `path` once complete (safe_file.h; a file replaced keeps its mode).
// Returns 1, or 0 when `path` is no regular file or new name, is another
// user's file in a directory others may write, or the file cannot be
// created or written completely (a full disk shows at the flush, the sync
// or the close, each checked); the file at `path` is then as it was, and
// *error (when given) the system's reason (an errno value, for strerror),
// 0 on success.
int file_save_accounting(const char* path, const char* text, int* error = nullptr);
